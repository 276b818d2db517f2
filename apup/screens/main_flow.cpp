#include "apup/screens/main_flow.h"

#include <string>
#include <vector>

#include "apup/data/catalogue.h"
#include "apup/data/item_filter.h"
#include "apup/screens/calling_menu.h"
#include "apup/screens/help_files.h"
#include "apup/screens/program_list.h"
#include "apup/screens/program_menu.h"
#include "apup/screens/prompts.h"
#include "apup/screens/texts.h"
#include "apup/update/recovery.h"
#include "apup/update/volume_table.h"
#include "host/dos/dos_file.h"
#include "host/shell/shell.h"
#include "sys/access_check.h"
#include "sys/replace_text.h"
#include "sys/semaphore_guard.h"
#include "sys/startup.h"
#include "ui/message.h"
#include "ui/screen.h"

namespace apup {

namespace {

constexpr std::int16_t refusal_ticks = 91;
constexpr std::int16_t progress_ticks = 50;
constexpr const char* single_copy_semaphore = "ZEPAPPL";

struct command_line {
    std::string catalogue_directory;
    std::string item_directory;
    std::string help_directory;
    std::string special_file;
};

command_line take_arguments(std::span<const std::string_view> arguments) {
    command_line line;
    std::string* fields[] = {&line.catalogue_directory, &line.item_directory, &line.help_directory,
                             &line.special_file};
    for (std::size_t i = 0; i < arguments.size() && i < std::size(fields); ++i)
        *fields[i] = arguments[i];
    return line;
}

// Who may run the utility: the supervisor's login name, else members of
// "ADMIN". A refused user is told so and the attempt is logged.
bool access_granted(ui::screen& screen) {
    if (sys::is_login_name(host::supervisor_name())) return true;
    if (sys::check_admin_group(text::program_title) == sys::admin_membership::member) return true;
    // Written where the screen stands.
    screen.put_string(std::string(sys::refusal_text).c_str());
    sys::repeat_refusal_on_error_stream();
    static_cast<void>(screen.wait_key_or_ticks(refusal_ticks));  // any key ends the wait early
    return false;
}

// The state of one run.
struct utility_run {
    command_line line;
    int saved_cursor_shape = 0;
    explicit utility_run(ui::screen& screen) : screens(screen) {}

    session screens;
    volume_table volumes;
    sys::open_semaphore_guard single_copy;
    std::string fatal_text;  // kept until the exit has shown it
    bool holding_single_copy = false;
    filter_list filter;
};

void set_up_screen(utility_run& run) {
    run.saved_cursor_shape = ui::get_cursor_shape();
    ui::enter_text_mode();
    if (!ui::in_monochrome_mode()) {
        run.screens.screen.set_text_colour(ui::colour::light_grey, ui::colour::blue);
    }
    ui::hide_cursor();
    run.screens.screen.clear_screen();
}

void end_progress_box(session& screens) {
    screens.screen.delay_ticks(progress_ticks);  // the box stays readable
    close_message(screens);
}

// Settles the updates an earlier run left unfinished and tells the
// administrator in one box what was done for which program.
void recover_interrupted_updates(utility_run& run) {
    const std::vector<recovered_update> done =
        recover_updates(run.line.catalogue_directory, run.volumes);
    if (done.empty()) return;
    std::string notice = text::recovery_title;
    for (const recovered_update& update : done) {
        notice += update.finished ? text::recovery_finished : text::recovery_undone;
        notice += update.title;
        if (!update.finished) notice += text::recovery_undone_end;
    }
    tell(run.screens, notice + text::error_legend);
}

// Start-up after the screen: the volumes, the one copy on the network and
// the filter list. False when the utility cannot go on (shown, if at all).
bool start_up(utility_run& run) {
    run.screens.screen.restart_ticks();  // the progress box counts from here
    please_wait(run.screens);
    run.volumes = read_volume_table();
    if (run.single_copy.open(single_copy_semaphore, 1) != host::shell_ok) {
        run.fatal_text = std::string(text::single_copy_unusable) +
                         run.single_copy.open_failure().text() + text::needed_by;
        sys::fatal_exit(run.fatal_text.c_str());
    }
    if (run.single_copy.wait(0) != host::shell_ok) {
        run.screens.screen.delay_ticks(progress_ticks);  // the box stays readable
        show_error(run.screens, text::second_copy);
        run.single_copy.release();  // another copy holds it; nothing to give back
        return false;
    }
    run.holding_single_copy = true;
    if (read_filter(sys::directory_file(run.line.item_directory, "ZEPITEMS.ITM"), run.filter) !=
        sys::data_ok) {
        run.screens.screen.delay_ticks(progress_ticks);  // the box stays readable
        show_error(run.screens, text::item_file_unusable);
        return false;
    }
    end_progress_box(run.screens);
    recover_interrupted_updates(run);
    return true;
}

void release_single_copy(utility_run& run) {
    if (!run.holding_single_copy) return;
    run.single_copy.give_back();
    run.single_copy.release();
    run.holding_single_copy = false;
}

void clean_up(utility_run& run) {
    ui::set_cursor(1, 1);
    please_wait(run.screens);
    ui::set_cursor_shape(run.saved_cursor_shape >> 8, run.saved_cursor_shape & 0xFF);
    release_single_copy(run);
}

// The special re-installation stop: the lock and the cursor given back
// first, then the directory handed to the calling menu.
int stop_for_special(utility_run& run, const std::string& directory,
                     std::string_view directory_file) {
    tell(run.screens, std::string(text::special_reinstallation) + text::error_legend);
    ui::set_cursor_shape(run.saved_cursor_shape >> 8, run.saved_cursor_shape & 0xFF);
    release_single_copy(run);
    std::string host_directory;
    if (host::resolve_path(directory, host_directory) == host::dos_ok) {
        static_cast<void>(  // the calling menu stays where it is when it cannot learn it
            tell_calling_menu(directory_file, host_directory));
    }
    static_cast<void>(host::change_directory(directory));  // for whoever inherits this process
    return exit_special_reinstallation;
}

}  // namespace

int run_update_utility(ui::screen& screen, std::span<const std::string_view> arguments,
                       std::string_view directory_file) {
    sys::ignore_break();
    if (!access_granted(screen)) return exit_done;

    utility_run run(screen);
    set_up_screen(run);
    run.line = take_arguments(arguments);
    if (start_up(run)) {
        const program_choice_files files{
            run.line.catalogue_directory,
            help_file(run.line.help_directory, menu_help),
            help_file(run.line.help_directory, list_help),
            help_file(run.line.help_directory, update_help),
        };
        list_context context{run.volumes, run.filter, run.line.special_file, files};
        update_outcome outcome;
        run_program_menu(run.screens, context, outcome);
        if (outcome.special_reinstallation)
            return stop_for_special(run, outcome.directory, directory_file);
    }
    clean_up(run);
    return exit_done;
}

}  // namespace apup
