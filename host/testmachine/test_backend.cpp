/*
 * Runs the PC layer against one in-memory machine record, with no real clock, keyboard or screen.
 * Time moves only when the program waits or a test sets the clock, and scripted keys are handed
 * over once the clock reaches their tick. Tones and console text are recorded against the same
 * state for a test to inspect. install_test_machine comes first, since it clears the script, the
 * records and the observer.
 */
#include "host/testmachine/test_backend.h"

#include <algorithm>

#include "host/pc/pc.h"
#include "host/pc/pc_cp437.h"

namespace host {
namespace {

test_machine machine_state;
std::function<void()> wait_observer;

class test_backend final : public pc_backend {
  public:
    std::uint64_t clock_ticks() override { return machine_state.now; }

    void show_screen() override {}
    void present_screen() override {}

    void take_input() override {
        // A key leaves the script only once keyboard_type returns true; otherwise it stays in
        // front and is offered again at the next call, so no key is lost or overtaken.
        auto& script = machine_state.script;
        while (!script.empty() && script.front().at <= machine_state.now) {
            if (!keyboard_type(script.front().word)) return;
            script.erase(script.begin());
        }
    }

    // Waits pass at once: the clock jumps to the end of the wait, or to the
    // next scripted key when that comes sooner.
    void idle(std::uint32_t ticks) override {
        if (wait_observer) wait_observer();
        // At least one tick passes, so a loop of idle(0) still makes progress. From tick 100,
        // idle(18) ends at 118, or at 105 if the next key is due then.
        std::uint64_t until = machine_state.now + std::max<std::uint32_t>(ticks, 1);
        // A key still to come ends the wait early; one already due (the
        // program is not reading keys now) does not hold the clock.
        if (!machine_state.script.empty() && machine_state.script.front().at > machine_state.now) {
            until = std::min(until, machine_state.script.front().at);
        }
        machine_state.now = until;
    }

    // Keys not yet due still count as input to come.
    bool input_ended() override { return machine_state.script.empty(); }

    void tone_on(std::uint32_t divisor) override {
        // The end starts equal to the start, so a tone never switched off shows a length of zero.
        machine_state.tones.push_back({divisor, machine_state.now, machine_state.now});
    }

    void tone_off() override {
        if (!machine_state.tones.empty()) machine_state.tones.back().end = machine_state.now;
    }

    void console_write(std::string_view text) override { machine_state.console += text; }
    void release() override {}
};

}  // namespace

test_machine& install_test_machine(const pc_setup& setup) {
    // Assigned in place, so a reference returned earlier stays valid and sees the fresh state.
    machine_state = test_machine{};
    wait_observer = nullptr;
    install_pc_backend(std::make_unique<test_backend>());
    reset_pc(setup);
    return machine_state;
}

test_machine& test_machine_state() {
    return machine_state;
}

void set_key_wait_observer(std::function<void()> observer) {
    wait_observer = std::move(observer);
}

void script_key(std::uint16_t word) {
    script_key_at(machine_state.now, word);
}

void script_key_at(std::uint64_t at, std::uint16_t word) {
    auto& script = machine_state.script;
    // upper_bound puts a new key behind those of the same tick, so keys scripted for one tick
    // arrive in the order they were added.
    auto pos = std::upper_bound(
        script.begin(), script.end(), at,
        [](std::uint64_t t, const test_machine::scripted_key& k) { return t < k.at; });
    script.insert(pos, {at, word});
}

void set_virtual_ticks(std::uint32_t ticks, std::uint64_t day) {
    machine_state.now = day * bios_ticks_per_day + ticks;
    bios_read_ticks();  // the new day is not a midnight that passed
}

cell shown_cell(int row, int column) {
    // Rows and columns count from 1: with 80 columns, row 2, column 1 is index 80.
    return shown_cells()[static_cast<std::size_t>((row - 1) * screen_columns + column - 1)];
}

std::uint8_t cell_char(int row, int column) {
    return shown_cell(row, column).character;
}

std::uint8_t cell_attribute(int row, int column) {
    return shown_cell(row, column).attribute;
}

std::string dump_text_row(int row) {
    std::string out;
    for (int c = 1; c <= screen_columns; ++c) append_utf8(out, cp437_to_unicode(cell_char(row, c)));
    return out;
}

std::string dump_text() {
    std::string out;
    for (int r = 1; r <= screen_rows; ++r) out += dump_text_row(r) + '\n';
    return out;
}

}  // namespace host
