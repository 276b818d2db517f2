#include "alopt/screens/session.h"

#include <cstdio>
#include <optional>

#include "sys/autolog_files.h"

namespace alopt {

namespace {

// The value of NAME in the environment list; none when it is not set.
std::optional<std::string> environment_value(char** envp, std::string_view name) {
    for (char** entry = envp; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        if (text.size() > name.size() && text.compare(0, name.size(), name) == 0 &&
            text[name.size()] == '=') {
            return std::string(text.substr(name.size() + 1));
        }
    }
    return std::nullopt;
}

}  // namespace

void start_session(session& run, int argc, char** argv, char** envp) {
    run.request_file_path = sys::request_file_path(argc > 1 && argv[1] ? argv[1] : "");
    // An unset D or C counts as an empty text; only ID's absence is told.
    run.class_group = environment_value(envp, "D").value_or("");
    run.class_name = environment_value(envp, "C").value_or("");
    const std::optional<std::string> teacher_id = environment_value(envp, "ID");
    run.teacher_id_set = teacher_id.has_value();
    run.teacher_id = teacher_id.value_or("");
    run.station_count = sys::read_station_count();
    run.station_count_text = std::to_string(run.station_count);
    std::snprintf(run.station_count_field.data(), run.station_count_field.size(), "%03d",
                  run.station_count);
}

}  // namespace alopt
