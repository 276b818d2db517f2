#pragma once
// Text rules of DOS: only the letters A to Z have a case.

#include <string>
#include <string_view>

constexpr char dos_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

constexpr bool equal_ignore_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (dos_upper(a[i]) != dos_upper(b[i])) return false;
    }
    return true;
}

inline std::string upper_case(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = dos_upper(c);
    return out;
}
