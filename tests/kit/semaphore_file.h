#pragma once
// The host file of a semaphore name in a semaphore folder: the name's bytes
// in hex, as the shell layer names it.

#include <cstdio>
#include <string>
#include <string_view>

inline std::string semaphore_file(const std::string& folder, std::string_view name) {
    std::string path = folder + "/";
    for (const char c : name) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
        path += hex;
    }
    return path;
}
