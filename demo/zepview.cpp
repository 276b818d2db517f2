// zepview: shows a file written in the ZEPMSG markup (a help file, say) as a
// message box, the way the programs show it, and waits for Esc. For authors
// of help files; with -k it also shows the key code of every other key.
//
//   zepview [-t KIND] [-p] [-k] FILE
//     -t KIND  kind letter: H help (default), N notice, W warning, E error
//     -p       plain text: no markup
//     -k       show the code of each key pressed on the bottom line

#include <cstdio>
#include <cstring>
#include <vector>

#include "sys/startup.h"
#include "ui/help.h"
#include "ui/message.h"
#include "ui/screen.h"

namespace {

constexpr std::uint8_t background_colour = 0x17;

int usage() {
    std::fputs("usage: zepview [-t KIND] [-p] [-k] FILE\n", stderr);
    return 2;
}

void show_key_code(ui::screen& screen, ui::key pressed) {
    char text[32];
    std::snprintf(text, sizeof text, "Key code: %04Xh ", ui::code_of(pressed));
    ui::set_cursor(25, 1);
    screen.put_string(text);
}

int view(int argc, char** argv, char**) {
    ui::screen screen;
    screen.start();
    char kind = 'H';
    char escape = '$';
    bool key_codes = false;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-t") == 0 && i + 1 < argc && argv[i + 1][0] != '\0') {
            kind = argv[++i][0];
        } else if (std::strcmp(argv[i], "-p") == 0) {
            escape = ' ';
        } else if (std::strcmp(argv[i], "-k") == 0) {
            key_codes = true;
        } else if (argv[i][0] != '-' && !file) {
            file = argv[i];
        } else {
            return usage();
        }
    }
    if (!file) return usage();
    std::vector<char> text(ui::help_buffer_size);
    const std::size_t length = ui::read_help_file(file, text);

    std::vector<std::uint8_t> work_area(ui::message_work_area_size);
    if (!ui::in_monochrome_mode()) screen.current_attribute = background_colour;
    screen.clear_screen();
    ui::hide_cursor();
    if (length == 0) {
        const char missing[] = "No Help Available $b[Esc]=Exit$b";
        ui::show_message(screen, {.text = missing, .escape = '$', .kind = 'E'}, work_area);
    } else {
        ui::show_message(screen, {.text = {text.data(), length}, .escape = escape, .kind = kind},
                         work_area);
    }
    for (ui::key pressed; (pressed = screen.get_key()) != ui::key::esc;) {
        if (key_codes) {
            show_key_code(screen, pressed);
        } else {
            ui::error_beep(screen);
        }
    }
    ui::remove_message(screen);
    ui::show_cursor();
    return 0;
}

}  // namespace

int main(int argc, char** argv, char** envp) {
    ui::register_screen_steps();
    sys::run_program({.application_title = "ZEPVIEW: Message Box Viewer"}, view, argc, argv, envp);
}
