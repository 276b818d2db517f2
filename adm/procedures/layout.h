#pragma once
// The layout of a SYS volume that the programs work on, as one table that
// both laying out a new server and checking one read: every folder and file
// with the group it belongs to and its permission bits.
//
// Two groups: the shared group of every network user (the semaphore folder,
// the state file, the security log) and the teachers' group, which alone may
// write the request folder, the request file and the classes; students may
// read them.
//
// Every folder and every file that only the administrator writes belongs to
// the administrator (or root): their owner could change their mode, and the
// owner of the sticky semaphore folder could remove any semaphore. The files
// the network's users write (the state file, the security log, the request
// file, which a teacher's program makes when it is missing) may be anyone's.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace adm {

inline constexpr std::string_view autolog_folder = "SYS:\\LOGIN\\AUTOLOG";
inline constexpr std::string_view defaults_file = "SYS:\\LOGIN\\AUTOLOG\\SYSDEFLT.ZEP";
inline constexpr std::string_view request_file = "SYS:\\LOGIN\\AUTOLOG\\autolog";
inline constexpr std::string_view semaphore_folder = "SYS:\\SYSTEM\\SEMAPHOR";
inline constexpr std::string_view classes_folder = "SYS:\\CLASSES";
inline constexpr std::string_view catalogue_folder = "SYS:\\PUBLIC";
inline constexpr std::string_view courseware_catalogue = "SYS:\\PUBLIC\\ALLITEMS.ZEP";
inline constexpr std::string_view office_catalogue = "SYS:\\PUBLIC\\ALLOFFIC.ZEP";
inline constexpr std::string_view item_file = "SYS:\\PUBLIC\\ZEPITEMS.ITM";
inline constexpr std::string_view help_folder = "SYS:\\PUBLIC\\HELP";

// The number of connections the state file has a record for.
inline constexpr int connection_count = 255;

// The names an update never copies, after the item file's FILTER line.
inline constexpr std::string_view filtered_names[] = {"INSTALL.EXE", "INSTALL.BAT", "INSTALL.LOG",
                                                      "DISKCOPY.BAT"};

// The programs' help files, kept where zepapup's third argument and
// zepalopt's current directory find them: those the build installs.
std::span<const std::string_view> help_files();

enum class owning_group { unchanged, shared, teachers };
enum class owning_user { administrator, anyone };
enum class entry_type { folder, file };

struct layout_entry {
    std::string_view path;
    entry_type type;
    owning_group group;
    owning_user owner;
    unsigned permissions;      // the 07777 bits
    std::string_view purpose;  // what it is, for the messages
};

// Parents before their children.
std::span<const layout_entry> server_layout();

// The contents a new server's file starts with, for `stations` workstations.
std::string initial_contents(std::string_view path, int stations);

// The item file's text: two lines naming the system's tools, then FILTER
// and the filtered names, each line ended by CR LF.
std::string item_file_text();

}  // namespace adm
