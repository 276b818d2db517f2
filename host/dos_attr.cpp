/*
 * Reads and stores the DOS attribute byte of host entries, keeping it in extended attributes and
 * falling back to the permission bits where the file system has none. get_file_attributes and
 * set_file_attributes resolve a DOS path and pass the host path to host_attributes and
 * store_attributes, which the search and handle code also call directly. The directory bit is
 * derived from stat on each read and is not stored. The small helpers give errno values, which the
 * shared functions turn into DOS errors.
 */
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/dos_error.h"
#include "host/dos_file.h"
#include "host/dos_internal.h"

namespace host {

namespace {

// R, H, S and A as Samba keeps them: the hex text at the start of
// user.DOSATTRIB. Samba reads 80h as "normal", so shareable has its own name.
constexpr const char* dos_attrib_name = "user.DOSATTRIB";
constexpr const char* shareable_name = "user.zep.shareable";
constexpr std::uint8_t samba_bits = attr_read_only | attr_hidden | attr_system | attr_archive;
constexpr std::uint8_t stored_bits = samba_bits | attr_shareable;
constexpr mode_t write_bits = S_IWUSR | S_IWGRP | S_IWOTH;

bool is_unsupported(int err) {
    return err == ENOTSUP || err == EOPNOTSUPP;
}

// Without extended attributes only read only can be kept, in the mode bits.
void warn_unsupported(const std::string& host_path) {
    static bool warned = false;
    if (warned) return;
    warned = true;
    std::fprintf(stderr,
                 "zep: %s: the file system has no extended attributes; only read only is kept "
                 "(in the permission bits)\n",
                 host_path.c_str());
}

int read_xattr(const std::string& path, const char* name, std::string& value) {
    char buf[256];
    const ssize_t n = getxattr(path.c_str(), name, buf, sizeof buf);
    if (n < 0) return errno;
    value.assign(buf, static_cast<std::size_t>(n));
    return 0;
}

int remove_xattr(const std::string& path, const char* name) {
    // An attribute that was not there counts as removed, so clearing shareable twice succeeds.
    if (removexattr(path.c_str(), name) == 0 || errno == ENODATA) return 0;
    return errno;
}

// Gives 0 or an errno value. Setting read only clears all three write bits (0644 becomes 0444);
// clearing it gives back only the owner's (0444 becomes 0644). An unchanged mode skips chmod,
// which can fail for a caller who does not own the file.
int mode_read_only(const std::string& path, const struct stat& st, bool read_only) {
    const mode_t mode = read_only ? (st.st_mode & ~write_bits) : (st.st_mode | S_IWUSR);
    if ((mode & 07777) == (st.st_mode & 07777)) return 0;
    return chmod(path.c_str(), mode & 07777) == 0 ? 0 : errno;
}

}  // namespace

int host_attributes(const std::string& host_path, std::uint8_t& attributes) {
    struct stat st {};
    if (stat(host_path.c_str(), &st) != 0) return dos_error_from_errno(errno);
    attributes = S_ISDIR(st.st_mode) ? attr_directory : 0;
    std::string value;
    const int err = read_xattr(host_path, dos_attrib_name, value);
    if (is_unsupported(err)) {
        warn_unsupported(host_path);
        if (!S_ISDIR(st.st_mode) && (st.st_mode & write_bits) == 0) attributes |= attr_read_only;
        return dos_ok;
    }
    // Without a stored value that starts with 0x, none of R, H, S and A is set. strtoul stops at
    // the first character that is no hex digit, so 0x21 followed by other data still gives 21h.
    if (err == 0 && value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        value.push_back('\0');
        const unsigned long bits = std::strtoul(value.c_str() + 2, nullptr, 16);
        attributes |= static_cast<std::uint8_t>(bits & samba_bits);
    }
    // Only the presence of this attribute counts; its value is not looked at.
    if (read_xattr(host_path, shareable_name, value) == 0) attributes |= attr_shareable;
    return dos_ok;
}

int store_attributes(const std::string& host_path, std::uint8_t attributes) {
    struct stat st {};
    if (stat(host_path.c_str(), &st) != 0) return dos_error_from_errno(errno);
    char text[8];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(attributes & samba_bits));
    if (setxattr(host_path.c_str(), dos_attrib_name, text, std::char_traits<char>::length(text),
                 0) != 0) {
        if (!is_unsupported(errno)) return dos_error_from_errno(errno);
        warn_unsupported(host_path);
        // Hidden, system, archive and shareable are dropped here; the result is that of the mode
        // change alone.
        return dos_error_from_errno(mode_read_only(host_path, st, attributes & attr_read_only));
    }
    const int err = (attributes & attr_shareable)
                        ? (setxattr(host_path.c_str(), shareable_name, "1", 1, 0) == 0 ? 0 : errno)
                        : remove_xattr(host_path, shareable_name);
    return dos_error_from_errno(err);
}

// An entry whose attributes cannot be read, such as a missing file, counts as not read only;
// create_file needs this for new names.
bool host_read_only(const std::string& host_path) {
    std::uint8_t attributes = 0;
    return host_attributes(host_path, attributes) == dos_ok && (attributes & attr_read_only);
}

int get_file_attributes(std::string_view dos_path, std::uint8_t& attributes) {
    std::string host_path;
    if (int err = resolve_dos_path(dos_path, false, host_path)) return err;
    return host_attributes(host_path, attributes);
}

int set_file_attributes(std::string_view dos_path, std::uint8_t attributes) {
    std::string host_path;
    if (int err = resolve_dos_path(dos_path, false, host_path)) return err;
    std::uint8_t current = 0;
    if (int err = host_attributes(host_path, current)) return err;
    // DOS refuses the volume and directory bits, and a directory's
    // attributes are not changed here either.
    if ((attributes & (attr_volume | attr_directory)) || (current & attr_directory))
        return dos_access_denied;
    return store_attributes(host_path, attributes & stored_bits);
}

}  // namespace host
