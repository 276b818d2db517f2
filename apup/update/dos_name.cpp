/*
 * Accepts or refuses a name by splitting it at its first dot and checking each part's length and
 * characters.
 */
#include "apup/update/dos_name.h"

namespace apup {

namespace {

constexpr std::size_t base_maximum = 8;
constexpr std::size_t extension_maximum = 3;
constexpr std::string_view marks = "!#$%&'()-@^_`{}~";

bool allowed(char c) {
    // Where char is signed, bytes from 128 on are negative and would fail the comparison without
    // this cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= '0' && c <= '9') || marks.find(c) != marks.npos;
}

bool is_part(std::string_view part, std::size_t maximum) {
    if (part.empty() || part.size() > maximum) return false;
    for (char c : part)
        if (!allowed(c)) return false;
    return true;
}

}  // namespace

bool is_dos_file_name(std::string_view name) {
    // A second dot falls into the extension and is refused there, as in "A.B.C"; "README." fails
    // on its empty extension.
    const std::size_t dot = name.find('.');
    if (dot == name.npos) return is_part(name, base_maximum);
    return is_part(name.substr(0, dot), base_maximum) &&
           is_part(name.substr(dot + 1), extension_maximum);
}

}  // namespace apup
