// "Set Time Duration": the minutes a class login request stays valid, kept
// for the rest of the run.
#include <string>

#include "alopt/screens/actions.h"
#include "alopt/screens/frame.h"
#include "alopt/screens/session.h"
#include "alopt/screens/texts.h"
#include "ui/form.h"
#include "ui/screen.h"

namespace alopt {

namespace {

constexpr int prompt_row = 13, prompt_column = 16;

}  // namespace

// F10 accepts the minutes and shows the form again, so Esc is the one way out.
void set_time_duration(session& run) {
    open_screen(run, text::duration_title);
    ui::set_cursor(prompt_row, prompt_column);
    run.screen.put_string(text::duration_prompt);
    ui::form_field field;
    field.row = 13;
    field.column = 63;
    field.width = field.capacity = 2;
    field.text = run.duration_text;
    field.allowed = digits;
    field.help_file = help_file(run, "ZEPALOP0.HLP");
    ui::form fields{.fields = {field}};
    int current = 1;
    for (;;) {
        // The form edits duration_text in place, so a copy is taken each round and Esc undoes just
        // the typing since the last F10: from 15, typing 20 with F10 and then 30 with Esc leaves
        // 20.
        const auto kept = run.duration_text;
        const ui::key pressed = ui::run_form(run.screen, fields, current, entry_exit_keys,
                                             entry_markers, form_options(run));
        if (pressed == ui::key::esc) {
            run.duration_text = kept;
            return;
        }
        // The status line is blank while the notice waits for Esc, then gets its legend back for
        // the next round.
        show_status(run.screen, {});
        std::string notice = text::new_default_time;
        notice += run.duration_text.data();
        notice += text::esc_continue;
        tell(run, notice, box_kind::notice);
        show_status(run.screen, text::short_legend);
    }
}

}  // namespace alopt
