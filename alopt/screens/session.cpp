#include "alopt/screens/session.h"

#include <cstdio>

#include "sys/autolog_files.h"

namespace alopt {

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

void start_session(session& run, int argc, char** argv, char** envp) {
    run.request_file_path = sys::request_file_path(argc > 1 && argv[1] ? argv[1] : "");
    // An unset D or C counts as an empty text; only ID's absence is told.
    static_cast<void>(environment_value(envp, "D", run.class_group));
    static_cast<void>(environment_value(envp, "C", run.class_name));
    run.teacher_id_set = environment_value(envp, "ID", run.teacher_id);
    run.station_count = sys::read_station_count();
    run.station_count_text = std::to_string(run.station_count);
    std::snprintf(run.station_count_field.data(), run.station_count_field.size(), "%03d",
                  run.station_count);
}

}  // namespace alopt
