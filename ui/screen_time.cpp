// BIOS clock ticks, delays measured from tick_reference, speaker tones.

#include "host/pc.h"
#include "sys/startup.h"
#include "ui/screen.h"

std::uint32_t tick_reference = 0;

namespace {

constexpr int lowest_tone = 37;
constexpr int highest_tone = 32767;
constexpr std::uint32_t timer_clock = 1'193'180;
constexpr std::uint16_t port_timer2 = 0x42;
constexpr std::uint16_t port_timer_command = 0x43;
constexpr std::uint16_t port_speaker = 0x61;
constexpr std::uint8_t timer2_square_wave = 0xB6;  // channel 2, low then high byte, mode 3
constexpr std::uint8_t gate_and_speaker = 0x03;
constexpr std::uint8_t speaker_bit = 0x02;

// The target tick of a wait of n ticks from tick_reference. When it lies
// beyond midnight it is reduced by a day and `after_midnight` is set: the
// wait first lets the counter pass midnight. A target still beyond a day
// (a negative n before the reference) has passed already.
struct wait_target {
    std::uint32_t tick;
    bool after_midnight;
    bool passed;
};

wait_target target_of(std::int16_t n) {
    std::uint32_t target =
        tick_reference + static_cast<std::uint32_t>(static_cast<std::int32_t>(n));
    bool after_midnight = false;
    if (target >= ticks_per_day) {
        target -= ticks_per_day;
        after_midnight = true;
    }
    return {target, after_midnight, target >= ticks_per_day};
}

// Ticks from `now` to `target`, across midnight when target is earlier.
std::uint32_t ticks_until(std::uint32_t now, std::uint32_t target) {
    return target >= now ? target - now : ticks_per_day - now + target;
}

}  // namespace

std::uint32_t read_ticks() {
    break_check();
    const host::tick_reading reading = host::bios_read_ticks();
    if (reading.midnight) {
        // Hand the flag on to DOS, which advances its date when asked for it.
        host::set_bios_data(host::bios_midnight_flag, 1);
        host::dos_get_date();
    }
    return reading.ticks;
}

void start_timer() {
    tick_reference = read_ticks();
}

int delay_ticks(std::int16_t n) {
    const wait_target target = target_of(n);
    if (!target.passed) {
        if (target.after_midnight) {
            for (std::uint32_t now; (now = read_ticks()) > target.tick;) {
                host::bios_idle(ticks_until(now, target.tick));
            }
        }
        for (std::uint32_t now; (now = read_ticks()) < target.tick;) {
            host::bios_idle(target.tick - now);
        }
    }
    tick_reference = read_ticks();
    return 0;
}

std::uint16_t wait_key_or_ticks(std::int16_t n) {
    const wait_target target = target_of(n);
    std::uint16_t key = 0;
    if (!target.passed) {
        if (target.after_midnight) {
            for (std::uint32_t now; !key && (now = read_ticks()) > target.tick;) {
                key = poll_key();
                if (!key) host::bios_idle(ticks_until(now, target.tick));
            }
        }
        while (!key) {
            key = poll_key();
            const std::uint32_t now = read_ticks();
            if (key || now >= target.tick) break;
            host::bios_idle(target.tick - now);
        }
    }
    tick_reference = read_ticks();
    return key;
}

int sound_tone(int frequency, int duration) {
    if (frequency < lowest_tone || frequency > highest_tone) return 1;
    break_check();
    delay_ticks(0);
    const std::uint32_t divisor = timer_clock / static_cast<std::uint32_t>(frequency);
    host::port_out(port_timer_command, timer2_square_wave);
    host::port_out(port_timer2, static_cast<std::uint8_t>(divisor & 0xFF));
    host::port_out(port_timer2, static_cast<std::uint8_t>(divisor >> 8));
    host::port_out(port_speaker, host::port_in(port_speaker) | gate_and_speaker);
    delay_ticks(static_cast<std::int16_t>(duration));
    speaker_off();
    return 0;
}

void speaker_off() {
    host::port_out(port_speaker,
                   static_cast<std::uint8_t>(host::port_in(port_speaker) & ~speaker_bit));
}

void register_screen_steps() {
    register_startup_step(detect_keyboard);
    register_startup_step(start_timer);
    register_exit_step(speaker_off);
}
