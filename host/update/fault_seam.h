#pragma once
// A test seam for the file services of an update: the Nth call of one kind
// of step fails as a medium fault would, so that tests can show what a
// failure at each step leaves behind. `ZEP_FAULT=write:3` makes the third
// write fail; without the variable nothing fails, and a release build
// (NDEBUG) never reads it.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace host {

// `rename` counts every name the commit takes away or puts in place, and
// every move back of an undo.
enum class fault_step { read, write, flush, rename, extras_write };

class fault_seam {
  public:
    fault_seam() = default;
    fault_seam(fault_step step, int nth) : planned_(step), nth_(nth) {}
    // The plan of `ZEP_FAULT` ("read", "write", "flush", "rename" or
    // "extras" and a count from 1); no plan when unset or malformed.
    [[nodiscard]] static fault_seam from_environment();
    // Counts one call of `step`: true when it is the one to fail.
    [[nodiscard]] bool fails(fault_step step);

  private:
    std::optional<fault_step> planned_;
    int nth_ = 0;
    std::array<int, 5> calls_{};
};

}  // namespace host
