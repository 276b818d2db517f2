#pragma once
// The in-memory test machine: the screen dumped as text and attributes,
// scripted keys that arrive at given ticks, a virtual clock whose waits pass
// at once, a recorded speaker and captured standard-error text.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/pc/pc_backend.h"

namespace host {

struct recorded_tone {
    std::uint32_t divisor;     // of timer channel 2: 1,193,180 / divisor Hz
    std::uint64_t start, end;  // virtual ticks
};

struct test_machine {
    std::uint64_t now = 0;  // virtual ticks since day 0's midnight
    struct scripted_key {
        std::uint64_t at;
        std::uint16_t word;
    };
    std::vector<scripted_key> script;  // in order of `at`
    std::vector<recorded_tone> tones;
    std::string console;  // standard-error text
};

// Installs the test machine as the back end with a fresh PC; returns it.
test_machine& install_test_machine(const pc_setup& setup = {});
test_machine& test_machine_state();

// Scripted keys: BIOS key words arriving at virtual tick `at` (default now).
void script_key(std::uint16_t word);
void script_key_at(std::uint64_t at, std::uint16_t word);
// Called at every wait (a key wait or a delay) before the virtual clock
// moves on, so a test can look at the screen while the program waits.
// Cleared by install_test_machine.
void set_key_wait_observer(std::function<void()> observer);
// Sets the virtual clock to a tick of the day `day`.
void set_virtual_ticks(std::uint32_t ticks, std::uint64_t day = 0);

// The screen as 25 lines of 80 characters (UTF-8, the glyphs of code page
// 437), and single cells.
std::string dump_text();
std::string dump_text_row(int row);  // row counted from 1
cell shown_cell(int row, int column);
std::uint8_t cell_attribute(int row, int column);
std::uint8_t cell_char(int row, int column);

}  // namespace host
