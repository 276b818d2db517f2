#pragma once
// The outcome of an administrator's step: done, or refused with a message
// that says what was wrong (and, where the files were left as they were,
// says so).

#include <string>
#include <utility>

namespace adm {

class [[nodiscard]] adm_result {
  public:
    static adm_result done() { return adm_result{}; }
    static adm_result refused(std::string message) { return adm_result{std::move(message)}; }

    bool ok() const { return message_.empty(); }
    const std::string& message() const { return message_; }

  private:
    adm_result() = default;
    explicit adm_result(std::string message) : message_(std::move(message)) {}
    std::string message_;
};

}  // namespace adm
