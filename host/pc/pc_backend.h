#pragma once
// The seam between the emulated PC and what shows it: the terminal front end
// or the in-memory test machine. Which one serves is decided in one place,
// pc_backend_instance(), at the machine's first use.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "host/base/pc_constants.h"

namespace host {

class pc_backend {
  public:
    virtual ~pc_backend() = default;
    // Ticks since some fixed midnight (the day count times 1,573,040 plus
    // the ticks of the day), so the machine can see midnight pass.
    virtual std::uint64_t clock_ticks() = 0;
    // Brings the screen up to date (at most about once a tick).
    virtual void show_screen() = 0;
    // Brings the screen up to date now, however recent the last frame.
    virtual void present_screen() = 0;
    // Moves arrived keys into the BIOS buffer without waiting.
    virtual void take_input() = 0;
    // Brings the screen up to date, then waits for a key, a signal or
    // `ticks` ticks (0: until the next tick).
    virtual void idle(std::uint32_t ticks) = 0;
    virtual bool input_ended() = 0;
    // The speaker sounds with timer channel 2 counting down from `divisor`
    // (1,193,180 / divisor Hz).
    virtual void tone_on(std::uint32_t divisor) = 0;
    virtual void tone_off() = 0;
    virtual void console_write(std::string_view text) = 0;
    // Gives the terminal back (idempotent).
    virtual void release() = 0;
};

// The back end in use; chosen at the first call: one installed by a test,
// else the terminal when standard input and output are terminals, else a
// headless screen with keys from standard input.
pc_backend& pc_backend_instance();
// Installs a back end and resets the machine to its power-on state (tests).
void install_pc_backend(std::unique_ptr<pc_backend> backend);

// Power-on state of the adapter, the BIOS and the keyboard buffer.
struct pc_setup {
    bool mono = false;            // monochrome adapter: mode 7 at B000h
    bool second_adapter = false;  // the other adapter as well (colour beside mono)
    bool functionality = false;   // BIOS answers service 1Bh
    std::uint8_t modes[16] = {};
    bool ega = false;
    bool extended_keyboard = true;  // BIOS offers services 05h/10h/11h
};
void reset_pc(const pc_setup& setup);
// A key typed on the keyboard: its word goes into the BIOS buffer, whatever
// services the BIOS offers; false when the buffer is full.
bool keyboard_type(std::uint16_t word);

// What a back end shows: the text page of the current mode (80 x 25 cells
// of character and attribute), the BIOS cursor and whether the monochrome
// adapter is in use.
std::span<const cell> shown_cells();
bool mono_adapter();
bool cursor_hidden();

}  // namespace host
