// Keys: BIOS key words become key codes.

#include <array>

#include "host/pc/pc.h"
#include "sys/startup.h"
#include "ui/screen.h"

namespace ui {

namespace {

constexpr std::uint8_t extended_service = 0x10;
constexpr std::uint16_t detect_marker = 0xFFFF;
constexpr std::size_t detect_keep = 16;
constexpr std::uint8_t keypad_first = 0x47, keypad_last = 0x53;
constexpr std::uint8_t grey_minus = 0x4A, grey_plus = 0x4E;

key translate(std::uint16_t word, bool keypad_as_cursor) {
    const auto scan = static_cast<std::uint8_t>(word >> 8);
    const auto ch = static_cast<std::uint8_t>(word);
    const key scan_code = scan_key(scan);
    if (keypad_as_cursor && scan >= keypad_first && scan <= keypad_last && scan != grey_minus &&
        scan != grey_plus) {
        return scan_code;
    }
    if (ch == 0) return scan_code;
    if (scan == 0) return character_key(ch);  // typed with Alt and the numeric keypad
    if (ch == host::grey_key_char) return scan_code;
    return character_key(ch);
}

}  // namespace

key screen::wait_key(bool keypad_as_cursor) {
    for (;;) {
        sys::break_check();
        const std::optional<std::uint16_t> word = host::bios_key_read(keyboard_service);
        if (!word) {
            if (host::keyboard_input_ended()) sys::fatal_exit("Keyboard input ended in\n");
            continue;
        }
        if (*word == 0) continue;  // no key (the PC's Ctrl-Break leaves one)
        return translate(*word, keypad_as_cursor);
    }
}

key screen::get_key() {
    return wait_key(false);
}

key screen::get_key_keypad() {
    return wait_key(true);
}

void screen::wait_for_key() {
    static_cast<void>(wait_key(false));  // which key does not matter
}

key screen::poll_key() {
    sys::break_check();
    // The BIOS peek service is numbered one above its read service, 01h for 00h and 11h for 10h.
    // Empty words are taken out and skipped, so they cannot hide a key queued behind them.
    while (host::bios_key_peek(static_cast<std::uint8_t>(keyboard_service + 1))) {
        const std::optional<std::uint16_t> word = host::bios_key_read(keyboard_service);
        if (word && *word != 0) return translate(*word, false);
    }
    return key::none;
}

void screen::detect_keyboard() {
    if (!host::bios_key_store(detect_marker)) {
        keyboard_service = 0x00;
        return;
    }
    std::array<std::uint16_t, detect_keep> kept{};
    std::size_t count = 0;
    for (;;) {
        const std::optional<std::uint16_t> word = host::bios_key_peek(extended_service)
                                                      ? host::bios_key_read(extended_service)
                                                      : std::nullopt;
        if (!word) return;  // the marker went missing: stay with the standard service
        if (*word == detect_marker) break;
        if (count == kept.size()) return;  // too many keys before the marker: they are lost
        kept[count++] = *word;
    }
    // Reached only when the marker was read back; the keys taken out before it are then stored
    // again in the order they were typed.
    keyboard_service = extended_service;
    for (std::size_t i = 0; i < count; ++i) host::bios_key_store(kept[i]);
}

}  // namespace ui
