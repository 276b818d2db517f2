/*
 * Draws the common frame, status line and message boxes for the screens, and finds their help
 * files. Both frame functions clear the screen, set the colour and then let one helper draw an
 * empty list window. find_help_files has to run before help_file can give a found path, since the
 * paths are kept in the session's help_paths. tell joins the three steps of a box, while show_box
 * alone leaves the box up for its caller to take down.
 */
#include "alopt/screens/frame.h"

#include <algorithm>
#include <string>
#include <vector>

#include "alopt/screens/session.h"
#include "alopt/screens/texts.h"
#include "ui/help.h"
#include "ui/help_files.h"
#include "ui/message.h"
#include "ui/pick_list.h"
#include "ui/screen.h"
#include "ui/window.h"

// The folder the help files are installed in (a host path).
#ifndef ZEP_HELP_INSTALL_DIR
#define ZEP_HELP_INSTALL_DIR ""
#endif

namespace alopt {

namespace {

constexpr int status_row = 24;
constexpr int status_column = 2;
constexpr int status_width = 78;

// A name missing from this table is not looked for, and help_file then hands back the bare name.
constexpr const char* help_names[] = {"ZEPALOP0.HLP", "ZEPALO1.HLP",   "ZEPALO2.HLP",
                                      "ZEPALO3.HLP",  assignment_help, "ZEPALOP4.HLP",
                                      "ZEPALOP5.HLP", "zepalop1.hlp"};

// The frame is an empty list window drawn without reading a key.
void draw_frame(const session& run, const char* screen_title) {
    ui::list_pane frame_pane;
    ui::list_window options_window;
    options_window.title_1 = run.class_title.data();
    options_window.title_2 = screen_title;
    options_window.legend = text::short_legend;
    options_window.first_pane = &frame_pane;
    ui::draw_list(run.screen, options_window);  // nothing is placed on the frame
}

}  // namespace

void find_help_files(session& run) {
    run.help_paths.clear();
    const std::vector<std::string> folders = ui::installed_help_folders(ZEP_HELP_INSTALL_DIR);
    for (const char* name : help_names)
        run.help_paths[name] = ui::find_help_file(name, name, folders);
}

const char* help_file(const session& run, const char* name) {
    // A found path points into help_paths, so it holds only until find_help_files clears the map
    // again.
    const auto it = run.help_paths.find(name);
    return it == run.help_paths.end() ? name : it->second.c_str();
}

void open_screen(const session& run, const char* screen_title) {
    run.screen.clear_screen();
    run.screen.set_text_colour(ui::colour::white, ui::colour::blue);
    draw_frame(run, screen_title);
    run.screen.set_text_colour(ui::colour::light_grey, ui::colour::blue);
}

void draw_menu_frame(const session& run) {
    run.screen.clear_screen();
    run.screen.set_text_colour(ui::colour::yellow, ui::colour::blue);
    draw_frame(run, text::options_title);
    run.screen.set_text_colour(ui::colour::light_grey, ui::colour::blue);
}

void show_status(ui::screen& screen, std::string_view text) {
    // The cursor comes as one number, with the row above the low byte and the column in it: 0x0B12
    // is put back as row 11, column 18.
    const int cursor = ui::get_cursor();
    // Cutting to 78 first keeps the padding from going below zero. A text of 20 characters gets
    // (78 - 20) / 2 = 29 blanks on each side, which fills all 78 columns.
    text = text.substr(0, status_width);
    const int pad = std::max(0, (status_width - static_cast<int>(text.size())) / 2);
    std::string line(static_cast<std::size_t>(pad), ' ');
    line.append(text).append(static_cast<std::size_t>(pad), ' ');
    if (text.empty()) line.assign(status_width, ' ');
    ui::set_cursor(status_row, status_column);
    for (const char c : line) screen.put_char(static_cast<unsigned char>(c));
    ui::set_cursor(cursor >> 8, cursor & 0xFF);
}

ui::form_options form_options(session& run) {
    return {'$', text::no_help, run.work_area()};
}

void show_box(session& run, std::string_view text, box_kind kind, bool markup) {
    ui::show_message(run.screen,
                     {.text = text, .escape = markup ? '$' : ' ', .kind = static_cast<char>(kind)},
                     run.work_area());
}

void wait_for_esc(ui::screen& screen) {
    while (screen.get_key() != ui::key::esc) {
    }
}

void tell(session& run, std::string_view text, box_kind kind) {
    show_box(run, text, kind);
    wait_for_esc(run.screen);
    ui::remove_message(run.screen);
}

}  // namespace alopt
