#pragma once
// A fresh test machine and fresh screen-module state for each test.

#include <gtest/gtest.h>

#include "host/test_backend.h"
#include "ui/screen.h"

inline host::test_machine& fresh_screen(const host::pc_setup& setup = {}) {
    host::test_machine& m = host::install_test_machine(setup);
    current_attribute = 0x07;
    keyboard_service = 0x00;
    tick_reference = 0;
    viewport = viewport_state{};
    return m;
}

class screen_test : public ::testing::Test {
  protected:
    void SetUp() override { machine = &fresh_screen(); }
    host::test_machine* machine = nullptr;
};
