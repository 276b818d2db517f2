#pragma once
// Program catalogues ("\ALLITEMS.ZEP", "\ALLOFFIC.ZEP"): pairs of lines, the
// program ID and its description "pp<title>^<second field>^<D:\location>".
// Readers and the writer share the readers-writer lock of the semaphores
// "LOCKOUT2" (initial 1) and "READCOUNT2" (initial 127).

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sys/data_result.h"
#include "sys/line_file.h"

namespace apup {

inline constexpr std::size_t catalogue_capacity = 400;
// Longest line a writer may store: with CR LF it fits one read_line window.
inline constexpr std::size_t catalogue_write_maximum = 253;
inline constexpr std::size_t entry_title_maximum = 38;
inline constexpr std::size_t entry_drive_maximum = 2;
inline constexpr std::size_t entry_directory_maximum = 36;

struct catalogue_entry {
    std::string id;
    std::string description;
};

using catalogue = std::vector<catalogue_entry>;

// Replaces `entries` by at most `capacity` entries of the catalogue at
// `path`. A missing catalogue is created empty. Returns 0, 253 when the lock
// cannot be taken, 255 when memory runs out, or the error number of a failed
// file call; the entries read before a failure stay.
sys::data_result read_catalogue(std::string_view path, std::size_t capacity, catalogue& entries);
// read_catalogue's reader over an open line file (`remaining` bytes left),
// a file's or bytes in memory: replaces `entries` by at most `capacity`
// entries. Returns 0, 255 when memory runs out, or the error of a failed read.
sys::data_result read_catalogue_entries(sys::line_file& file, std::uint32_t remaining,
                                        std::size_t capacity, catalogue& entries);

// Replaces "\ALLITEMS.ZEP" in `directory` by `entries` through a temporary
// file moved over the old name in one atomic rename, so that a crash leaves
// the old or the new catalogue whole. A line that could not be read back as
// written (empty, longer than 253 characters, or holding CR or LF; only the
// last description may be empty) refuses the write with 13 before anything
// is touched. Returns 0, 253, 13 or the error number of the failed call.
sys::data_result write_catalogue(std::string_view directory,
                                 std::span<const catalogue_entry> entries);

// A change of a catalogue's entries: 0 to write them back, any other result
// to leave the file as it is (and return that result).
using catalogue_change = std::function<sys::data_result(catalogue& entries)>;

// One read-modify-write of the catalogue at `path` (either catalogue's
// name), under the writer's side of the lock from the read to the rename,
// so no reader sees it half done and no other writer's change is lost:
// reads the entries (a missing file reads as none), applies `change`, and
// writes the result back as write_catalogue writes. Returns 0, 253, 13 for
// a line that could not be read back as written, the change's result, or
// the error number of the failed call.
sys::data_result change_catalogue(std::string_view path, const catalogue_change& change);

// The fields of a description line, read in one pass. Each holds at most its
// maximum characters; a field that was longer is cut and marked so.
//   title: from position 2 up to the first "^".
//   drive: after the second "^", the two characters ending at the first ":"
//          found before the next "^"; empty without one.
//   directory: after the second "^", from the first "\" found before the
//          next "^" up to that "^" or the end; empty without one.
struct description_fields {
    std::string title;
    std::string drive;
    std::string directory;
    bool title_cut = false;
    bool drive_cut = false;
    bool directory_cut = false;
};
[[nodiscard]] description_fields parse_description(std::string_view description);

// One field of a description line, as parse_description reads it: 0, or 13
// when the field was cut.
sys::data_result entry_title(std::string_view description, std::string& out);
sys::data_result entry_drive(std::string_view description, std::string& out);
sys::data_result entry_directory(std::string_view description, std::string& out);
// The title as lists and boxes show it: cut to its field when longer, which
// is still the program's title.
std::string shown_title(std::string_view description);

}  // namespace apup
