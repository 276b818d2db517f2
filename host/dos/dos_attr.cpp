#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_internal.h"

namespace host {

namespace {

// R, H, S and A live in user.DOSATTRIB, where Samba keeps them; Samba reads
// 80h as "normal", so shareable has its own name.
constexpr const char* dos_attrib_name = "user.DOSATTRIB";
constexpr const char* shareable_name = "user.zep.shareable";
constexpr std::uint8_t samba_bits = attr_read_only | attr_hidden | attr_system | attr_archive;
constexpr std::uint8_t stored_bits = samba_bits | attr_shareable;
constexpr mode_t write_bits = S_IWUSR | S_IWGRP | S_IWOTH;

// Samba's binary record: the hex text and its NUL, a version (1 to 5)
// repeated as the record's kind, then the record. Versions 3 to 5 start with
// flags that say which fields hold a value; version 2 with flags of its own;
// version 1 with the attribute word. Little-endian, fields aligned to their
// size (at most 4).
constexpr std::uint16_t last_record_version = 5;
constexpr std::uint32_t attribute_valid = 0x01;
constexpr std::uint32_t samba_normal = 0x80;

struct samba_record {
    std::size_t hex_end = 0;  // end of the hex text
    std::size_t flags_at = std::string::npos;
    std::size_t attribute_at = 0;
};

std::uint32_t load_le(std::string_view v, std::size_t at, std::size_t bytes) {
    std::uint32_t x = 0;
    for (std::size_t i = bytes; i-- > 0;) x = x << 8 | static_cast<unsigned char>(v[at + i]);
    return x;
}

void store_le32(std::string& v, std::size_t at, std::uint32_t x) {
    for (std::size_t i = 0; i < 4; ++i) v[at + i] = static_cast<char>((x >> (8 * i)) & 0xFF);
}

std::size_t aligned(std::size_t at, std::size_t size) {
    return (at + size - 1) / size * size;
}

// False when the value is the hex text alone (or nothing Samba writes).
bool read_record(std::string_view value, samba_record& rec) {
    const std::size_t nul = value.find('\0');
    rec.hex_end = nul == std::string_view::npos ? value.size() : nul;
    if (nul == std::string_view::npos) return false;
    std::size_t at = aligned(nul + 1, 2);
    if (at + 4 > value.size()) return false;
    const std::uint32_t version = load_le(value, at, 2);
    if (version < 1 || version > last_record_version || load_le(value, at + 2, 2) != version)
        return false;
    at = aligned(at + 4, 4);
    if (version >= 3) rec.flags_at = at;
    rec.attribute_at = version == 1 ? at : at + 4;
    return rec.attribute_at + 4 <= value.size();
}

std::uint8_t hex_text_bits(std::string_view text) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return 0;
    const std::string digits(text.substr(2));
    return static_cast<std::uint8_t>(std::strtoul(digits.c_str(), nullptr, 16) & samba_bits);
}

bool is_unsupported(int err) {
    return err == ENOTSUP || err == EOPNOTSUPP;
}

std::string reason(int err) {
    return std::strerror(err);
}

// Without extended attributes only read only can be kept, in the mode bits.
void warn_unsupported(const xattr_place& place) {
    place.tell(place.volume_path() +
                   ": the file system has no extended attributes; only read only is kept "
                   "(in the permission bits)",
               true);
}

int read_value(const xattr_place& place, const char* name, std::string& value) {
    char buf[256];
    const ssize_t n = place.get(name, buf, sizeof buf);
    if (n < 0) return errno;
    value.assign(buf, static_cast<std::size_t>(n));
    return 0;
}

int mode_read_only(const xattr_place& place, const struct stat& st, bool read_only) {
    const mode_t mode = read_only ? (st.st_mode & ~write_bits) : (st.st_mode | S_IWUSR);
    if ((mode & 07777) == (st.st_mode & 07777)) return 0;
    return place.change_mode(mode & 07777);
}

// ---- SMB mounts -------------------------------------------------------------

// Through the kernel's SMB client the server's DOS attributes are the
// client's own attribute word, shown as user.cifs.dosattrib: four bytes in the
// host's byte order (the client hands its 32-bit word over as it is, and
// refuses any other size with ERANGE). Setting it sends the word to the
// server, so a failed set is the server's refusal (EACCES: the user may not
// change the file's attributes there; EOPNOTSUPP: the dialect cannot). The
// server keeps user.DOSATTRIB for itself: through the mount it reads as
// missing and refuses to be set. Other user attributes, user.zep.shareable
// among them, pass through as the server's extended attributes.
constexpr const char* smb_attrib_name = "user.cifs.dosattrib";
// Bits of the word that are not ours to change: the directory bit, and
// "normal", which means "no other bit"; a word of 0 would leave the server's
// attributes as they are, so clearing them all sends "normal".
constexpr std::uint32_t smb_directory = 0x10;

int read_smb_word(const xattr_place& place, std::uint32_t& word) {
    char buf[sizeof word];
    const ssize_t n = place.get(smb_attrib_name, buf, sizeof buf);
    if (n < 0) return errno;
    if (n != sizeof word) return EIO;
    std::memcpy(&word, buf, sizeof word);
    return 0;
}

std::uint32_t smb_word(std::uint32_t old, std::uint8_t attributes) {
    std::uint32_t word = (old & ~std::uint32_t{samba_bits | samba_normal | smb_directory}) |
                         (attributes & samba_bits);
    return word == 0 ? samba_normal : word;
}

// The shareable bit in its own attribute, as on every volume.
int store_shareable(const xattr_place& place, std::uint8_t attributes) {
    return (attributes & attr_shareable) ? place.set(shareable_name, "1")
                                         : place.remove(shareable_name);
}

dos_error store_smb_attributes(const xattr_place& place, std::uint8_t attributes) {
    std::uint32_t old = 0;
    if (read_smb_word(place, old) != 0) old = 0;
    const std::uint32_t word = smb_word(old, attributes);
    char value[sizeof word];
    std::memcpy(value, &word, sizeof word);
    dos_error result = dos_ok;
    if (const int err = place.set(smb_attrib_name, std::string_view(value, sizeof value))) {
        place.tell(place.volume_path() + ": the SMB server refused the attributes R, H, S, A of " +
                       place.host_path() + " (" + reason(err) + ")",
                   false);
        result = dos_error_from_errno(err);
    }
    if (const int err = store_shareable(place, attributes)) {
        place.tell(place.volume_path() + ": the SMB mount refused the shareable attribute of " +
                       place.host_path() + " (" + reason(err) + ")",
                   false);
        if (result == dos_ok) result = dos_error_from_errno(err);
    }
    return result;
}

// A mount that the magic number does not name (behind another file system)
// but behaves as the SMB client does: user.DOSATTRIB refused, the client's
// word there.
bool behaves_as_smb(const xattr_place& place) {
    std::uint32_t word = 0;
    return read_smb_word(place, word) == 0;
}

}  // namespace

std::uint8_t samba_attribute_bits(std::string_view value) {
    samba_record rec;
    if (!read_record(value, rec)) return hex_text_bits(value.substr(0, rec.hex_end));
    if (rec.flags_at != std::string::npos && !(load_le(value, rec.flags_at, 4) & attribute_valid))
        return 0;
    return static_cast<std::uint8_t>(load_le(value, rec.attribute_at, 4) & samba_bits);
}

std::string samba_attribute_value(std::string_view old, std::uint8_t attributes) {
    const std::uint8_t bits = attributes & samba_bits;
    samba_record rec;
    if (!read_record(old, rec)) {
        char text[8];
        std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(bits));
        return text;
    }
    std::string value(old);
    std::uint32_t word = load_le(value, rec.attribute_at, 4) & ~std::uint32_t{samba_bits};
    if (bits) word &= ~samba_normal;
    word |= bits;
    store_le32(value, rec.attribute_at, word);
    if (rec.flags_at != std::string::npos)
        store_le32(value, rec.flags_at, load_le(value, rec.flags_at, 4) | attribute_valid);
    // The hex text in front, when there is one, says the same in its width.
    const std::size_t width = rec.hex_end > 2 ? rec.hex_end - 2 : 0;
    if (width > 0 && width <= 8 && value.compare(0, 2, "0x") == 0 &&
        (width == 8 || word >> (4 * width) == 0)) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%0*x", static_cast<int>(width),
                      static_cast<unsigned>(word));
        value.replace(2, width, digits);
    }
    return value;
}

namespace {

// `mode` holds the entry's type, and its permission bits when
// `permissions_known`; only a file system without extended attributes needs
// those, and then they are read here. `tell_volume`: say so when it lacks
// them. `with_shareable`: the shareable bit is wanted too (an open asks only
// for read only).
dos_error attributes_of(const xattr_place& place, mode_t mode, bool permissions_known,
                        bool tell_volume, std::uint8_t& attributes, bool with_shareable = true) {
    attributes = S_ISDIR(mode) ? attr_directory : 0;
    // Only files and folders carry user attributes.
    if (!S_ISDIR(mode) && !S_ISREG(mode)) return dos_ok;
    std::string value;
    if (place.smb_mount()) {
        std::uint32_t word = 0;
        if (read_smb_word(place, word) == 0) attributes |= word & samba_bits;
        if (with_shareable && read_value(place, shareable_name, value) == 0)
            attributes |= attr_shareable;
        return dos_ok;
    }
    const int err = read_value(place, dos_attrib_name, value);
    if (is_unsupported(err)) {
        if (tell_volume) warn_unsupported(place);
        struct stat st {};
        if (!permissions_known && place.stat(st) != 0) return dos_error_from_errno(errno);
        if (!permissions_known) mode = st.st_mode;
        if (!S_ISDIR(mode) && (mode & write_bits) == 0) attributes |= attr_read_only;
        return dos_ok;
    }
    if (err == 0) attributes |= samba_attribute_bits(value);
    if (with_shareable && read_value(place, shareable_name, value) == 0)
        attributes |= attr_shareable;
    return dos_ok;
}

}  // namespace

dos_error place_attributes(const xattr_place& place, const struct stat& st,
                           std::uint8_t& attributes) {
    return attributes_of(place, st.st_mode, true, true, attributes);
}

dos_error place_attributes_of_type(const xattr_place& place, mode_t type,
                                   std::uint8_t& attributes) {
    return attributes_of(place, type, false, true, attributes);
}

namespace {

// What follows the write of the attribute record (`err` its result): the
// cifs client's own word where the server keeps the record's name, the
// permission bits where there are no extended attributes, then the
// shareable bit.
dos_error store_after_record(const xattr_place& place, const struct stat& st,
                             std::uint8_t attributes, int err) {
    if (err == EACCES && behaves_as_smb(place)) return store_smb_attributes(place, attributes);
    if (is_unsupported(err)) {
        warn_unsupported(place);
        return dos_error_from_errno(mode_read_only(place, st, attributes & attr_read_only));
    }
    if (err != 0) return dos_error_from_errno(err);
    return dos_error_from_errno(store_shareable(place, attributes));
}

}  // namespace

dos_error store_place_attributes(const xattr_place& place, const struct stat& st,
                                 std::uint8_t attributes) {
    if (place.smb_mount()) return store_smb_attributes(place, attributes);
    std::string old;
    int err = read_value(place, dos_attrib_name, old);
    if (err != 0 && err != ENODATA && !is_unsupported(err)) return dos_error_from_errno(err);
    if (!is_unsupported(err))
        err = place.set(dos_attrib_name, samba_attribute_value(old, attributes));
    return store_after_record(place, st, attributes, err);
}

dos_error store_new_file_attributes(const xattr_place& place, std::uint8_t attributes) {
    if (place.smb_mount()) return store_smb_attributes(place, attributes);
    const int err = place.set(dos_attrib_name, samba_attribute_value({}, attributes));
    // Only a file system without extended attributes needs the permission
    // bits, to keep read only there.
    struct stat st {};
    if (is_unsupported(err) && place.stat(st) != 0) return dos_error_from_errno(errno);
    return store_after_record(place, st, attributes, err);
}

dos_error set_place_attributes(const xattr_place& place, std::uint8_t attributes,
                               std::uint8_t& stored) {
    struct stat st {};
    if (place.stat(st) != 0) return dos_error_from_errno(errno);
    if (dos_error err = place_attributes(place, st, stored); err != dos_ok) return err;
    // DOS refuses the volume and directory bits, and a directory's
    // attributes are not changed here either.
    if ((attributes & (attr_volume | attr_directory)) || (stored & attr_directory))
        return dos_access_denied;
    const dos_error err = store_place_attributes(place, st, attributes & stored_bits);
    // What the entry holds now, also when only a part could be kept.
    if (place.stat(st) != 0) return err != dos_ok ? err : dos_error_from_errno(errno);
    const dos_error read_back = place_attributes(place, st, stored);
    return err != dos_ok ? err : read_back;
}

bool place_read_only(const xattr_place& place) {
    struct stat st {};
    return place.stat(st) == 0 && place_read_only(place, st);
}

bool place_read_only(const xattr_place& place, const struct stat& st) {
    std::uint8_t attributes = 0;
    return attributes_of(place, st.st_mode, true, false, attributes, false) == dos_ok &&
           (attributes & attr_read_only);
}

namespace {

// The entry of a DOS path held open (O_PATH) as `rule` says: what a link
// there leads to, or the entry itself, which must then be a regular file of
// one name.
dos_error open_attribute_entry(std::string_view dos_path, last_name rule, unique_fd& fd) {
    host_target target;
    if (dos_error err = resolve_dos_target(dos_path, false, target); err != dos_ok) return err;
    const int flags = rule == last_name::no_link ? O_PATH | O_NOFOLLOW : O_PATH;
    if (int err = open_beneath(target.root, target.relative, flags, 0, fd))
        return beneath_error(err);
    if (rule == last_name::follow) return dos_ok;
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return dos_error_from_errno(errno);
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return dos_access_denied;
    return dos_ok;
}

}  // namespace

dos_error get_file_attributes(std::string_view dos_path, std::uint8_t& attributes, last_name rule) {
    unique_fd fd;
    if (dos_error err = open_attribute_entry(dos_path, rule, fd); err != dos_ok) return err;
    const xattr_place place{fd.get(), nullptr};
    struct stat st {};
    if (place.stat(st) != 0) return dos_error_from_errno(errno);
    return place_attributes(place, st, attributes);
}

dos_error set_file_attributes(std::string_view dos_path, std::uint8_t attributes, last_name rule) {
    unique_fd fd;
    if (dos_error err = open_attribute_entry(dos_path, rule, fd); err != dos_ok) return err;
    std::uint8_t stored = 0;
    return set_place_attributes(xattr_place{fd.get(), nullptr}, attributes, stored);
}

}  // namespace host
