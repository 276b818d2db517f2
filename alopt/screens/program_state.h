#pragma once
// The state of one run of zepalopt: names from the command line and the
// environment, N, the class title and paths, the texts the forms keep
// between rounds, and the one work area of every message box.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/message.h"

namespace alopt {

struct program_state {
    std::string request_file_path;
    int station_count = 50;
    std::string station_count_text;
    std::array<char, 4> station_count_field{};  // N with leading zeros
    std::array<char, 40> class_title{};
    std::string title_path;
    std::string roster_path;
    std::string message_text;  // the last failure; empty when none
    std::array<char, 3> duration_text{'1', '5', '\0'};
    std::array<char, 4> first_station_text{'0', '0', '1', '\0'};
    std::string d, c, id;
    bool id_set = false;
    std::array<std::uint8_t, ui::message_work_area_size> work_area_bytes{};

    ui::message_work_area work_area() { return work_area_bytes; }
};

extern program_state program;

// Starts a run: clears the state and takes the names from the command line
// and the environment list ("NAME=value" strings, null-terminated list).
void start_program_state(int argc, char** argv, char** envp);

}  // namespace alopt
