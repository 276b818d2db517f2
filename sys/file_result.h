#pragma once
// The result of work on the system's files: success, the DOS error number of
// a failed file call passed on unchanged (so a caller can still report the
// reason), or a fault of the work's own, of an enum whose zero is none.

#include "host/dos/dos_error.h"

namespace sys {

template <class Fault>
class [[nodiscard]] file_result {
  public:
    constexpr file_result() = default;
    constexpr file_result(Fault fault) : fault_(fault) {}  // NOLINT: a fault is a result
    // A failed file call's error (dos_ok: success).
    static constexpr file_result from_dos(host::dos_error error) {
        file_result result;
        result.dos_ = error;
        return result;
    }

    [[nodiscard]] constexpr bool ok() const { return *this == file_result{}; }
    // The error of the file call that failed; dos_ok when none did.
    [[nodiscard]] constexpr host::dos_error dos_error() const { return dos_; }
    [[nodiscard]] constexpr Fault fault() const { return fault_; }
    // The number the result is told by where it leaves the program (a
    // message, an exit code): the DOS error number, or the fault's own.
    [[nodiscard]] constexpr int number() const {
        return dos_ != host::dos_ok ? static_cast<int>(dos_) : static_cast<int>(fault_);
    }

    friend constexpr bool operator==(const file_result&, const file_result&) = default;

  private:
    Fault fault_{};
    host::dos_error dos_ = host::dos_ok;
};

}  // namespace sys
