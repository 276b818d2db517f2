#pragma once
// A throw-away folder that nobody but root can change, nor any folder above
// it: made in the working directory (the build tree), since the temporary
// folder is writable by all, else in /run or /root. `usable` is false for an
// ordinary user, and where none of those qualifies.

#include <string>
#include <string_view>

struct safe_folder {
    safe_folder();
    ~safe_folder();
    safe_folder(const safe_folder&) = delete;
    safe_folder& operator=(const safe_folder&) = delete;

    bool usable = false;
    std::string path;

    std::string at(std::string_view relative) const { return path + "/" + std::string(relative); }
};
