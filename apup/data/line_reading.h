#pragma once
// What every reader of the update utility's data files does around its own
// lines: out of memory turned into a result, and a file opened, read and
// closed with the first failure as the outcome.

#include <cstdint>
#include <new>
#include <string_view>

#include "sys/data_result.h"
#include "sys/line_file.h"

namespace apup {

// Runs `work`; memory that cannot be had is data_no_memory.
template <class Work>
sys::data_result without_throwing(Work work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return sys::data_no_memory;
    }
}

// Opens `path`, reads it with `read(file, remaining)` and closes it: the
// read's result, or the close's when the read succeeded. A failed open is
// handed to `open_failed`, whose result is the outcome.
template <class Read, class OpenFailed>
sys::data_result read_line_file(std::string_view path, Read read, OpenFailed open_failed) {
    sys::line_file file;
    std::uint32_t remaining = 0;
    const sys::data_result rc = sys::open_line_file(path, file, remaining);
    if (rc != sys::data_ok) return open_failed(rc);
    const sys::data_result read_rc = read(file, remaining);
    const sys::data_result close_rc = sys::close_line_file(file);
    return read_rc != sys::data_ok ? read_rc : close_rc;
}

// The same with a failed open's result as the outcome.
template <class Read>
sys::data_result read_line_file(std::string_view path, Read read) {
    return read_line_file(path, read, [](sys::data_result rc) { return rc; });
}

// Empties `table` and fills it with `read_entries(file, remaining, table)`;
// out of memory is data_no_memory.
template <class Table, class ReadEntries>
sys::data_result fill_table(sys::line_file& file, std::uint32_t remaining, Table& table,
                            ReadEntries read_entries) {
    table.clear();
    return without_throwing([&] { return read_entries(file, remaining, table); });
}

// Empties `table`, then opens `path` and fills the table as fill_table does,
// with read_line_file's outcome.
template <class Table, class ReadEntries>
sys::data_result read_table_file(std::string_view path, Table& table, ReadEntries read_entries) {
    table.clear();
    return read_line_file(path, [&](sys::line_file& file, std::uint32_t remaining) {
        return fill_table(file, remaining, table, read_entries);
    });
}

}  // namespace apup
