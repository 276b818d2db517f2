#pragma once
// A value, or the code of the failure that kept it from being had. The codes
// are the scoped result enums of the host layer (dos_error, shell_code), whose
// zero is success, so a result never holds a zero code without its value.

#include <optional>
#include <utility>

namespace host {

template <class Value, class Code>
class [[nodiscard]] result {
  public:
    result(Value value) : value_(std::move(value)) {}  // NOLINT: a value is a success
    result(Code failure) : code_(failure) {}           // NOLINT: never the zero code

    [[nodiscard]] bool has_value() const { return value_.has_value(); }
    explicit operator bool() const { return has_value(); }
    // The failure's code; zero with a value.
    [[nodiscard]] Code code() const { return code_; }

    [[nodiscard]] const Value& operator*() const& { return *value_; }
    [[nodiscard]] Value&& operator*() && { return std::move(*value_); }
    const Value* operator->() const { return &*value_; }

  private:
    std::optional<Value> value_;
    Code code_{};
};

}  // namespace host
