// BIOS clock ticks, delays measured from tick_reference, speaker tones.

#include "host/pc/pc.h"
#include "sys/startup.h"
#include "ui/screen.h"

namespace ui {

namespace {

constexpr int lowest_tone = 37;
constexpr int highest_tone = 32767;

// Ticks from tick_reference to `now`, across midnight. A wait ends once
// this reaches its length, so a target that passed while the program was
// busy returns at once, also when midnight came in between.
std::uint32_t elapsed_since(std::uint32_t reference, std::uint32_t now) {
    return now >= reference ? now - reference : ticks_per_day - reference + now;
}

}  // namespace

// Ticks still to wait of a wait of n ticks from tick_reference; 0 when done.
std::uint32_t screen::ticks_left(std::int16_t n, std::uint32_t now) const {
    const std::uint32_t elapsed = elapsed_since(tick_reference, now);
    return n > 0 && elapsed < static_cast<std::uint32_t>(n)
               ? static_cast<std::uint32_t>(n) - elapsed
               : 0;
}

std::uint32_t read_ticks() {
    sys::break_check();
    const host::tick_reading reading = host::bios_read_ticks();
    if (reading.midnight) host::dos_take_midnight();
    return reading.ticks;
}

void screen::start_timer() {
    tick_reference = read_ticks();
}

void screen::restart_ticks() {
    tick_reference = read_ticks();
}

void screen::delay_ticks(std::int16_t n) {
    for (std::uint32_t left; (left = ticks_left(n, read_ticks())) > 0;) host::bios_idle(left);
    restart_ticks();
}

void screen::pause_ticks(std::int16_t n) {
    restart_ticks();
    delay_ticks(n);
}

key screen::wait_key_or_ticks(std::int16_t n) {
    key pressed = key::none;
    for (;;) {
        pressed = poll_key();
        const std::uint32_t left = ticks_left(n, read_ticks());
        if (pressed != key::none || left == 0) break;
        host::bios_idle(left);
    }
    tick_reference = read_ticks();
    return pressed;
}

void screen::sound_tone(int frequency, int duration) {
    if (frequency < lowest_tone || frequency > highest_tone) return;
    sys::break_check();
    restart_ticks();
    host::speaker_on(static_cast<std::uint32_t>(frequency));
    delay_ticks(static_cast<std::int16_t>(duration));
    speaker_off();
}

void speaker_off() {
    host::speaker_off();
}

void screen::start() {
    start_timer();
    detect_keyboard();
}

void register_screen_steps() {
    sys::register_exit_step(speaker_off);
}

}  // namespace ui
