// The F1 help display of lists and form fields.
#include "ui/help.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "host/dos/dos_file.h"
#include "host/dos/file_handle.h"
#include "ui/screen.h"

namespace ui {

namespace {

constexpr int beep_frequency = 300;
constexpr int beep_ticks = 4;
constexpr char ctrl_z = 0x1A;

// Gives null instead of throwing when memory is short; both callers test for it and beep.
std::unique_ptr<char[]> take_help_buffer() {
    return std::unique_ptr<char[]>(new (std::nothrow) char[help_buffer_size]);
}

// Each wrong key beeps, and the beep empties the keyboard buffer, so an Esc typed ahead behind a
// wrong key is lost too.
void wait_for_esc(screen& scr) {
    while (scr.get_key() != key::esc) error_beep(scr);
}

}  // namespace

void discard_keys(screen& scr) {
    while (scr.poll_key() != key::none) {
    }
}

void error_beep(screen& scr) {
    scr.sound_tone(beep_frequency, beep_ticks);
    discard_keys(scr);
}

// DOS text mode over the raw bytes: a CR LF pair becomes LF, a Ctrl-Z ends
// the text.
std::size_t help_text(std::span<char> bytes) {
    // `out` never passes `i`, so writing in place cannot overwrite a byte not yet read: "a", CR,
    // LF, "b" shrinks from 4 bytes to 3.
    std::size_t out = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == ctrl_z) break;
        // Only a CR directly before an LF is dropped; a lone CR, or one that is the last byte
        // read, stays.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        bytes[out++] = c;
    }
    return out;
}

std::size_t read_help_file(const char* path, std::span<char> buffer) {
    if (!path || buffer.empty()) return 0;
    int handle = -1;
    if (host::open_file(path, host::open_access::read, handle) != host::dos_ok) return 0;
    const host::file_handle file(handle);  // read only: closing it cannot lose anything
    std::size_t count = 0;
    // A failed read counts as no help, even if some bytes had arrived.
    if (host::read_file(file.get(), std::as_writable_bytes(buffer), count) != host::dos_ok)
        return 0;
    return help_text(buffer.first(count));
}

void show_list_help(screen& scr, const help_reference* help) {
    if (!help) {
        error_beep(scr);
        return;
    }
    const auto buffer = take_help_buffer();
    if (!buffer) {
        error_beep(scr);
        return;
    }
    const std::size_t count = read_help_file(help->file, {buffer.get(), help_buffer_size});
    // Zero also covers an empty file and one that starts with Ctrl-Z.
    if (count == 0) {
        error_beep(scr);
        return;
    }
    show_message(scr, {.text = {buffer.get(), count}, .escape = help->escape, .kind = 'H'},
                 help->work_area);
    // Keys typed before the box appeared are dropped, so an early Esc cannot close it unread.
    discard_keys(scr);
    wait_for_esc(scr);
    remove_message(scr);
}

void show_field_help(screen& scr, const char* help_file, char escape, const char* missing_text,
                     message_work_area work_area) {
    // Tested before the cursor is hidden, so this early return has no shape to restore.
    if (work_area.empty()) {
        error_beep(scr);
        return;
    }
    const int shape = get_cursor_shape();
    hide_cursor();
    if (const auto buffer = take_help_buffer()) {
        const std::size_t count = read_help_file(help_file, {buffer.get(), help_buffer_size});
        if (count > 0) {
            show_message(scr, {.text = {buffer.get(), count}, .escape = escape, .kind = 'H'},
                         work_area);
        } else {
            // A null `missing_text` becomes an empty text, and the error box still appears and
            // waits for Esc.
            const char* text = missing_text ? missing_text : "";
            show_message(scr, {.text = text, .escape = escape, .kind = 'E'}, work_area);
        }
        wait_for_esc(scr);
        remove_message(scr);
    } else {
        error_beep(scr);
    }
    // Reached with or without a buffer, so the caller's cursor shape comes back either way.
    set_cursor_shape(shape >> 8, shape & 0xFF);
}

}  // namespace ui
