#pragma once
// The text rule of DOS names: only the letters A to Z have a case. Every
// comparison and upper-casing of names, logins and key words uses these.

#include <string>
#include <string_view>

namespace host {

constexpr char dos_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char dos_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool dos_names_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (dos_upper(a[i]) != dos_upper(b[i])) return false;
    }
    return true;
}

inline std::string dos_upper_case(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = dos_upper(c);
    return out;
}

inline std::string dos_lower_case(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = dos_lower(c);
    return out;
}

}  // namespace host
