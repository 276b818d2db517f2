#include "atrib/attrib_tool.h"

#include <array>

#include "host/console.h"
#include "host/dos_file.h"
#include "sys/netshell.h"
#include "sys/startup.h"

namespace {

// The tool's fixed buffers: the file specification (with any appended "*.*")
// and each composed path must fit them; longer ones are refused, not cut.
constexpr std::size_t max_specification = 63;
constexpr std::size_t max_path = 65;
constexpr std::size_t listing_width = 78;
// Hidden, system and directory entries are listed as well as normal files.
constexpr std::uint8_t search_attributes = 0x96;

struct attribute_column {
    std::uint8_t bit;
    char letter;
    std::size_t column;
};
constexpr std::array<attribute_column, 7> columns{{
    {host::attr_read_only, 'R', 40},
    {host::attr_hidden, 'H', 42},
    {host::attr_system, 'S', 44},
    {host::attr_archive, 'A', 46},
    {host::attr_volume, 'V', 48},
    {host::attr_directory, 'D', 50},
    {host::attr_shareable, 'C', 52},
}};

std::uint8_t settable_bit(char letter) {
    switch (letter) {
        case 'R':
        case 'r':
            return host::attr_read_only;
        case 'H':
        case 'h':
            return host::attr_hidden;
        case 'S':
        case 's':
            return host::attr_system;
        case 'A':
        case 'a':
            return host::attr_archive;
        case 'C':
        case 'c':
            return host::attr_shareable;
        default:
            return 0;
    }
}

bool is_sign(char c) {
    return c == '+' || c == '-';
}

void print_line(std::string_view text) {
    host::stdout_write(text);
    host::stdout_write("\n");
}

void print_usage() {
    static constexpr std::array<const char*, 21> usage{
        "usage:  zepatrib <filespec> [+ or -][r][h][s][a][c]",
        "        zepatrib <filespec>",
        "",
        "",
        "where:  <filespec> = b:example.doc",
        "",
        "",
        "",
        "        + = set the specified attribute",
        "        - = removes the specified attribute",
        "        r = read only",
        "        h = hidden",
        "        s = system",
        "        a = archive",
        "        c = common",
        "",
        "",
        "",
        "Ex.:    zepatrib example.doc +rhc",
        "        zepatrib *.*         -rc",
        "        zepatrib b:\\mydir\\*.* ",
    };
    for (const char* line : usage) print_line(line);
}

int list_files(host::find_area& area) {
    do {
        sys::termination_check();
        print_line(listing_line(area.name, area.attribute));
    } while (host::find_next(area) == 0);
    return 0;
}

int change_files(host::find_area& area, const std::string& directory,
                 const std::vector<attribute_change>& changes) {
    do {
        sys::termination_check();
        std::string path = directory + area.name;
        if (path.size() > max_path) {
            print_line("path too long !!");
            return 1;
        }
        std::uint8_t attributes = apply_attribute_changes(area.attribute, changes);
        if (sys::set_file_attributes(path.c_str(), attributes) != 0) {
            print_line("error in setting the attribute !!");
            return 1;
        }
        print_line(listing_line(path, attributes));
    } while (host::find_next(area) == 0);
    return 0;
}

void flush_output() {
    host::stdout_flush();
}

}  // namespace

bool parse_attribute_argument(std::string_view argument, std::vector<attribute_change>& changes) {
    changes.clear();
    if (argument.empty() || !is_sign(argument[0])) return false;
    bool set = argument[0] == '+';
    for (std::size_t i = 1; i < argument.size(); ++i) {
        std::uint8_t bit = settable_bit(argument[i]);
        if (bit == 0) return false;
        changes.push_back({bit, set});
        if (i + 1 < argument.size() && is_sign(argument[i + 1])) set = argument[++i] == '+';
    }
    return true;
}

std::uint8_t apply_attribute_changes(std::uint8_t attributes,
                                     const std::vector<attribute_change>& changes) {
    for (const auto& change : changes) {
        if (change.set)
            attributes |= change.bit;
        else
            attributes &= static_cast<std::uint8_t>(~change.bit);
    }
    return attributes;
}

std::string directory_part(std::string_view specification) {
    std::size_t cut = specification.find_last_of("\\/");
    if (cut == std::string_view::npos) cut = specification.find_last_of(':');
    if (cut == std::string_view::npos) return {};
    return std::string(specification.substr(0, cut + 1));
}

std::string listing_line(std::string_view name, std::uint8_t attributes) {
    std::string line(std::max(listing_width, name.size()), ' ');
    line.replace(0, name.size(), name);
    for (const auto& column : columns) {
        if (attributes & column.bit) line[column.column] = column.letter;
    }
    return line;
}

int attrib_main(int argc, char** argv, char**) {
    sys::register_exit_step(flush_output);
    if (argc == 2 && argv[1][0] == '?') {
        print_usage();
        return 0;
    }
    if (argc != 2 && argc != 3) {
        print_line("error in the number of parameters !!");
        return 1;
    }
    std::string specification = argv[1];
    if (!specification.empty() && (specification.back() == ':' || specification.back() == '\\'))
        specification += "*.*";
    if (specification.size() > max_specification) {
        print_line("file specification too long !!");
        return 1;
    }
    host::find_area area;
    if (host::find_first(specification, search_attributes, area) != 0) {
        print_line("file does not exist !!");
        return 1;
    }
    if (argc == 2) return list_files(area);

    std::vector<attribute_change> changes;
    if (!parse_attribute_argument(argv[2], changes)) {
        print_line("incorrect attribute or format !!");
        return 1;
    }
    return change_files(area, directory_part(specification), changes);
}
