#pragma once
// The F1 help display: a help file in the message markup, read as text into
// a 2000-byte buffer and shown as a help box until Esc.

#include <cstddef>
#include <span>

#include "ui/message.h"

namespace ui {

constexpr std::size_t help_buffer_size = 2000;

struct help_reference {
    const char* file = nullptr;  // path of the help file
    char escape = '$';           // markup escape character of its text
    message_work_area work_area;
};

// The library's error beep: 300 Hz for 4 ticks, then the keys typed ahead
// are thrown away.
void error_beep(screen& scr);
// Throws away every key waiting in the keyboard buffer.
void discard_keys(screen& scr);

// Reads at most buffer.size() bytes of the file as text (CR LF as LF, Ctrl-Z
// ends the text); returns the bytes placed, 0 when it cannot be opened.
std::size_t read_help_file(const char* path, std::span<char> buffer);
// The text of the help file bytes in `bytes`, converted in place as
// read_help_file converts them; returns its length.
std::size_t help_text(std::span<char> bytes);
// F1 in a pick list: the help box, or a beep when there is no readable help.
void show_list_help(screen& scr, const help_reference* help);
// F1 in a form field: the help box, or `missing_text` as an error box.
void show_field_help(screen& scr, const char* help_file, char escape, const char* missing_text,
                     message_work_area work_area);

}  // namespace ui
