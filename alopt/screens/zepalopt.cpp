/*
 * Runs the teacher's option menu from start-up to exit. The session is filled from the command
 * line and the environment, and the help files are looked up, before the menu asks for them. Each
 * round draws the frame, runs the form and hands the same session to the chosen option's action,
 * until Esc is pressed. A class title that cannot be read skips the menu and ends the run with an
 * error box.
 */
#include "alopt/screens/zepalopt.h"

#include <algorithm>
#include <array>
#include <vector>

#include "alopt/screens/actions.h"
#include "alopt/screens/class_roster.h"
#include "alopt/screens/frame.h"
#include "alopt/screens/screen_state.h"
#include "alopt/screens/session.h"
#include "alopt/screens/texts.h"
#include "sys/startup.h"
#include "ui/form.h"
#include "ui/message.h"
#include "ui/screen.h"

namespace alopt {

namespace {

constexpr int title_failure_ticks = 91;
constexpr int menu_column = 28, menu_width = 26;
constexpr ui::key_set menu_exit_keys{ui::key::esc, ui::key::enter, ui::key::f10};
constexpr ui::field_markers menu_markers{' ', ' ', '\x11', '\x10'};

struct menu_option {
    const char* label;
    int row;
    const char* help;
    void (*action)(session& run);
};
// The position is the option number less one: option 3 is entry 2, login_class.
constexpr std::array<menu_option, 4> menu_options = {{
    {text::menu_set_duration, 9, "ZEPALOP0.HLP", set_time_duration},
    {text::menu_assign, 11, "ZEPALO1.HLP", assign_workstations},
    {text::menu_login, 13, "ZEPALOP4.HLP", login_class},
    {text::menu_stop, 15, "ZEPALOP5.HLP", stop_automatic_login},
}};

// The menu until Esc; the failure when the class title cannot be read.
failure run_options_menu(session& run) {
    if (failure title = read_class_title(run)) return title;
    std::array<std::array<char, menu_width + 1>, menu_options.size()> labels{};
    ui::form menu{.fields = std::vector<ui::form_field>(menu_options.size())};
    for (std::size_t i = 0; i < menu_options.size(); ++i) {
        // Copies exactly menu_width characters without looking for a terminator, so every label
        // must be at least 26 long; the zeroed 27th character ends the copy.
        std::copy_n(menu_options[i].label, menu_width, labels[i].data());
        ui::form_field& f = menu.fields[i];
        f.row = static_cast<std::uint16_t>(menu_options[i].row);
        f.column = menu_column;
        f.width = f.capacity = menu_width;
        f.text = labels[i];
        f.allowed = digits;
        f.help_file = help_file(run, menu_options[i].help);
        f.alt_next = f.alt_previous = i;
    }
    // Set once, outside the loop, so that the bar stays on the option last used when an action
    // returns.
    run.current_option = 1;
    for (;;) {
        draw_menu_frame(run);
        const ui::key pressed = ui::run_form(run.screen, menu, run.current_option, menu_exit_keys,
                                             menu_markers, form_options(run));
        if (pressed == ui::key::esc) return std::nullopt;
        if (pressed != ui::key::enter && pressed != ui::key::f10) continue;
        // Options count from 1, so the range is checked before the number is turned into an index.
        if (run.current_option >= 1 &&
            run.current_option <= static_cast<int>(menu_options.size())) {
            menu_options[static_cast<std::size_t>(run.current_option - 1)].action(run);
        } else {
            run.screen.put_string(text::internal_error);
        }
    }
}

}  // namespace

int zepalopt_main(int argc, char** argv, char** envp) {
    ui::screen screen;
    screen.start();
    return run_zepalopt(screen, argc, argv, envp);
}

int run_zepalopt(ui::screen& screen, int argc, char** argv, char** envp) {
    // Must come before enter_text_mode, or the mode kept would be the one set here instead of the
    // one found.
    const kept_screen_state kept(screen);
    session run(screen);
    start_session(run, argc, argv, envp);
    find_help_files(run);
    ui::enter_text_mode();
    ui::hide_cursor();
    if (const failure failed = run_options_menu(run)) {
        show_box(run, *failed, box_kind::error, false);
        // Without this pause the program would go straight on to the exit step, which clears the
        // screen and the box with it.
        run.screen.pause_ticks(title_failure_ticks);
    } else {
        show_box(run, text::please_wait, box_kind::notice, false);
    }
    ui::show_cursor();
    ui::set_cursor(1, 1);
    return 0;
}

void register_zepalopt_steps() {
    // Exit steps run last registered first: registered before the screen's
    // step, the restore runs after the speaker is off.
    sys::register_exit_step(restore_screen_state);
    ui::register_screen_steps();
}

}  // namespace alopt
