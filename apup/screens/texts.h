#pragma once
// Every text the update utility shows, in the message markup where a box
// shows it ("$b" frames a legend line, "$n" breaks a line). Tests compare
// the screens against these same names.

namespace apup::text {

inline constexpr const char* program_title = "Install Program Updates Utility";
inline constexpr const char* adding_title = "Update a Program's Files Utility";

// Prompt legends and boxes.
inline constexpr const char* please_wait = "Please Wait ...";
inline constexpr const char* error_legend = " $b [Esc]=Continue $b";
inline constexpr const char* continue_legend = "$b[Esc]=Exit  [F10]=Continue$b";
inline constexpr const char* yes_no_legend = "$b[Y]=Yes  [N]=No$b";

// Start-up and main flow.
inline constexpr const char* second_copy = "Multiple users cannot run this program simultaneously ";
inline constexpr const char* item_file_unusable = "Cannot process ZEPITEMS.ITM";
// The fatal message when the one-copy semaphore cannot be opened: the
// semaphore's folder (and file) and the reason come between the two.
inline constexpr const char* single_copy_unusable = "The semaphore ZEPAPPL cannot be opened: ";
inline constexpr const char* needed_by = "\nIt is needed by ";
inline constexpr const char* no_memory = "Not enough memory to run program";
inline constexpr const char* special_reinstallation =
    "This program requires special re-installation. $n$n Must stop Install Program Updates and "
    "perform special re-installation.";

// The program-type menu and the program list.
inline constexpr const char* menu_title = "Identify Program Type";
inline constexpr const char* menu_legend = "[F1]=Help  [F10]=Select Choice  [Esc]=Exit";
inline constexpr const char* courseware = "Programs (Courseware)";
inline constexpr const char* office = "Office Applications  ";
inline constexpr const char* list_title = "Programs Installed by Program ID";
inline constexpr const char* legend_help = "[F1]=Help  ";
inline constexpr const char* legend_update = "[F10]=Update Highlighted Program  ";
inline constexpr const char* legend_exit = "[Esc]=Exit";
inline constexpr const char* no_help = "No Help Available";

// The update procedure.
inline constexpr const char* removing_pane = "Removing \"current\" program files for: ";
inline constexpr const char* adding_pane = "Adding \"new\" program files for: ";
inline constexpr const char* insert_current = "Prepare to insert \"current\" program diskettes";
inline constexpr const char* insert_new = "Prepare to insert \"new\" program diskettes";
inline constexpr const char* insert_first = "Insert first program diskette";
inline constexpr const char* insert_next = "Insert diskette # ";
inline constexpr const char* in_drive = " in drive ";
inline constexpr const char* more_diskettes = "More program diskettes ?";
inline constexpr const char* extras_unreadable = "Error reading EXTRAS.ZEP for this program";
inline constexpr const char* no_program_directory =
    "The catalogue entry of this program names no directory below a volume's root: nothing is "
    "changed";
inline constexpr const char* removal_failed = "Error removing original program files";
inline constexpr const char* extras_not_written =
    "Error updating the EXTRAS.ZEP file for this program";
inline constexpr const char* file_not_copied = "Error copying program file: ";
inline constexpr const char* extras_table_full =
    "EXTRAS.ZEP cannot count one more file already on the server: ";
inline constexpr const char* name_refused = "Not a DOS file name, refused: ";
inline constexpr const char* links_skipped = "Links leading out of the diskette, skipped: ";
inline constexpr const char* adding_failed = "Error copying new program files to the server";
// After a failure that left the server as it was before the update.
inline constexpr const char* nothing_changed = " $n$n Nothing was changed on the server.";
inline constexpr const char* commit_unfinished =
    "The new program files could not all be put in place. $n$n The update will be finished "
    "when Install Program Updates starts again.";

// The notice at start-up about updates an earlier run left unfinished.
inline constexpr const char* recovery_title = "An earlier update was interrupted: $n";
inline constexpr const char* recovery_finished = "$n finished the update of ";
inline constexpr const char* recovery_undone = "$n undid the update of ";
inline constexpr const char* recovery_undone_end = " (nothing of it was changed)";

// Drive and path entry.
inline constexpr const char* drive_status = "[F1]=Help  [F10]=Continue  [Esc]=Exit";
inline constexpr const char* drive_label = "Input from drive..";
inline constexpr const char* invalid_drive = "Invalid drive letter entered.";
inline constexpr const char* improper_path =
    "Improper drive:path syntax or invalid pathname entered.";

}  // namespace apup::text
