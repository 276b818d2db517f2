/*
 * Updates one catalogued program from its diskettes: a removal walk, then an adding walk, both
 * worked inside one folder transaction and put in place by a single commit. update_program settles
 * the directory, the extras table and the diskette path before run_passes begins the transaction.
 * Each file found goes through per_file_action to remove_file or add_file, and both passes work on
 * the same extras table, which is staged just before the commit. The error that ends run_passes
 * travels back as a value, so it is shown after the folder is settled.
 */
#include "apup/update/update_program.h"

#include <optional>

#include "apup/data/catalogue.h"
#include "apup/data/item_filter.h"
#include "apup/update/diskette_walk.h"
#include "apup/update/drive_path.h"
#include "apup/update/folder_transaction.h"
#include "host/dos/dos_file.h"
#include "sys/replace_text.h"
#include "sys/startup.h"

namespace apup {

namespace {

sys::data_result add_file(const pass_files& pass, const host::find_area& found,
                          update_dialog& dialog) {
    const std::string_view name = found.name;
    dialog.show_file(name);
    sys::data_result result = sys::data_ok;
    if (may_copy(name, pass.program_id, pass.filter)) {
        bool existed = false;
        result = copy_program_file(pass.folder, found, dialog, existed);
        // Only a copy that met an existing file is entered in the extras table. If the table
        // refuses the entry, the result ends the walk and the whole update is undone, this copy
        // included.
        if (result == sys::data_ok && existed) {
            bool not_listed = false;
            result = update_extras(pass.extras, 'I', name, not_listed);
            if (result != sys::data_ok) dialog.show_error(update_error::extras_table_full, name);
        }
    } else {
        dialog.pause();
    }
    dialog.close_file_box();
    return result;
}

sys::data_result remove_file(const pass_files& pass, std::string_view name, update_dialog& dialog) {
    if (!may_remove(name, pass.program_id)) {
        dialog.pause();
        return sys::data_ok;
    }
    bool not_listed = false;
    if (const sys::data_result result = update_extras(pass.extras, 'D', name, not_listed);
        result != sys::data_ok)
        return result;
    // A name the extras table lists keeps its file on the server; only an unlisted name goes on to
    // hold. So a file that add_file counted in an earlier update, because it was already there, is
    // not taken away here.
    if (!not_listed) return sys::data_ok;
    // A file that is not on the server, a read-only one and a folder stay, as
    // a delete DOS refuses leaves them; any other failure ends the pass.
    const host::dos_error rc = pass.folder.hold(name);
    if (rc == host::dos_file_not_found || rc == host::dos_access_denied) return sys::data_ok;
    return sys::from_dos(rc);
}

// What an update ended with: the error to show, once the folder is settled.
struct update_end {
    // Empty after a successful commit, and also when Esc ends the removal walk or the prompt
    // before the adding pass.
    std::optional<update_error> error;
    bool special = false;  // committed with the special re-installation file
};

// The two passes and the commit, in one transaction that is settled (undone
// unless committed) when this returns, before the error is shown.
update_end run_passes(const update_request& request, std::string_view directory,
                      std::string_view title, std::string_view diskette_path, extras_table& extras,
                      update_dialog& dialog) {
    // An update an earlier run left unfinished is settled first.
    folder_transaction update;
    host::recovery earlier = host::recovery::nothing;
    if (update.begin(directory, earlier) != host::dos_ok) return {update_error::removal_failed};
    // Finishing the earlier commit can put another extras file in place, which makes the table
    // update_program read out of date, so it is read again before the passes change it.
    if (earlier == host::recovery::finished &&
        read_extras(sys::directory_file(directory, extras_file_name), extras) != sys::data_ok)
        return {update_error::extras_unreadable};

    bool special = false;
    const pass_files removal{pass_mode::remove, request.program_id, {}, extras, update.folder()};
    // The empty special file name keeps this walk from setting the flag; only the adding walk
    // looks for that file.
    const sys::data_result removed = walk_diskettes(
        diskette_path, {}, special, dialog,
        [&](const host::find_area& found) { return per_file_action(removal, found, dialog); });
    if (removed == walk_escaped) return {};
    if (removed != sys::data_ok) return {update_error::removal_failed};

    dialog.show_pass(update_pass::adding, title);
    if (dialog.ask_to_continue(update_prompt::insert_new, diskette_path.front(), 0) ==
        prompt_answer::exit)
        return {};
    const pass_files adding{pass_mode::add, request.program_id, request.filter, extras,
                            update.folder()};
    const sys::data_result added = walk_diskettes(
        diskette_path, request.special_file, special, dialog,
        [&](const host::find_area& found) { return per_file_action(adding, found, dialog); });
    if (added != sys::data_ok) return {update_error::adding_failed};

    // The extras list written into the update, then the commit.
    if (update.folder().stage_text(extras_file_name, extras_text(extras)) != host::dos_ok)
        return {update_error::extras_not_written};
    if (update.commit() == host::dos_ok) return {std::nullopt, special};
    // A commit that began will be finished later, so the special file still counts. One that never
    // began is undone when the transaction goes, and the flag is dropped with it.
    if (update.committed()) return {update_error::commit_unfinished, special};
    return {update_error::adding_failed};
}

}  // namespace

std::string server_directory(std::string_view description, const volume_table& volumes) {
    std::string drive;
    std::string directory;
    if (entry_drive(description, drive) != sys::data_ok ||
        entry_directory(description, directory) != sys::data_ok)
        return {};
    // An empty directory or one made only of backslashes, such as "\", would be the volume's root.
    // The empty answer makes update_program stop with an error and recover_updates pass over the
    // entry.
    if (directory.find_first_not_of('\\') == directory.npos) return {};
    return volume_prefix(volumes, drive) + directory;
}

sys::data_result copy_program_file(host::update_folder& folder, const host::find_area& found,
                                   update_dialog& dialog, bool& replaced) {
    const sys::data_result result = sys::from_dos(folder.stage_copy(found, replaced));
    // This message names the file; the failure then ends the walk, and adding_failed follows once
    // the update is undone.
    if (result != sys::data_ok) {
        // A copy a terminating signal stopped ends the program, which undoes
        // the update, with no message for nobody to read.
        sys::termination_check();
        dialog.show_error(update_error::file_not_copied, found.name);
    }
    return result;
}

// The adding pass needs the whole search result because the copy is made from it, while the
// removal pass needs just the name.
sys::data_result per_file_action(const pass_files& pass, const host::find_area& found,
                                 update_dialog& dialog) {
    return pass.mode == pass_mode::add ? add_file(pass, found, dialog)
                                       : remove_file(pass, found.name, dialog);
}

void update_program(const update_request& request, update_dialog& dialog, update_outcome& outcome) {
    const std::string title = shown_title(request.description);
    dialog.show_pass(update_pass::removing, title);

    const std::string directory = server_directory(request.description, request.volumes);
    if (directory.empty()) {
        dialog.show_error(update_error::no_program_directory, {});
        return;
    }
    extras_table extras;
    // Read before the drive is asked for, so an unusable table ends the update before any diskette
    // is wanted or the folder is touched.
    if (read_extras(sys::directory_file(directory, extras_file_name), extras) != sys::data_ok) {
        dialog.show_error(update_error::extras_unreadable, {});
        return;
    }
    std::string diskette_path;
    if (!dialog.enter_drive_path(diskette_path)) return;
    if (dialog.ask_to_continue(update_prompt::insert_current, diskette_path.front(), 0) ==
        prompt_answer::exit)
        return;

    const update_end end = run_passes(request, directory, title, diskette_path, extras, dialog);
    if (end.error) dialog.show_error(*end.error, {});
    // Tested apart from the error, because commit_unfinished can come with it: the caller then
    // learns of the special re-installation after the error box.
    if (end.special) {
        outcome.special_reinstallation = true;
        outcome.directory = directory;
    }
}
}  // namespace apup
