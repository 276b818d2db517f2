#pragma once
// A fresh test machine and fresh screen-module state for each test.

#include <gtest/gtest.h>

#include "host/test_backend.h"
#include "ui/screen.h"

inline host::test_machine& fresh_screen(const host::pc_setup& setup = {}) {
    host::test_machine& m = host::install_test_machine(setup);
    ui::current_attribute = 0x07;
    ui::keyboard_service = 0x00;
    ui::tick_reference = 0;
    ui::viewport = ui::viewport_state{};
    return m;
}

class screen_test : public ::testing::Test {
  protected:
    void SetUp() override { machine = &fresh_screen(); }
    host::test_machine* machine = nullptr;
};
