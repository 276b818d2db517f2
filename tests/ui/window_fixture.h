#pragma once
// Helpers shared by the window, pick list, form, editor and help tests: a
// fresh test machine, keys scripted far enough apart that a beep's discard of
// type-ahead never swallows the next one, and counts of error beeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "host/testmachine/test_backend.h"
#include "kit/scripted_key.h"
#include "ui/screen.h"

namespace widget_test {

// Key codes are scripted as BIOS key words: a character key as its
// character, an extended key as its scan code in the high byte.
inline void script_keys(const std::vector<scripted_key>& keys) {
    std::uint64_t at = host::test_machine_state().now;
    for (const scripted_key k : keys) {
        at += 50;
        host::script_key_at(at, k.word);
    }
}

inline std::vector<scripted_key> typed(const std::string& text) {
    std::vector<scripted_key> keys;
    for (const char c : text) keys.emplace_back(c);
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
inline std::string row_text(int row) {
    return host::dump_text_row(row);
}

// Copies of the screen taken whenever the program waits and the screen has
// changed since the last copy: what the user saw before each key.
class screen_watch {
  public:
    screen_watch() {
        host::set_key_wait_observer([this] {
            const auto memory = host::shown_cells();
            if (frames_.empty() ||
                !std::equal(memory.begin(), memory.end(), frames_.back().begin())) {
                frames_.emplace_back(memory.begin(), memory.end());
            }
        });
    }
    ~screen_watch() { host::set_key_wait_observer(nullptr); }
    screen_watch(const screen_watch&) = delete;
    screen_watch& operator=(const screen_watch&) = delete;

    std::size_t frames() const { return frames_.size(); }
    std::uint8_t character(std::size_t frame, int row, int column) const {
        return frames_.at(frame).at(offset(row, column)).character;
    }
    std::uint8_t attribute(std::size_t frame, int row, int column) const {
        return frames_.at(frame).at(offset(row, column)).attribute;
    }
    // The characters of one row from `first` to `last` (ASCII cells only).
    std::string text(std::size_t frame, int row, int first, int last) const {
        std::string out;
        for (int c = first; c <= last; ++c) out += static_cast<char>(character(frame, row, c));
        return out;
    }

  private:
    static std::size_t offset(int row, int column) {
        return static_cast<std::size_t>((row - 1) * 80 + column - 1);
    }
    std::vector<std::vector<host::cell>> frames_;
};

// A fresh colour (or monochrome) PC in mode 3 (7), white on blue.
class machine_test : public ::testing::Test {
  protected:
    void SetUp() override { start(false); }
    void start(bool mono) {
        host::pc_setup setup;
        setup.mono = mono;
        host::install_test_machine(setup);
        screen = ui::screen{};
        screen.start_timer();  // delays count from the fresh clock, not from an earlier test's
        screen.current_attribute = mono ? 0x07 : 0x17;
    }
    ui::screen screen;
};

}  // namespace widget_test
