#pragma once
// Result codes of the data files, beside the DOS error numbers that failed
// file calls hand back unchanged (so a caller can still report the reason).

namespace sys {

enum [[nodiscard]] data_result : int{
    data_ok = 0,
    data_invalid = 13,       // a line or name that the file format cannot hold
    data_lock_failed = 253,  // a semaphore cannot be opened or taken
    data_table_full = 254,   // a fixed table has no free slot
    data_no_memory = 255,    // memory cannot be had
};

// A DOS error number of a failed file call, carried as a data result.
constexpr data_result from_dos(int dos_error) {
    return static_cast<data_result>(dos_error);
}

}  // namespace sys
