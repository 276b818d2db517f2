#pragma once

namespace sys {

// Result codes of the update utility's data files, beside the DOS error
// numbers that failed file calls hand back unchanged.

enum data_result : int {
    data_ok = 0,
    data_invalid = 13,       // a line or name that the file format cannot hold
    data_lock_failed = 253,  // a semaphore cannot be opened or taken
    data_table_full = 254,   // a fixed table has no free slot
    data_no_memory = 255,    // memory cannot be had
};

}  // namespace sys
