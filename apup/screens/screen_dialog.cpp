/*
 * Gives a running update its view of the administrator: passes, prompts, errors and file names
 * become backgrounds and boxes of the session. Two functions choose the wording, and the methods
 * hand it to the shared prompts and turn the keys into answers. A file box stays up while the
 * update works, from show_file until close_file_box or another prompt that closes it.
 */
#include "apup/screens/screen_dialog.h"

#include "apup/screens/background.h"
#include "apup/screens/drive_entry.h"
#include "apup/screens/prompts.h"
#include "apup/screens/texts.h"
#include "ui/screen.h"

namespace apup {

namespace {

constexpr std::int16_t readable_ticks = 50;

}  // namespace

// The drive is used by the two diskette prompts and the number only by the last: next_diskette
// with 'A' and 2 joins insert_next, "2", in_drive and "A".
std::string prompt_text(update_prompt prompt, char drive, int diskette) {
    switch (prompt) {
        case update_prompt::insert_current:
            return text::insert_current;
        case update_prompt::insert_new:
            return text::insert_new;
        case update_prompt::first_diskette:
            return std::string(text::insert_first) + text::in_drive + drive;
        case update_prompt::next_diskette:
            return text::insert_next + std::to_string(diskette) + text::in_drive + drive;
    }
    // Only a value outside the enumeration gets here and yields an empty text.
    return {};
}

// The name appears only in the errors about a copied file, a full extras table, a refused name and
// skipped links; for the others it is ignored.
std::string error_text(update_error error, std::string_view name) {
    switch (error) {
        case update_error::extras_unreadable:
            return text::extras_unreadable;
        case update_error::no_program_directory:
            return text::no_program_directory;
        case update_error::removal_failed:
            return text::removal_failed + std::string(text::nothing_changed);
        case update_error::extras_not_written:
            return text::extras_not_written + std::string(text::nothing_changed);
        case update_error::file_not_copied:
            return text::file_not_copied + std::string(name);
        case update_error::extras_table_full:
            return text::extras_table_full + std::string(name);
        case update_error::name_refused:
            return text::name_refused + std::string(name);
        case update_error::adding_failed:
            return text::adding_failed + std::string(text::nothing_changed);
        case update_error::commit_unfinished:
            return text::commit_unfinished;
        case update_error::links_skipped:
            return text::links_skipped + std::string(name);
    }
    return {};
}

void screen_dialog::show_pass(update_pass pass, std::string_view program_title) {
    const bool removing = pass == update_pass::removing;
    // The joined pane title is a temporary, which is fine because draw_background takes it by
    // value and moves it into the session.
    draw_background(
        run_, removing ? text::program_title : text::adding_title, " ",
        (removing ? text::removing_pane : text::adding_pane) + std::string(program_title), " ");
}

prompt_answer screen_dialog::ask_to_continue(update_prompt prompt, char drive, int diskette) {
    // The prompt returns Esc or F10 and nothing else, so every answer but Esc means proceed.
    return continue_prompt(run_, prompt_text(prompt, drive, diskette)) == ui::key::esc
               ? prompt_answer::exit
               : prompt_answer::proceed;
}

bool screen_dialog::enter_drive_path(std::string& path) {
    // The qualifier is required: inside the class the plain name finds this one-argument method
    // and hides the free function.
    return apup::enter_drive_path(run_, path, help_file_);
}

bool screen_dialog::more_diskettes() {
    show_notice(run_, std::string(text::more_diskettes) + text::yes_no_legend);
    // Keys are matched by exact character code, so both cases must be listed. Esc is not in the
    // set and only sounds the tone; the question has to be answered.
    const ui::key answer =
        wait_key_in_set(run_.screen, {ui::character_key('Y'), ui::character_key('y'),
                                      ui::character_key('N'), ui::character_key('n')});
    close_message(run_);
    return answer == ui::character_key('Y') || answer == ui::character_key('y');
}

void screen_dialog::show_error(update_error error, std::string_view name) {
    apup::show_error(run_, error_text(error, name));
}

void screen_dialog::show_file(std::string_view name) {
    // Shown directly rather than through show_box, so the '$' escape is not set here; a DOS file
    // name may itself contain '$'.
    ui::show_message(run_.screen, {.text = name, .kind = 'N'}, run_.work_area());
    // Set by hand because show_box was bypassed; without it close_message would leave the box
    // standing.
    run_.box_shown = true;
    // The copy that follows shows nothing while it runs: the box goes out
    // now. The pause of a file that is not copied counts from here.
    run_.screen.present();
    run_.screen.restart_ticks();
}

void screen_dialog::close_file_box() {
    close_message(run_);
}

void screen_dialog::pause() {
    run_.screen.pause_ticks(readable_ticks);
}

}  // namespace apup
