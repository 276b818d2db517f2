#pragma once
// An open DOS file handle owned by one object: closed by its destructor on
// every path. Where the close's result matters (a file just written), call
// close() and look at it; the destructor can only drop it.

#include <utility>

#include "host/dos/dos_file.h"

namespace host {

class file_handle {
  public:
    file_handle() = default;
    explicit file_handle(int handle) : handle_(handle) {}
    file_handle(const file_handle&) = delete;
    file_handle& operator=(const file_handle&) = delete;
    file_handle(file_handle&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
    file_handle& operator=(file_handle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, -1);
        }
        return *this;
    }
    ~file_handle() { reset(); }

    [[nodiscard]] int get() const { return handle_; }
    [[nodiscard]] bool is_open() const { return handle_ >= 0; }
    // Closes now and gives the close's DOS error number (0 when nothing was open).
    [[nodiscard]] dos_error close() {
        if (handle_ < 0) return dos_ok;
        return close_file(std::exchange(handle_, -1));
    }

  private:
    void reset() {
        // Nothing can be reported from here; callers that care use close().
        if (handle_ >= 0) static_cast<void>(close_file(std::exchange(handle_, -1)));
    }
    int handle_ = -1;
};

}  // namespace host
