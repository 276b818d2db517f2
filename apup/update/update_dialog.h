#pragma once
// What the update procedure asks of the screens: the background of each
// pass, the prompts, the drive entry, the error boxes and the box that shows
// the file being worked on. The procedure itself knows no screen.

#include <string>
#include <string_view>

namespace apup {

enum class update_pass { removing, adding };

enum class update_prompt {
    insert_current,  // before the removal pass
    insert_new,      // before the adding pass
    first_diskette,
    next_diskette,
};

enum class [[nodiscard]] prompt_answer{exit, proceed};

enum class update_error {
    extras_unreadable,     // the extras file cannot be read, or lists too many files
    no_program_directory,  // the catalogue entry names no directory below a root
    removal_failed,
    extras_not_written,
    file_not_copied,    // with the file's name
    extras_table_full,  // with the file's name
    name_refused,       // a diskette name the server's DOS names cannot hold
    adding_failed,
    commit_unfinished,  // the commit began and stopped: the next start finishes it
    links_skipped,      // with the names of the diskette's links that lead out of it
};

class update_dialog {
  public:
    virtual ~update_dialog() = default;
    // Draws the background of a pass for the program's title.
    virtual void show_pass(update_pass pass, std::string_view program_title) = 0;
    // `drive` and `diskette` (from 2) fill the diskette prompts.
    virtual prompt_answer ask_to_continue(update_prompt prompt, char drive, int diskette) = 0;
    // Reads the diskette drive and path; false after Esc or a rejected entry
    // (the rejection has been shown). A path ends in "\" or ":".
    [[nodiscard]] virtual bool enter_drive_path(std::string& path) = 0;
    [[nodiscard]] virtual bool more_diskettes() = 0;
    // `name` is the file concerned, when the error is about one. After
    // removal_failed, extras_not_written and adding_failed the server is as
    // it was before the update.
    virtual void show_error(update_error error, std::string_view name) = 0;
    // The file being worked on is on the screen when this returns (the copy
    // that follows shows nothing while it runs) and stays until
    // close_file_box.
    virtual void show_file(std::string_view name) = 0;
    virtual void close_file_box() = 0;
    // Keeps what is shown readable for about 2.7 seconds (50 ticks).
    virtual void pause() = 0;
};

}  // namespace apup
