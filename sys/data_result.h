#pragma once
// Results of the data files: success, the DOS error number of a failed file
// call, or one of the faults below.

#include "host/dos/dos_error.h"
#include "sys/file_result.h"

namespace sys {

enum class data_fault : int {
    none = 0,
    invalid = 13,       // a line or name that the file format cannot hold
    cancelled = 250,    // the user stopped the work (Esc at a prompt)
    lock_failed = 253,  // a semaphore cannot be opened or taken
    table_full = 254,   // a fixed table has no free slot
    no_memory = 255,    // memory cannot be had
};

using data_result = file_result<data_fault>;

inline constexpr data_result data_ok{};
inline constexpr data_result data_invalid{data_fault::invalid};
inline constexpr data_result data_cancelled{data_fault::cancelled};
inline constexpr data_result data_lock_failed{data_fault::lock_failed};
inline constexpr data_result data_table_full{data_fault::table_full};
inline constexpr data_result data_no_memory{data_fault::no_memory};

// The error of a failed file call (or dos_ok) as a data result.
constexpr data_result from_dos(host::dos_error error) {
    return data_result::from_dos(error);
}

}  // namespace sys
