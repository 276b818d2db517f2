#pragma once
// Comma-separated values as spreadsheets write them: fields in double quotes
// may hold commas, line ends and doubled quotes; lines end with LF or CR LF.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace adm {

struct csv_row {
    int line = 0;  // where the row begins, counted from 1
    std::vector<std::string> fields;
};

// The rows of `text`, blank lines skipped; nullopt with `bad_line` set for a
// quote left open or text after a closing quote.
std::optional<std::vector<csv_row>> parse_csv(std::string_view text, int& bad_line);

// One line of fields, each quoted where it must be, ended by LF.
std::string csv_line(const std::vector<std::string>& fields);

}  // namespace adm
