#pragma once
// A file descriptor with one owner: closed when the owner goes.

#include <unistd.h>

#include <utility>

namespace host {

class unique_fd {
  public:
    unique_fd() = default;
    explicit unique_fd(int fd) : fd_(fd) {}
    unique_fd(unique_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    unique_fd& operator=(unique_fd&& other) noexcept {
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
    unique_fd(const unique_fd&) = delete;
    unique_fd& operator=(const unique_fd&) = delete;
    ~unique_fd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Gives the descriptor to the caller, who closes it.
    int release() { return std::exchange(fd_, -1); }
    // The descriptor now belongs to what it was handed to (a DIR from
    // fdopendir), which closes it.
    void disown() { fd_ = -1; }
    void reset(int fd = -1) {
        // A close that fails still frees the descriptor; nothing was written
        // through descriptors held here that the result could report.
        if (fd_ >= 0) static_cast<void>(::close(fd_));
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

}  // namespace host
