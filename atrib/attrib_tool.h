#pragma once
// The file attribute tool: lists the attributes of the files matching a DOS
// file specification, or sets and clears them, the shareable one included.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The main routine: exit code 0 or 1.
int attrib_main(int argc, char** argv, char** envp);

// One step of an attribute argument: set or clear one bit.
struct attribute_change {
    std::uint8_t bit = 0;
    bool set = false;
};

// Reads an attribute argument ("+rhc", "-rc", "+r-a"): a sign, then letters
// r h s a c (either case), each optionally followed by a new sign. Returns
// false for anything else, an empty argument included.
bool parse_attribute_argument(std::string_view argument, std::vector<attribute_change>& changes);
std::uint8_t apply_attribute_changes(std::uint8_t attributes,
                                     const std::vector<attribute_change>& changes);

// The specification cut after its last separator, else after its last ':'.
std::string directory_part(std::string_view specification);

// The name as columns of the terminal: each printable character is one
// column; a control character, and each byte that starts no printable UTF-8
// character, shows as '?', so that a name can neither move the cursor nor
// forge a line.
std::vector<std::string_view> visible_cells(std::string_view name);

// 78 columns (more when the name is longer): the visible name from column 0,
// and the letter of each set attribute at its fixed column.
std::string listing_line(std::string_view name, std::uint8_t attributes);
