#pragma once
// A fresh test machine and a fresh screen for each test.

#include <gtest/gtest.h>

#include "host/testmachine/test_backend.h"
#include "ui/screen.h"

// A fresh test machine; `screen` starts afresh.
inline host::test_machine& fresh_screen(ui::screen& screen, const host::pc_setup& setup = {}) {
    host::test_machine& m = host::install_test_machine(setup);
    screen = ui::screen{};
    return m;
}

class screen_test : public ::testing::Test {
  protected:
    void SetUp() override { machine = &fresh_screen(screen); }
    host::test_machine* machine = nullptr;
    ui::screen screen;
};
