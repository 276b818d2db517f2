/*
 * Keeps the texts as character array constants under fixed names. Several messages are split into
 * pieces around a number, path or name, and the blanks and punctuation at each cut belong to the
 * text, so trimming them runs the words into the value. Limits such as 8, 45 and 5000 are written
 * out in the sentences and do not follow the code that checks them, so a changed limit has to be
 * changed here too.
 */
#pragma once
// Every text zepalopt shows, in one place, so that the screens and the tests
// use the same names. Texts with "$" carry the message markup.

namespace alopt::text {

inline constexpr char application_title[] = "ZEPALOPT: Automatic Login Options";

// Frame and menu.
inline constexpr char options_title[] = "Automatic Login Options";
inline constexpr char short_legend[] = "[F1]=Help  [F10]=Continue  [Esc]=Exit";
// run_options_menu copies exactly menu_width = 26 characters from each menu label: here the \xFA
// byte, 17 characters and 8 blanks. Without the padding the copy would read past the end of the
// array, so a new wording has to fill the same width.
inline constexpr char menu_set_duration[] =
    "\xFA"
    "Set Time Duration        ";
// The byte has a literal of its own because a hex escape takes in every hex digit after it:
// written together with "Assign", \xFA would swallow the A.
inline constexpr char menu_assign[] =
    "\xFA"
    "Assign Workstations      ";
inline constexpr char menu_login[] =
    "\xFA"
    "Login Class Automatically";
inline constexpr char menu_stop[] =
    "\xFA"
    "Stop Automatic Login     ";
inline constexpr char no_help[] = "No Help Available";
inline constexpr char internal_error[] = "ZEPALOPT: Internal error";
inline constexpr char please_wait[] = "Please Wait ...";
inline constexpr char no_class_title[] = "No Class Title Available";
inline constexpr char class_name_too_long[] =
    "The class name (C) is longer than 8 characters.  Nothing can be read or written for it.";
inline constexpr char roster_path_too_long[] =
    "The path of the class roster is longer than 45 characters.";

// Time duration.
inline constexpr char duration_title[] = "Set Time Duration for Automatic Login";
inline constexpr char duration_prompt[] =
    "Enter new time for automatic login duration:      minutes";
inline constexpr char new_default_time[] = "New Default time is ";
inline constexpr char esc_continue[] = "$b[Esc]=Continue$b";

// Assignment.
inline constexpr char assign_title[] = "Assign Workstations";
// Six blanks pad this prompt to 36 characters, the length of how_many_prompt, so what follows the
// two texts lines up when both start in the same column.
inline constexpr char first_prompt[] = "What is the first workstation?      ";
inline constexpr char how_many_prompt[] = "How many workstations will you use? ";
inline constexpr char assign_legend[] =
    "[F1]=Help  [F2]=Sort WS  [F3]=Sort LN  [F4]=Edit  [F10]=Continue  [Esc]=Exit";
inline constexpr char roster_pane_title[] =
    "\xC4\xC4\xC4\xC4Student\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4Station number";
inline constexpr char range_numbered[] = "Workstation IDs are numbered 1 thru ";
// Begins with the full stop of range_numbered's sentence: with 50 between them the two read
// "numbered 1 thru 50.  Up to ".
inline constexpr char range_up_to[] = ".  Up to ";
inline constexpr char range_allowed[] = " workstations are allowed on the Network.$b[Esc] = Exit$b";
inline constexpr char invalid_station[] = "Invalid station number.  Valid numbers are 1 thru ";
inline constexpr char invalid_station_end[] = ".$b[Esc] = Exit$b";
inline constexpr char both_sessions[] = "Station number exists for both sessions.$b[Esc] = Exit$b";
inline constexpr char assigning[] = "Assigning Workstations, Please Wait ...";
inline constexpr char unable_to_open[] = "Unable to open ";
inline constexpr char unable_to_write[] = "Unable to write ";
inline constexpr char roster_kept[] = ".  The roster is unchanged.";
inline constexpr char roster_too_long[] =
    "The roster holds more than 5000 students, more than can be assigned here: ";

// No students.
inline constexpr char no_students[] = "There are no students in ";
inline constexpr char no_students_end[] =
    ".  Automatic Login Options cannot be used until students are added to the class.";
inline constexpr char esc_exit[] = "$b[Esc]=Exit$b";

// Login and stop.
inline constexpr char cant_open[] = "Can't open ";
inline constexpr char cant_read[] = "Can't read to ";
inline constexpr char cant_write[] = "Can't write to ";
inline constexpr char teacher_id_null[] = "Teacher Id is NULL";
inline constexpr char login_requested[] = "Class Login Requested.";
inline constexpr char login_cancelled[] = "Automatic Login is cancelled.";
inline constexpr char request_file_busy[] = "The request file ";
inline constexpr char request_file_busy_end[] =
    " is in use by another teacher.  Nothing was written; please try again.";
inline constexpr char stations_skipped[] = "$n$nNot requested, station outside 1 thru ";
inline constexpr char stations_skipped_colon[] = ": ";
inline constexpr char teacher_id_too_long[] =
    "The teacher identifier (ID) is longer than 10 characters.  Nothing was written.";
// States the same limit of 8 as class_name_too_long, so the two have to change together.
inline constexpr char class_name_refused[] =
    "The class name (C) is longer than 8 characters.  Nothing was written.";

}  // namespace alopt::text
