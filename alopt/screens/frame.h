#pragma once
// The screen frame every step of zepalopt draws, the status line, and the
// message boxes the program shows and takes down.

#include <string>
#include <string_view>

#include "ui/form_field.h"
#include "ui/key.h"
#include "ui/screen.h"

namespace alopt {

// What a numeric field accepts: the ten digits and the blank.
inline constexpr char digits[] = "0123456789 ";
// The markers of entry fields: "[", "]", and the arrows of hidden text.
inline constexpr ui::field_markers entry_markers{'[', ']', '\x11', '\x10'};
// The help of the assignment list and of its station field: one file, as DOS
// names ignore case.
inline constexpr char assignment_help[] = "ZEPALO4.HLP";
// The keys ending every entry form.
inline constexpr ui::key_set entry_exit_keys{ui::key::esc, ui::key::f10};

struct session;

// The help escape, missing-help text and work area of every form.
[[nodiscard]] ui::form_options form_options(session& run);

// Clears the screen and draws the frame with `screen_title` under the class
// title, in white on blue; leaves light grey on blue.
void open_screen(const session& run, const char* screen_title);
// The menu's frame: yellow on blue, "Automatic Login Options".
void draw_menu_frame(const session& run);

// Row 24 from column 2: the text centred in 78 columns, or blanks; the
// cursor goes back where it was.
void show_status(ui::screen& screen, std::string_view text);

enum class box_kind : char { notice = 'N', error = 'E' };

// Shows a box in the program's work area; `markup` says whether the text
// carries "$" markup or is plain.
void show_box(session& run, std::string_view text, box_kind kind, bool markup = true);
// Reads keys until Esc; every other key is ignored.
void wait_for_esc(ui::screen& screen);
// Shows a box, waits for Esc and takes it down.
void tell(session& run, std::string_view text, box_kind kind);

// The help file of a name: in the current directory when it is there, else
// in the installed help folder, else the name itself (the library then shows
// "No Help Available").
// Names are looked up once per run by find_help_files.
void find_help_files(session& run);
const char* help_file(const session& run, const char* name);

}  // namespace alopt
