#pragma once
// DOS file services over the host file system: DOS paths (drive letters,
// volume prefixes, case-insensitive names), handles, directory search,
// attributes and packed date/time. Every call returns a DOS error number
// (0 = success) and gives its results through out-parameters.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/result.h"
#include "host/base/unique_fd.h"
#include "host/dos/dos_error.h"

namespace host {

// ---- Attributes -----------------------------------------------------------

// The DOS attribute byte, extended by the network shell's shareable bit.
enum dos_attribute : std::uint8_t {
    attr_read_only = 0x01,
    attr_hidden = 0x02,
    attr_system = 0x04,
    attr_volume = 0x08,     // derived, never stored
    attr_directory = 0x10,  // derived, never stored
    attr_archive = 0x20,
    attr_shareable = 0x80,
};

// What the last name of a path may be. The files the programs write in
// folders that many users write (the security log, the request file) take
// `no_link`: a link planted there would lead the write to another user's
// file. Such an entry must be a regular file with no second name (a hard
// link is another user's file as much); a link or anything else is access
// denied. Links on the way to it inside the drive are followed as ever.
enum class last_name { follow, no_link };

// Reads the attribute byte of a file or directory (directory bit derived),
// of an entry as `rule` says it must be.
dos_error get_file_attributes(std::string_view dos_path, std::uint8_t& attributes,
                              last_name rule = last_name::follow);
// Stores R, H, S, A and shareable. The directory bit and the volume bit are
// refused, and so are folders: all give access denied. A file system without
// extended attributes keeps only read only (in the mode bits), says so once
// on the standard error stream, and the request succeeds with what it kept.
// On an SMB mount R, H, S and A are the server's own attributes; what the
// server or the mount refuses is told on the standard error stream, naming
// the mount, and the request fails with what could be kept stored.
dos_error set_file_attributes(std::string_view dos_path, std::uint8_t attributes,
                              last_name rule = last_name::follow);

// ---- Paths ----------------------------------------------------------------

// Resolves a DOS path to a host path inside its drive's or volume's folder.
// Existing entries are matched without regard to the case of A-Z; the last
// component may name an entry that does not exist yet (kept as written).
// ".." stops at the root. Fails with path not found when a directory on the
// way does not exist and with invalid drive for an unmapped drive or volume.
dos_error resolve_path(std::string_view dos_path, std::string& host_path);

// The current drive (0 = A) and the current directory of a drive, numbered
// the same way (without drive or leading backslash, "" at the root).
int current_drive();
result<std::string, dos_error> current_directory(int drive);
// Changes the current directory of the path's drive (DOS 3Bh); when that is
// the current drive, the host working directory follows.
dos_error change_directory(std::string_view dos_path);

// Drive data (DOS 36h): free space of the drive's folder.
struct drive_data {
    std::uint32_t sectors_per_cluster = 0;
    std::uint32_t free_clusters = 0;
    std::uint32_t bytes_per_sector = 0;
    std::uint32_t total_clusters = 0;
};
result<drive_data, dos_error> get_drive_data(int drive);  // drive 0 = current, 1 = A

// ---- Handles --------------------------------------------------------------

enum class open_access { read = 0, write = 1, read_write = 2 };
// Text mode: CR LF read as LF and Ctrl-Z ends the file; LF written as CR LF.
enum class open_mode { binary, text };

dos_error open_file(std::string_view dos_path, open_access access, int& handle,
                    open_mode mode = open_mode::binary, last_name rule = last_name::follow);
// Creates or truncates (DOS 3Ch) with the given attributes.
dos_error create_file(std::string_view dos_path, std::uint8_t attributes, int& handle,
                      open_mode mode = open_mode::binary, last_name rule = last_name::follow);
// Creates a file that must not exist yet (DOS 5Bh): file exists when it does,
// so two writers never share one new file.
dos_error create_new_file(std::string_view dos_path, std::uint8_t attributes, int& handle,
                          open_mode mode = open_mode::binary);
// Opens for appending, creating the file when it is missing.
dos_error open_append(std::string_view dos_path, int& handle, open_mode mode = open_mode::binary,
                      last_name rule = last_name::follow);
dos_error read_file(int handle, std::span<std::byte> buffer, std::size_t& count);
dos_error write_file(int handle, std::span<const std::byte> data, std::size_t& count);
enum class seek_origin { start = 0, current = 1, end = 2 };
dos_error seek_file(int handle, std::int64_t offset, seek_origin origin, std::uint32_t& position);
// Flushes the handle's data to the medium.
dos_error flush_file(int handle);
dos_error close_file(int handle);

// Locks the bytes [offset, offset + length) of a handle's file for writing
// (DOS 5Ch), beside every other workstation's locks (length 0: to the end of
// the file, however long it grows); `wait` waits for locks of others there,
// else a region in use is access denied. The lock goes with the handle's
// close. On an NFS or SMB mount it also makes the client drop what it cached
// of the file, so the next read is the server's; on NFS, while it is held,
// each write is sent as its own bytes only.
enum class lock_wait { wait, no_wait };
dos_error lock_region(int handle, std::uint32_t offset, std::uint32_t length, lock_wait wait);
// Gives the region back, after what was written in it reached the file server.
// Nothing is returned: a lock that cannot be given back goes with the
// handle's close anyway, and a write's failure is the close's to report.
void unlock_region(int handle, std::uint32_t offset, std::uint32_t length);

// Packed DOS date and time of a handle's file (DOS 57h), local time, 2-second
// resolution: date = (year-1980)<<9 | month<<5 | day, time = h<<11 | m<<5 | s/2.
dos_error get_file_time(int handle, std::uint16_t& date, std::uint16_t& time);
dos_error set_file_time(int handle, std::uint16_t date, std::uint16_t time);

dos_error delete_file(std::string_view dos_path);
dos_error rename_file(std::string_view from, std::string_view to);
// Replaces `to` by `from` in one atomic step (both in one folder); a missing
// `to` is no error. Read only on `to` refuses with access denied.
dos_error replace_file(std::string_view from, std::string_view to);
dos_error make_directory(std::string_view dos_path);

// ---- Directory search (DOS 4Eh / 4Fh) ---------------------------------------

// What find first / find next fill in besides the name and the attribute
// byte: everything, or nothing more (size, date and time stay 0), which
// spares a stat of every entry for listings that show no more.
enum class find_fields { all, names_and_attributes };

// A name of the folder being searched, with its type as the folder listing
// gives it (DT_REG, DT_DIR, ... of <dirent.h>; DT_UNKNOWN when it says none).
struct find_entry {
    std::string name;
    unsigned char type = 0;
};

// The search area: the fields DOS puts in the disk transfer area, plus the
// state of the search. Names that do not fit 8.3 are kept whole.
struct find_area {
    std::uint8_t attribute = 0;  // offset 21 of the DOS search area
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t size = 0;
    std::string name;  // offset 30 of the DOS search area

    // Search state: the folder, held open, and its names still to examine.
    std::vector<find_entry> pending;  // in directory order
    std::size_t next = 0;
    unique_fd dir;
    std::string root;          // the drive's folder
    std::string dir_relative;  // the folder below it
    std::string pattern;
    bool dir_on_smb = false;  // the folder is on an SMB mount, asked once
    std::uint8_t search_attributes = 0;
    find_fields fields = find_fields::all;
    unique_fd found_target;  // what the entry found leads to, when it is a link
};

// Hidden, system and directory entries are found only when the search
// attribute asks for them; the volume label never (there is none). Host
// names that no DOS name can be (holding '\', ':' or control characters) are
// passed over, and so are links that lead out of the drive or nowhere.
dos_error find_first(std::string_view dos_pattern, std::uint8_t search_attributes, find_area& area,
                     find_fields fields = find_fields::all);
dos_error find_next(find_area& area);

// Sets the attributes of the entry the search found last (that entry itself,
// never a name looked up again), as set_file_attributes does, and reads back
// into `stored` what the entry holds afterwards (what a file system without
// extended attributes could keep), also when the request fails.
dos_error set_found_attributes(const find_area& area, std::uint8_t attributes,
                               std::uint8_t& stored);

// DOS wildcard match of a name against a pattern, A-Z case ignored: "*.*"
// matches every name, "?" one character (or none at the end of a part).
bool dos_name_matches(std::string_view pattern, std::string_view name);

// ---- Date and time -----------------------------------------------------------

struct dos_date_time {
    int year, month, day, hour, minute, second;
};
dos_date_time local_date_time();

}  // namespace host
