#include "apup/screens/prompts.h"

#include <string>

#include "apup/screens/texts.h"
#include "ui/screen.h"

namespace apup {

prompt_state prompts;

namespace {

constexpr int refusal_tone_hz = 100;
constexpr int refusal_tone_ticks = 2;
constexpr int status_row = 24;
constexpr int status_column = 2;
constexpr std::size_t status_width = 78;
constexpr std::uint16_t scan_code_limit = 256;

void show_box(std::string_view text, char kind) {
    const std::string whole(text);
    ui::show_message(whole.c_str(), static_cast<int>(whole.size()), '$', kind, prompts.work_area);
    prompts.box_shown = true;
}

}  // namespace

std::uint8_t read_key_code() {
    const std::uint16_t key = ui::get_key();
    return static_cast<std::uint8_t>(key > scan_code_limit ? key >> 8 : key & 0xFF);
}

std::uint8_t wait_key_in_set(std::string_view keys) {
    for (;;) {
        const std::uint8_t code = read_key_code();
        if (code != 0 && keys.find(static_cast<char>(code)) != keys.npos) return code;
        static_cast<void>(  // a tone out of range is simply not heard
            ui::sound_tone(refusal_tone_hz, refusal_tone_ticks));
    }
}

void close_message() {
    if (prompts.box_shown) ui::remove_message();
    prompts.box_shown = false;
}

void show_notice(std::string_view text) {
    show_box(text, 'N');
}

void please_wait() {
    show_notice(text::please_wait);
}

void show_error(std::string_view text) {
    close_message();
    show_box(std::string(text) + text::error_legend, 'E');
    static_cast<void>(wait_key_in_set("\x1B"));  // Esc is the only answer
    close_message();
}

std::uint8_t ask(std::string_view text, std::string_view keys) {
    close_message();
    show_box(text, 'W');
    const std::uint8_t key = wait_key_in_set(keys);
    close_message();
    return key;
}

std::uint8_t continue_prompt(std::string_view text) {
    show_box(std::string(text) + text::continue_legend, 'N');
    const std::uint8_t key = wait_key_in_set("\x1B\x44");
    close_message();
    return key;
}

void show_status_line(std::string_view text) {
    const int cursor = ui::get_cursor();
    const std::string shown(text.substr(0, status_width));
    const std::string margin((status_width - shown.size()) / 2, ' ');
    ui::set_cursor(status_row, status_column);
    static_cast<void>(ui::put_string((margin + shown + margin).c_str()));  // fits the row
    ui::set_cursor(cursor >> 8, cursor & 0xFF);
}

}  // namespace apup
