/*
 * Builds the utility's message boxes on one work area and one flag, box_shown, that tells whether
 * a box is up. The blocking prompts put up a box, wait until a key of their set arrives, then take
 * the box down. Notices return at once and leave their box for a later close_message.
 */
#include "apup/screens/prompts.h"

#include <string>

#include "apup/screens/texts.h"
#include "ui/screen.h"

namespace apup {

namespace {

constexpr int refusal_tone_hz = 100;
constexpr int refusal_tone_ticks = 2;
constexpr int status_row = 24;
constexpr int status_column = 2;
constexpr std::size_t status_width = 78;

void show_box(session& run, std::string_view text, char kind) {
    ui::show_message(run.screen, {.text = text, .escape = '$', .kind = kind}, run.work_area());
    run.box_shown = true;
}

}  // namespace

ui::form_options form_options(session& run) {
    return {'$', text::no_help, run.work_area()};
}

// The one byte a key is compared by in wait_key_in_set.
std::uint8_t folded_byte(ui::key k) {
    // Gives F10 its scan code and "Y" its character code, so both fit one comparison.
    return ui::is_character(k) ? ui::character_of(k) : ui::scan_of(k);
}

ui::key wait_key_in_set(ui::screen& screen, const ui::key_set& keys) {
    for (;;) {
        const std::uint8_t pressed = folded_byte(screen.get_key());
        for (const ui::key k : keys) {
            // A zero byte identifies no key, so it is refused even if a key of the set also folds
            // to zero.
            if (pressed != 0 && folded_byte(k) == pressed) return k;
        }
        screen.sound_tone(refusal_tone_hz, refusal_tone_ticks);
    }
}

void wait_for_esc(ui::screen& screen) {
    static_cast<void>(wait_key_in_set(screen, {ui::key::esc}));  // Esc is the only answer
}

void close_message(session& run) {
    // The flag makes a call without a box harmless, so callers may close before showing and again
    // afterwards.
    if (run.box_shown) ui::remove_message(run.screen);
    run.box_shown = false;
}

void show_notice(session& run, std::string_view text) {
    show_box(run, text, 'N');
}

void please_wait(session& run) {
    show_notice(run, text::please_wait);
    run.screen.present();  // the work that follows shows nothing while it runs
}

void show_error(session& run, std::string_view text) {
    close_message(run);
    show_box(run, std::string(text) + text::error_legend, 'E');
    wait_for_esc(run.screen);
    close_message(run);
}

ui::key ask(session& run, std::string_view text, const ui::key_set& keys) {
    close_message(run);
    show_box(run, text, 'W');
    const ui::key key = wait_key_in_set(run.screen, keys);
    close_message(run);
    return key;
}

void tell(session& run, std::string_view text) {
    close_message(run);
    show_box(run, text, 'W');
    wait_for_esc(run.screen);
    close_message(run);
}

ui::key continue_prompt(session& run, std::string_view text) {
    show_box(run, std::string(text) + text::continue_legend, 'N');
    const ui::key key = wait_key_in_set(run.screen, {ui::key::esc, ui::key::f10});
    close_message(run);
    return key;
}

void show_status_line(ui::screen& screen, std::string_view text) {
    // The cursor comes packed, row in the high byte and column in the low one, and is put back at
    // the end.
    const int cursor = ui::get_cursor();
    // Cutting to 78 characters also keeps the unsigned subtraction below from wrapping.
    const std::string shown(text.substr(0, status_width));
    // A text of 20 characters gets 29 spaces on each side; an empty one gives 39 + 39 = 78 blanks,
    // which wipes the row.
    const std::string margin((status_width - shown.size()) / 2, ' ');
    ui::set_cursor(status_row, status_column);
    screen.put_string((margin + shown + margin).c_str());  // fits the row
    ui::set_cursor(cursor >> 8, cursor & 0xFF);
}

}  // namespace apup
