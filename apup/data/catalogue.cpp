#include "apup/data/catalogue.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/dos_error.h"
#include "host/dos_file.h"
#include "sys/data_result.h"
#include "sys/line_file.h"
#include "sys/netshell.h"
#include "sys/replace_text.h"
#include "sys/rw_lock.h"

namespace apup {

namespace {

// The catalogues' readers-writer lock.
constexpr sys::rw_lock_names catalogue_lock{"LOCKOUT2", "READCOUNT2", 127};

// Stores the entries of the open file in the tables, from slot 0.
int read_entries(sys::line_file& file, std::uint32_t remaining, std::span<char*> ids,
                 std::span<char*> descriptions, std::size_t capacity, int& count) {
    char id[sys::line_maximum + 1];
    char description[sys::line_maximum + 1];
    while (remaining > 0 && static_cast<std::size_t>(count) < capacity) {
        int rc = read_line(file, id, sys::line_maximum, remaining);
        if (rc == 0) rc = read_line(file, description, sys::line_maximum, remaining);
        if (rc != 0) return rc;
        char* id_copy = sys::copy_text(id);
        char* description_copy = sys::copy_text(description);
        if (id_copy == nullptr || description_copy == nullptr) {
            delete[] id_copy;
            delete[] description_copy;
            return 1;
        }
        ids[static_cast<std::size_t>(count)] = id_copy;
        descriptions[static_cast<std::size_t>(count)] = description_copy;
        ++count;
    }
    return sys::data_ok;
}

// The reader's work while it counts as a reader: the catalogue read into
// the tables (a missing one created empty), the unused slots cleared.
int read_catalogue_file(std::string_view path, std::span<char*> ids, std::span<char*> descriptions,
                        int& count) {
    const std::size_t capacity = std::min(ids.size(), descriptions.size());
    sys::line_file file;
    std::uint32_t remaining = 0;
    int rc = sys::open_line_file(path, file, remaining);
    if (rc == 0) {
        rc = read_entries(file, remaining, ids, descriptions, capacity, count);
        const int close_rc = sys::close_line_file(file);
        if (rc == 0) rc = close_rc;
    } else if (rc == host::dos_file_not_found) {
        int handle = -1;
        rc = host::create_file(path, 0, handle);
        if (rc == 0) rc = host::close_file(handle);
    }
    const auto used = static_cast<std::ptrdiff_t>(count);
    const auto end = static_cast<std::ptrdiff_t>(capacity);
    std::fill(ids.begin() + used, ids.begin() + end, nullptr);
    std::fill(descriptions.begin() + used, descriptions.begin() + end, nullptr);
    return rc;
}

bool storable_line(const char* line, bool may_be_empty) {
    const std::string_view text = line != nullptr ? line : "";
    if (text.empty()) return may_be_empty;
    return text.size() <= catalogue_write_maximum && text.find_first_of("\r\n") == text.npos;
}

std::string catalogue_text(std::span<char* const> ids, std::span<char* const> descriptions,
                           std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += ids[i];
        text += "\r\n";
        if (descriptions[i] != nullptr) text += descriptions[i];
        text += "\r\n";
    }
    return text;
}

std::size_t copy_field(std::string_view field, std::size_t maximum, std::span<char> out) {
    if (out.empty()) return 0;
    const std::size_t n = std::min({field.size(), maximum, out.size() - 1});
    std::copy_n(field.data(), n, out.data());
    out[n] = '\0';
    return n;
}

int pick(std::string_view field, std::size_t maximum, std::span<char> out) {
    return copy_field(field, maximum, out) == field.size() ? sys::data_ok : sys::data_invalid;
}

// The description after its two-character prefix.
std::string_view after_prefix(const char* description) {
    const std::string_view line = description != nullptr ? description : "";
    return line.size() > 2 ? line.substr(2) : std::string_view{};
}

// The location field: what follows the second "^" up to the next "^" or
// the end. False when the line has fewer than two "^".
bool location(const char* description, std::string_view& field) {
    std::string_view rest = after_prefix(description);
    for (int caret = 0; caret < 2; ++caret) {
        const std::size_t at = rest.find('^');
        if (at == rest.npos) return false;
        rest.remove_prefix(at + 1);
    }
    field = rest.substr(0, rest.find('^'));
    return true;
}

}  // namespace

int read_catalogue(std::string_view path, std::span<char*> ids, std::span<char*> descriptions,
                   int& count) {
    count = 0;
    sys::reader_lock lock;
    if (lock.acquire(catalogue_lock) != sys::data_ok) return sys::data_lock_failed;
    return read_catalogue_file(path, ids, descriptions, count);
}

int write_catalogue(std::string_view directory, std::span<char* const> ids,
                    std::span<char* const> descriptions, int count) {
    const std::size_t n =
        std::min({static_cast<std::size_t>(std::max(count, 0)), ids.size(), descriptions.size()});
    for (std::size_t i = 0; i < n; ++i) {
        if (!storable_line(ids[i], false) || !storable_line(descriptions[i], i + 1 == n)) {
            return sys::data_invalid;
        }
    }
    sys::writer_lock lock;
    if (lock.acquire(catalogue_lock) != sys::data_ok) return sys::data_lock_failed;
    return sys::replace_text_file(sys::directory_file(directory, "ALLITEMS.ZEP"),
                                  catalogue_text(ids, descriptions, n), host::attr_shareable);
}

void free_catalogue(std::span<char*> ids, std::span<char*> descriptions, int count) {
    const std::size_t n =
        std::min({static_cast<std::size_t>(std::max(count, 0)), ids.size(), descriptions.size()});
    for (std::size_t i = 0; i < n; ++i) {
        delete[] ids[i];
        delete[] descriptions[i];
        ids[i] = nullptr;
        descriptions[i] = nullptr;
    }
}

int entry_title(const char* description, std::span<char> out) {
    const std::string_view rest = after_prefix(description);
    return pick(rest.substr(0, rest.find('^')), entry_title_maximum, out);
}

int entry_drive(const char* description, std::span<char> out) {
    std::string_view field;
    copy_field({}, 0, out);
    if (!location(description, field)) return sys::data_ok;
    const std::size_t colon = field.find(':');
    if (colon == field.npos) return sys::data_ok;
    const std::size_t start = colon > 0 ? colon - 1 : 0;
    return pick(field.substr(start, colon + 1 - start), entry_drive_maximum, out);
}

int entry_directory(const char* description, std::span<char> out) {
    std::string_view field;
    copy_field({}, 0, out);
    if (!location(description, field)) return sys::data_ok;
    const std::size_t backslash = field.find('\\');
    if (backslash == field.npos) return sys::data_ok;
    return pick(field.substr(backslash), entry_directory_maximum, out);
}

}  // namespace apup
