// zepcheck: reads a network's data files with the programs' own readers and
// prints what they found, one item a line, for demo/check-network.sh to
// compare with the files. Ends with exit code 1 when a reader fails or cuts
// a field.
//
//   zepcheck catalogue PATH   ID|title|drive|directory per entry
//   zepcheck filter PATH      the filter names of an item file
//   zepcheck extras PATH      NAME=count per entry of an extras file
//   zepcheck class D C        N, the class title, then the station value of
//                             each roster record

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "apup/data/catalogue.h"
#include "apup/data/extras.h"
#include "apup/data/item_filter.h"
#include "sys/autolog_files.h"
#include "sys/startup.h"

namespace {

constexpr int reader_failed = 1;
constexpr int usage_error = 2;

int failed(const char* what, std::string_view path, int result) {
    std::fprintf(stderr, "zepcheck: %s %.*s: result %d\n", what, static_cast<int>(path.size()),
                 path.data(), result);
    return reader_failed;
}

int check_catalogue(std::string_view path) {
    apup::catalogue entries;
    const int result = apup::read_catalogue(path, apup::catalogue_capacity, entries);
    int status = result == 0 ? 0 : failed("catalogue", path, result);
    for (const apup::catalogue_entry& entry : entries) {
        std::string title, drive, directory;
        const int cut = apup::entry_title(entry.description, title) |
                        apup::entry_drive(entry.description, drive) |
                        apup::entry_directory(entry.description, directory);
        if (cut != 0) status = failed("a field cut in entry", entry.id, cut);
        std::printf("%s|%s|%s|%s\n", entry.id.c_str(), title.c_str(), drive.c_str(),
                    directory.c_str());
    }
    return status;
}

int check_filter(std::string_view path) {
    apup::filter_list names;
    const int result = apup::read_filter(path, names);
    for (const std::string& name : names) std::printf("%s\n", name.c_str());
    return result == 0 ? 0 : failed("item file", path, result);
}

int check_extras(std::string_view path) {
    apup::extras_table table;
    const int result = apup::read_extras(path, table);
    for (const apup::extras_entry& entry : table)
        std::printf("%s=%d\n", entry.file_name.c_str(), entry.use_count);
    return result == 0 ? 0 : failed("extras file", path, result);
}

int check_class(std::string_view d, std::string_view c) {
    std::printf("%d\n", sys::read_station_count());
    std::string title_path;
    std::string roster_path;
    int result = sys::class_file_paths(d, c, title_path, roster_path);
    if (result != 0) return failed("class", c, result);
    char title[sys::class_title_maximum + 1];
    result = sys::read_title_file(title_path, title);
    if (result != 0) return failed("title file", title_path, result);
    std::printf("%s\n", title);
    sys::roster_reader roster;
    result = roster.open(roster_path);
    if (result != 0) return failed("roster", roster_path, result);
    char record[sys::roster_record_size];
    for (std::uint32_t i = 0; i < roster.record_count() && result == 0; ++i) {
        result = roster.read(sys::roster_record(record));
        if (result == 0) std::printf("%d\n", sys::roster_station(sys::const_roster_record(record)));
    }
    return result == 0 ? 0 : failed("roster", roster_path, result);
}

int zepcheck(int argc, char** argv, char**) {
    const std::string_view what = argc > 1 ? argv[1] : "";
    if (argc == 3 && what == "catalogue") return check_catalogue(argv[2]);
    if (argc == 3 && what == "filter") return check_filter(argv[2]);
    if (argc == 3 && what == "extras") return check_extras(argv[2]);
    if (argc == 4 && what == "class") return check_class(argv[2], argv[3]);
    std::fputs("usage: zepcheck catalogue|filter|extras PATH, or zepcheck class D C\n", stderr);
    return usage_error;
}

}  // namespace

int main(int argc, char** argv, char** envp) {
    sys::run_program(sys::program_info{"ZEPCHECK"}, zepcheck, argc, argv, envp);
}
