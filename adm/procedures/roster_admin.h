#pragma once
// A class's title and roster files made from a list of students and written
// back out as one: UTF-8 comma-separated values outside, code page 437 and
// 70-byte records on the server.
//
// The list: one student a line, "name,login[,station]"; the name last name
// first ("GARCIA, LUCAS", quoted for its comma); an optional first line
// "name,login,station" is a heading. A station left empty keeps the one the
// student (matched by login name) holds in the old roster.

#include <string>
#include <string_view>

#include "adm/procedures/adm_result.h"

namespace adm {

struct import_report {
    int students = 0;
    int kept_stations = 0;  // stations carried over from the old roster
    std::string roster_path;
};

// Refuses, writing nothing, a list with a line that does not fit a record
// (naming the line), twice the same login name, a station outside 1 to 2N,
// a class or folder name that does not fit. `title` empty keeps an existing
// title file (a new class is titled by its name). The class folders are made
// in the teachers' group of the classes folder.
adm_result import_roster(std::string_view d, std::string_view c, std::string_view csv,
                         std::string_view title, import_report& report);

// The roster as such a list, with its heading, each student's station.
adm_result export_roster(std::string_view d, std::string_view c, std::string& csv);

}  // namespace adm
