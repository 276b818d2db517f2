#pragma once
// Pieces shared by the DOS file services: DOS path parsing, the mapping of
// drives and volumes to host folders, attribute storage and DOS time packing.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/dos_text.h"
#include "host/base/unique_fd.h"
#include "host/dos/dos_error.h"

namespace host {

// ---- Parsing (pure) --------------------------------------------------------------

// A DOS path taken apart: an optional drive letter or volume prefix, whether
// it starts at the root, and its names in order (empty ones dropped, "." and
// ".." kept for apply_components).
struct dos_path_parts {
    char drive = 0;      // 'A'..'Z', 0 when none
    std::string volume;  // volume prefix in upper case, "" when none
    bool absolute = false;
    std::vector<std::string> components;
};

// 0, or path not found for an empty prefix (":X") or a NUL in the path.
dos_error parse_dos_path(std::string_view path, dos_path_parts& parts);

// Applies `components` to the directory `dir`: "." stays, ".." goes up but
// never above the root, so no path leaves its drive's folder.
void apply_components(std::vector<std::string>& dir, const std::vector<std::string>& components);

// The names of a host path between its slashes, in order (empty ones
// dropped; "." and ".." kept).
std::vector<std::string> split_host_path(std::string_view path);

// ---- Drives and volumes ----------------------------------------------------------

// Where a DOS path leads: the host folder of its drive or volume and the
// normalised names below it.
struct dos_location {
    char drive = 0;  // the drive, 0 for a volume prefix
    std::string root;
    std::vector<std::string> names;
};
// Applies the drive's current directory to a relative path.
dos_error locate_dos_path(const dos_path_parts& parts, dos_location& where);

// Host path of `names` below `root`: each name matches an existing entry
// without regard to case (an exact match first); the last one may be new
// (kept as written) when `last_may_be_new`. Drive not ready when `root` is
// missing, path not found when a folder on the way is missing, access denied
// when a link would lead out of `root`.
dos_error match_host_path(const std::string& root, const std::vector<std::string>& names,
                          bool last_may_be_new, std::string& host_path);

// ---- Opening beneath a folder ---------------------------------------------------

// A resolved DOS path: the host folder of its drive or volume and the host
// names below it, joined by '/' ("" for the folder itself).
struct host_target {
    std::string root;
    std::string relative;
};
dos_error resolve_dos_target(std::string_view dos_path, bool last_may_be_new, host_target& target);
// match_host_path of a location, as a target.
dos_error match_host_target(const dos_location& where, bool last_may_be_new, host_target& target);

// How open_beneath finds its way: through the kernel where it can, or by its
// own walk (which the tests also run on their own).
enum class beneath_walk { kernel, by_hand };

// Opens `relative` below the folder `root` in one step that never leaves it:
// links inside are followed, links and ".." that lead out refused with EXDEV.
// Returns 0 or an errno value.
[[nodiscard]] int open_beneath(const std::string& root, std::string_view relative, int flags,
                               mode_t mode, unique_fd& out,
                               beneath_walk how = beneath_walk::kernel);
// The folder holding the last name of `relative`, opened (O_PATH) beneath
// `root`, and that name, so that unlink, rename and mkdir act on exactly it.
[[nodiscard]] int open_parent_beneath(const std::string& root, std::string_view relative,
                                      unique_fd& dir, std::string& name);
// The DOS error of a failed open beneath: leading out is access denied.
dos_error beneath_error(int err);

// ---- Handles ----------------------------------------------------------------------

// The host descriptor of an open handle, -1 when it is not open.
[[nodiscard]] int handle_descriptor(int handle);

// An open-file-description lock of `type` (F_WRLCK, F_RDLCK, F_UNLCK) on
// [start, start + length) of `fd` (length 0: to the end of the file): it
// belongs to that descriptor alone, and the kernel or the file server drops
// it when the descriptor is closed or its process dies. `wait` waits for
// other descriptors' locks, trying again after pauses of at most 50 ms,
// until a signal asks the program to end. False with errno set when it is
// refused.
[[nodiscard]] bool ofd_lock(int fd, short type, off_t start, off_t length, bool wait);
// Gives back [start, start + length) of `fd`'s own locks. An unlock never
// waits and refuses nothing the descriptor holds; there is nothing to report.
void ofd_unlock(int fd, off_t start, off_t length);

// Removes the entry `name` of folder `dir` where a failure changes nothing
// the caller could act on: a file of its own making that it gives up, or
// one another program may have removed first.
void remove_entry(int dir, const char* name);

// ---- Attributes -------------------------------------------------------------------

struct xattr_place;

// The extended-attribute calls of the file system that holds an entry, and
// where the attribute services' messages about that file system go. Tests
// stand in one that behaves as a network mount does.
class xattr_backend {
  public:
    virtual ~xattr_backend() = default;
    // As getxattr (-1 and errno), setxattr and removexattr (0 or an errno
    // value; removing a missing name is no error).
    [[nodiscard]] virtual ssize_t get(const xattr_place& place, const char* attr, void* buf,
                                      std::size_t size) const = 0;
    [[nodiscard]] virtual int set(const xattr_place& place, const char* attr,
                                  std::string_view value) const = 0;
    [[nodiscard]] virtual int remove(const xattr_place& place, const char* attr) const = 0;
    // Is the entry on an SMB (cifs) mount, by the file system's magic number?
    [[nodiscard]] virtual bool smb_mount(const xattr_place& place) const = 0;
    // A message about the volume, for the user; `once` messages are told
    // once per run.
    virtual void tell(const std::string& message, bool once) const = 0;
};
// The operating system's calls; messages go to the standard error stream.
const xattr_backend& system_xattrs();

// Where attribute requests go: the file `fd` stands for (any descriptor,
// O_PATH included) when `name` is null, else the entry `name` of the folder
// `fd`, not followed; through `backend`, or the system's when it is null.
// A search knows its folder's file system for all of its names (`on_smb`).
// The calls return -1 or an errno value as their POSIX counterparts do.
enum class smb_hint : unsigned char { ask, no, yes };
struct xattr_place {
    int fd = -1;
    const char* name = nullptr;
    const xattr_backend* backend = nullptr;
    // Whether the entry is on an SMB mount, when the caller knows already.
    smb_hint on_smb = smb_hint::ask;

    [[nodiscard]] int stat(struct stat& st) const;
    [[nodiscard]] ssize_t get(const char* attr, void* buf, std::size_t size) const;
    [[nodiscard]] int set(const char* attr, std::string_view value) const;
    [[nodiscard]] int remove(const char* attr) const;
    [[nodiscard]] int change_mode(mode_t mode) const;
    [[nodiscard]] bool smb_mount() const;
    void tell(const std::string& message, bool once) const;
    // Where the entry is now, for messages.
    std::string host_path() const;
    // The mount point of the file system that holds it, for messages.
    std::string volume_path() const;
    // The /proc/self/fd path of the entry, for the calls that take a path.
    std::string proc_path() const;

  private:
    const xattr_backend& calls() const;
};

// The attribute byte of an entry whose stat is known (directory bit derived).
dos_error place_attributes(const xattr_place& place, const struct stat& st,
                           std::uint8_t& attributes);
// The same when only the entry's type (S_IFREG, S_IFDIR, ...) is known, as a
// folder listing gives it: no stat unless the file system lacks extended
// attributes.
dos_error place_attributes_of_type(const xattr_place& place, mode_t type, std::uint8_t& attributes);
// Stores R, H, S, A and shareable.
dos_error store_place_attributes(const xattr_place& place, const struct stat& st,
                                 std::uint8_t attributes);
// The same for a file this program has just created, which holds no record
// of Samba's to keep: nothing is read first.
dos_error store_new_file_attributes(const xattr_place& place, std::uint8_t attributes);
// DOS 4301h on an entry: refuses the derived bits and folders, stores, and
// reads back into `stored` what the entry now holds.
dos_error set_place_attributes(const xattr_place& place, std::uint8_t attributes,
                               std::uint8_t& stored);
// Is the entry (a file held open) read only? Asked by opens, which use no
// attributes otherwise, so it tells nothing about the volume.
[[nodiscard]] bool place_read_only(const xattr_place& place);
// The same for an entry whose stat is known.
[[nodiscard]] bool place_read_only(const xattr_place& place, const struct stat& st);

// R, H, S and A of a user.DOSATTRIB value in any form Samba writes: the hex
// text ("0x21") or its binary record (versions 1 to 5).
[[nodiscard]] std::uint8_t samba_attribute_bits(std::string_view value);
// The value that holds `attributes`: `old` with its attribute word changed
// and the rest of Samba's record (its creation time) kept; the hex text when
// there is no record.
[[nodiscard]] std::string samba_attribute_value(std::string_view old, std::uint8_t attributes);

// ---- Searches ------------------------------------------------------------------

struct find_area;
// Opens for reading the entry the search found last: that entry itself,
// never a name looked up again, or what a link there leads to inside the
// drive. File not found when the search stands at nothing or the entry has
// gone since; access denied when it is no longer what was found (a link put
// in its place).
[[nodiscard]] dos_error open_found(const find_area& area, unique_fd& file);

// ---- DOS date and time ------------------------------------------------------------

// Packed date and time of a host time, local time, clamped to 1980-2107.
void pack_dos_time(std::time_t when, std::uint16_t& date, std::uint16_t& time);
std::time_t unpack_dos_time(std::uint16_t date, std::uint16_t time);

}  // namespace host
