#pragma once
// Program catalogues ("\ALLITEMS.ZEP", "\ALLOFFIC.ZEP"): pairs of lines, the
// program ID and its description "pp<title>^<second field>^<D:\location>".
// Readers and the writer share the readers-writer lock of the semaphores
// "LOCKOUT2" (initial 1) and "READCOUNT2" (initial 127).

#include <cstddef>
#include <span>
#include <string_view>

namespace apup {

inline constexpr std::size_t catalogue_capacity = 400;
// Longest line a writer may store: with CR LF it fits one read_line window.
inline constexpr std::size_t catalogue_write_maximum = 253;
inline constexpr std::size_t entry_title_maximum = 38;
inline constexpr std::size_t entry_drive_maximum = 2;
inline constexpr std::size_t entry_directory_maximum = 36;

// Fills the parallel tables (capacity: the smaller table) from the
// catalogue at `path`, each string allocated at its exact length; slots
// from `count` on are cleared. A missing catalogue is created empty.
// Returns 0, 253 when the lock cannot be taken, 1 when memory for an entry
// runs out, or the error number of a failed file call. `count` holds the
// entries stored, also after a failure.
int read_catalogue(std::string_view path, std::span<char*> ids, std::span<char*> descriptions,
                   int& count);

// Replaces "\ALLITEMS.ZEP" in `directory` by the first `count` entries:
// written to "\ALLITEMS.BAK", flushed, then moved over the old name in one
// atomic rename, so that a crash leaves the old or the new catalogue whole.
// A line that could not be read back as written (empty, longer than 253
// characters, or holding CR or LF; only the last description may be empty)
// refuses the write with 13 before anything is touched. Returns 0, 253, 13
// or the error number of the failed call.
int write_catalogue(std::string_view directory, std::span<char* const> ids,
                    std::span<char* const> descriptions, int count);

// Frees the strings of the first `count` slots of both tables and clears them.
void free_catalogue(std::span<char*> ids, std::span<char*> descriptions, int count);

// Field pickers of a description line. Each writes at most its maximum (and
// at most out.size() - 1) characters, NUL-terminated, and returns 0, or 13
// when the field is longer than that and was cut.
//   title: from position 2 up to the first "^".
//   drive: after the second "^", the two characters ending at the first ":"
//          found before the next "^"; empty without one.
//   directory: after the second "^", from the first "\" found before the
//          next "^" up to that "^" or the end; empty without one.
int entry_title(const char* description, std::span<char> out);
int entry_drive(const char* description, std::span<char> out);
int entry_directory(const char* description, std::span<char> out);

}  // namespace apup
