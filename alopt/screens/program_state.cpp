#include "alopt/screens/program_state.h"

#include <cstdio>

#include "alopt/data/autolog_files.h"

namespace alopt {

program_state program;

namespace {

// The value of NAME in the environment list; false when it is not set.
bool environment_value(char** envp, std::string_view name, std::string& value) {
    for (char** entry = envp; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        if (text.size() > name.size() && text.compare(0, name.size(), name) == 0 &&
            text[name.size()] == '=') {
            value = text.substr(name.size() + 1);
            return true;
        }
    }
    value.clear();
    return false;
}

}  // namespace

void start_program_state(int argc, char** argv, char** envp) {
    program = program_state{};
    program.request_file_path = request_file_path(argc > 1 && argv[1] ? argv[1] : "");
    // An unset D or C counts as an empty text; only ID's absence is told.
    static_cast<void>(environment_value(envp, "D", program.d));
    static_cast<void>(environment_value(envp, "C", program.c));
    program.id_set = environment_value(envp, "ID", program.id);
    program.station_count = read_station_count();
    program.station_count_text = std::to_string(program.station_count);
    std::snprintf(program.station_count_field.data(), program.station_count_field.size(), "%03d",
                  program.station_count);
}

}  // namespace alopt
