#pragma once
// A throw-away folder that nobody but root can change, nor any folder above
// it: made in the working directory (the build tree), since the temporary
// folder is writable by all. `usable` is false when the working directory
// itself does not qualify (a build tree of an ordinary user).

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
