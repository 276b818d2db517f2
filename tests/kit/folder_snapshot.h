#pragma once
// What a reader of a program folder sees of it, below it too: each entry's
// contents, modification time and DOS attributes, to tell two states of the
// folder apart exactly.

#include <cstdint>
#include <map>
#include <string>

struct entry_snapshot {
    bool folder = false;
    std::string contents;    // of a plain file
    std::int64_t mtime = 0;  // seconds
    int attributes = -1;     // DOS attributes; -1 when they cannot be read
    bool operator==(const entry_snapshot&) const = default;
};

// Relative path ('/' between names) -> entry.
using folder_snapshot = std::map<std::string, entry_snapshot>;

// The folder at `host_folder`, whose DOS path is `dos_folder` (its
// attributes are read through it; the network's configuration is loaded).
folder_snapshot snapshot_folder(const std::string& host_folder, const std::string& dos_folder);

// The names whose entries differ or that only one side has, for a failure
// message; empty when the two are equal.
std::string snapshot_difference(const folder_snapshot& seen, const folder_snapshot& expected);
