/*
 * Walks a host folder tree into a map from relative path to entry, then compares two such maps by
 * name. Host calls supply the type, date and contents, while the DOS layer supplies the
 * attributes, so both paths given must name the same folder. The comparison yields short text for
 * a test's failure message.
 */
#include "kit/folder_snapshot.h"

#include <sys/stat.h>

#include <filesystem>

#include "host/dos/dos_file.h"
#include "kit/temp_network.h"

folder_snapshot snapshot_folder(const std::string& host_folder, const std::string& dos_folder) {
    folder_snapshot seen;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(host_folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string relative =
            std::filesystem::relative(it->path(), host_folder).generic_string();
        entry_snapshot& entry = seen[relative];
        struct stat st {};
        // An entry whose lstat fails stays in the map with its default values, so its name still
        // counts in a comparison.
        if (lstat(it->path().c_str(), &st) != 0) continue;
        entry.mtime = st.st_mtime;
        entry.folder = S_ISDIR(st.st_mode);
        if (S_ISREG(st.st_mode)) entry.contents = read_host_file(it->path().string());
        std::string dos_path = dos_folder + "\\" + relative;
        for (char& c : dos_path)
            if (c == '/') c = '\\';
        std::uint8_t attributes = 0;
        if (host::get_file_attributes(dos_path, attributes) == host::dos_ok)
            entry.attributes = attributes;
    }
    return seen;
}

std::string snapshot_difference(const folder_snapshot& seen, const folder_snapshot& expected) {
    std::string names;
    // The length is checked before appending, so the text can pass 400 by one last name.
    const auto add = [&](const std::string& name, const char* why) {
        if (names.size() < 400) names += name + " (" + why + ") ";
    };
    for (const auto& [name, entry] : seen) {
        const auto other = expected.find(name);
        if (other == expected.end()) {
            add(name, "not expected");
        } else if (other->second.contents != entry.contents) {
            add(name, "contents");
        } else if (other->second.mtime != entry.mtime) {
            add(name, "date");
        } else if (other->second != entry) {
            // Contents and date are equal here, so what differs is the attributes or the folder
            // flag.
            add(name, "attributes");
        }
    }
    for (const auto& [name, entry] : expected)
        if (seen.count(name) == 0) add(name, "missing");
    return names;
}
