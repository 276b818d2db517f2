#pragma once
// One run of zepalopt: the screen, names from the command line and the environment, N,
// the class title and paths, the texts the forms keep between rounds, the
// assignment list's place, the help files found and the one work area of
// every message box. zepalopt_main owns it; every screen takes it.

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "ui/help.h"
#include "ui/message.h"
#include "ui/pick_list.h"
#include "ui/screen.h"

namespace alopt {

struct session {
    explicit session(ui::screen& on) : screen(on) {}

    ui::screen& screen;
    std::string request_file_path;
    std::string class_group;  // D: the folder under \CLASSES\ holding the class
    std::string class_name;   // C
    std::string teacher_id;   // ID
    bool teacher_id_set = false;

    int station_count = 50;                     // N
    std::string station_count_text;             // N in decimal
    std::array<char, 4> station_count_field{};  // N with leading zeros, as the range form shows it

    std::array<char, 40> class_title{};
    std::string title_path;
    std::string roster_path;

    std::array<char, 3> duration_text{'1', '5', '\0'};
    std::array<char, 4> first_station_text{'0', '0', '1', '\0'};
    int current_option = 1;  // the menu bar stays on the option last used

    // The assignment list keeps the teacher's place from one round to the next.
    ui::list_pane roster_pane;
    ui::list_window assign_window;
    ui::help_reference list_help;

    std::map<std::string, std::string> help_paths;  // name -> where it was found

    std::array<std::uint8_t, ui::message_work_area_size> work_area_bytes{};
    ui::message_work_area work_area() { return work_area_bytes; }
};

// Starts a run: takes the names from the command line and the environment
// list ("NAME=value" strings, null-terminated list) and reads N.
void start_session(session& run, int argc, char** argv, char** envp);

}  // namespace alopt
