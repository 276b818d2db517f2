#pragma once
// Helpers shared by the window, pick list, form, editor and help tests: a
// fresh test machine, keys scripted far enough apart that a beep's discard of
// type-ahead never swallows the next one, and counts of error beeps.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/test_backend.h"
#include "ui/screen.h"

namespace widget_test {

// Key codes are scripted as BIOS key words: a character key as its
// character, an extended key as its scan code in the high byte.
inline void script_keys(const std::vector<std::uint16_t>& keys) {
    std::uint64_t at = host::test_machine_state().now;
    for (const std::uint16_t k : keys) {
        at += 50;
        host::script_key_at(at, k);
    }
}

inline std::vector<std::uint16_t> typed(const std::string& text) {
    std::vector<std::uint16_t> keys;
    for (const char c : text) keys.push_back(static_cast<unsigned char>(c));
    return keys;
}

// The error beep: 300 Hz for 4 ticks (timer divisor 1,193,180 / 300).
inline int error_beeps() {
    constexpr std::uint32_t beep_divisor = 1'193'180 / 300;
    int count = 0;
    for (const auto& tone : host::test_machine_state().tones) {
        count += tone.divisor == beep_divisor && tone.end - tone.start == 4;
    }
    return count;
}

// The whole screen, row by row, as text (code page 437 glyphs).
inline std::string row_text(int row) { return host::dump_text_row(row); }

// A fresh colour (or monochrome) PC in mode 3 (7), white on blue.
class machine_test : public ::testing::Test {
protected:
    void SetUp() override { start(false); }
    void start(bool mono) {
        host::pc_setup setup;
        setup.mono = mono;
        host::install_test_machine(setup);
        start_timer();  // delays count from the fresh clock, not from an earlier test's
        current_attribute = mono ? 0x07 : 0x17;
    }
};

}  // namespace widget_test
