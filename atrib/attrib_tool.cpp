#include "atrib/attrib_tool.h"

#include <algorithm>
#include <array>

#include "host/dos/dos_file.h"
#include "host/proc/console.h"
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
    std::size_t letter_at;  // in `letters`
    std::size_t column;
};
constexpr std::string_view letters = "RHSAVDC";
constexpr std::array<attribute_column, 7> columns{{
    {host::attr_read_only, 0, 40},
    {host::attr_hidden, 1, 42},
    {host::attr_system, 2, 44},
    {host::attr_archive, 3, 46},
    {host::attr_volume, 4, 48},
    {host::attr_directory, 5, 50},
    {host::attr_shareable, 6, 52},
}};
static_assert(letters.size() == columns.size());

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of the printable UTF-8 character `text` starts with, 0 for a
// control character (C0, DEL, C1) or a byte that starts no valid character.
std::size_t printable_length(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead >= 0x20 && lead < 0x7F) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        if (lead == 0xC2) low = 0xA0;  // U+0080 to U+009F are controls
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    }
    if (length == 0 || text.size() < length) return 0;
    const auto second = static_cast<unsigned char>(text[1]);
    if (second < low || second > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!is_continuation(static_cast<unsigned char>(text[i]))) return 0;
    return length;
}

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

constexpr std::uint8_t settable_bits = host::attr_read_only | host::attr_hidden |
                                       host::attr_system | host::attr_archive |
                                       host::attr_shareable;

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
    } while (host::find_next(area) == host::dos_ok);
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
        const std::uint8_t attributes = apply_attribute_changes(area.attribute, changes);
        // The entry found is changed, not the path: a host name may hold
        // what a DOS path would read as a drive or a folder.
        std::uint8_t stored = area.attribute;
        const host::dos_error rc = host::set_found_attributes(area, attributes, stored);
        // The line shows what the entry holds now, read back: a volume
        // without extended attributes keeps only read only, and an
        // attribute it could not keep is an error, not a success.
        const bool kept = ((stored ^ attributes) & settable_bits) == 0;
        if (rc == host::dos_ok || stored != area.attribute) print_line(listing_line(path, stored));
        if (rc != host::dos_ok || !kept) {
            print_line("error in setting the attribute !!");
            return 1;
        }
    } while (host::find_next(area) == host::dos_ok);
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

std::vector<std::string_view> visible_cells(std::string_view name) {
    std::vector<std::string_view> cells;
    cells.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = printable_length(name.substr(i));
        cells.push_back(length ? name.substr(i, length) : std::string_view("?"));
        i += length ? length : 1;
    }
    return cells;
}

std::string listing_line(std::string_view name, std::uint8_t attributes) {
    // Most names are printable ASCII: one byte a column.
    if (std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
        std::string line(std::max(listing_width, name.size()), ' ');
        line.replace(0, name.size(), name);
        for (const auto& column : columns)
            if (attributes & column.bit) line[column.column] = letters[column.letter_at];
        return line;
    }
    std::vector<std::string_view> cells = visible_cells(name);
    cells.resize(std::max(listing_width, cells.size()), " ");
    for (const auto& column : columns) {
        if (attributes & column.bit) cells[column.column] = letters.substr(column.letter_at, 1);
    }
    std::string line;
    line.reserve(cells.size() + name.size());
    for (std::string_view cell : cells) line += cell;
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
    // A slash separates as a backslash does.
    if (!specification.empty() && (specification.back() == ':' || specification.back() == '\\' ||
                                   specification.back() == '/'))
        specification += "*.*";
    if (specification.size() > max_specification) {
        print_line("file specification too long !!");
        return 1;
    }
    host::find_area area;
    // The listing shows names and attributes only: no size, no date.
    if (host::find_first(specification, search_attributes, area,
                         host::find_fields::names_and_attributes) != host::dos_ok) {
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
