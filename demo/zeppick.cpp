// zeppick: the pick list over the lines of a text file, and a small entry
// form to edit the picked line, for trying the list and form keys in a
// terminal. The end-to-end tests of the list and the field editor run it.
//
//   zeppick FILE [HELPFILE]
//     FILE      lines to pick from (type-ahead expects them sorted by their
//               first letter)
//     HELPFILE  shown on F1 in the list and in the form's fields
//
// In the list: Enter edits the highlighted line, Ins and Del mark it, Esc
// ends. In the form: Tab, Enter, Up and Down move between the fields, Left
// and Right turn the case choice, F10 keeps the changes, Esc drops them.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/dos/dos_file.h"
#include "host/dos/file_handle.h"
#include "sys/startup.h"
#include "ui/form.h"
#include "ui/help.h"
#include "ui/pick_list.h"
#include "ui/screen.h"

namespace {

constexpr std::size_t line_capacity = 76;
constexpr std::uint16_t form_column = 12;

std::vector<std::string> lines;
std::vector<const char*> items;
std::vector<std::uint8_t> marks;
std::vector<std::uint8_t> work_area(ui::message_work_area_size);
ui::help_reference help;

int usage() {
    std::fputs("usage: zeppick FILE [HELPFILE]\n", stderr);
    return 2;
}

// The file's lines, CR LF or LF ended, cut to what a field holds.
host::dos_error read_lines(const char* path) {
    int handle = -1;
    if (const host::dos_error error = host::open_file(path, host::open_access::read, handle);
        error != host::dos_ok)
        return error;
    std::string data;
    {
        const host::file_handle file(handle);  // read only: closing it cannot lose anything
        std::array<std::byte, 4096> chunk;
        for (std::size_t count = 0;;) {
            if (const host::dos_error error = host::read_file(file.get(), chunk, count);
                error != host::dos_ok)
                return error;
            if (count == 0) break;
            data.append(reinterpret_cast<const char*>(chunk.data()), count);
        }
    }
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t end = data.find('\n', start);
        if (end == std::string::npos) end = data.size();
        std::string line = data.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > line_capacity) line.resize(line_capacity);
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return host::dos_ok;
}

// Items are handed to the list only when it draws or searches them.
void load_lines(ui::list_pane& pane, int first, int last) {
    for (int i = first; i <= last && i < pane.count(); ++i) {
        if (pane.items[i]) continue;
        pane.items[i] = lines[static_cast<std::size_t>(i)].c_str();
    }
}

void draw_background(ui::screen& screen, const char* title, const char* legend) {
    ui::list_pane pane;
    ui::list_window window;
    window.title_1 = title;
    window.legend = legend;
    window.first_pane = &pane;
    ui::draw_list(screen, window);
}

void write_label(ui::screen& screen, int row, const char* text) {
    const std::uint8_t saved = screen.current_attribute;
    screen.current_attribute = 0x1F;
    ui::set_cursor(row, form_column);
    screen.put_string(text);
    screen.current_attribute = saved;
}

// The entry form for one line: its text and what to do with the case.
void edit_line(ui::screen& screen, std::size_t index) {
    draw_background(screen, "Edit the Highlighted Line",
                    "[Tab]=Next Field  [F10]=Keep  [Esc]=Cancel");
    write_label(screen, 8, "Text of the line:");
    write_label(screen, 12, "Letters:");

    std::array<char, line_capacity + 1> text{};
    std::strncpy(text.data(), lines[index].c_str(), line_capacity);
    std::array<std::array<char, 12>, 3> choice_texts = {
        {{"As typed"}, {"Upper case"}, {"Lower case"}}};
    // The line's field, then the three alternatives of the letters' choice;
    // the places show the line and the first alternative.
    ui::form form{.fields = std::vector<ui::form_field>(4), .places = {0, 1}};
    ui::form_field& line = form.fields[0];
    line.row = 10;
    line.column = form_column + 1;
    line.width = 40;
    line.capacity = line_capacity;
    line.text = text;
    line.allowed =
        " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
        "abcdefghijklmnopqrstuvwxyz{|}~";
    line.help_file = help.file;
    for (std::size_t i = 0; i < choice_texts.size(); ++i) {
        ui::form_field& c = form.fields[i + 1];
        c.row = 14;
        c.column = form_column + 1;
        c.width = c.capacity = 10;
        c.text = choice_texts[i];
        c.help_file = help.file;
        c.alt_next = 1 + (i + 1) % 3;
        c.alt_previous = 1 + (i + 2) % 3;
    }

    int current = 1;
    const ui::key pressed =
        ui::run_form(screen, form, current, {ui::key::esc, ui::key::f10},
                     {'[', ']', '\x11', '\x10'}, {'$', "No Help Available", work_area});
    if (pressed != ui::key::f10) return;
    std::string changed = text.data();
    const std::size_t choice = form.places[1];
    if (choice == 2) {
        std::transform(changed.begin(), changed.end(), changed.begin(), [](char ch) {
            return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch;
        });
    } else if (choice == 3) {
        std::transform(changed.begin(), changed.end(), changed.begin(), [](char ch) {
            return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch;
        });
    }
    lines[index] = changed;
    items[index] = lines[index].c_str();
}

int pick(int argc, char** argv, char**) {
    ui::screen screen;
    screen.start();
    if (argc < 2 || argc > 3) return usage();
    if (const host::dos_error error = read_lines(argv[1]); error != host::dos_ok) {
        std::fprintf(stderr, "zeppick: cannot read %s (DOS error %d)\n", argv[1],
                     static_cast<int>(error));
        return 1;
    }
    help.file = argc == 3 ? argv[2] : nullptr;
    help.work_area = work_area;
    items.assign(lines.size(), nullptr);
    marks.assign(lines.size(), 0);
    if (!ui::in_monochrome_mode()) screen.current_attribute = 0x17;
    screen.clear_screen();

    const std::string title = std::string("Lines of ") + argv[1];
    ui::list_pane pane;
    pane.items = items;
    pane.marks = marks;
    pane.title = "\xC4\xC4\xC4\xC4Line";
    ui::set_standard_legends(pane);
    pane.exit_keys = {ui::key::esc, ui::key::enter};
    ui::list_window window;
    window.title_1 = title.c_str();
    window.legend = "[F1]=Help  [Enter]=Edit  [Ins]/[Del]=Mark  [Esc]=Exit";
    window.help = help.file ? &help : nullptr;
    window.first_pane = &pane;
    for (;;) {
        window.active_pane = 1;
        ui::pick_list(screen, window, load_lines);  // marks are shown, not acted on
        if (pane.exit_key != ui::key::enter || pane.count() == 0) break;
        edit_line(screen, static_cast<std::size_t>(pane.highlighted));
    }
    screen.current_attribute = 0x07;
    screen.clear_screen();
    ui::set_cursor(1, 1);
    return 0;
}

}  // namespace

int main(int argc, char** argv, char** envp) {
    ui::register_screen_steps();
    sys::run_program({.application_title = "ZEPPICK: Pick List and Form Demo"}, pick, argc, argv,
                     envp);
}
