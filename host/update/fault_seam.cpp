/*
 * Turns an environment setting into a plan to fail one step, then counts the steps as they are
 * reported. Callers ask fails() once per step and produce the failure themselves when it returns
 * true.
 */
#include "host/update/fault_seam.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <utility>

namespace host {

fault_seam fault_seam::from_environment() {
#ifdef NDEBUG
    // A release build is no test bed: its updates never fail on purpose.
    return {};
#else
    const char* value = std::getenv("ZEP_FAULT");
    if (value == nullptr) return {};
    const std::string_view text(value);
    const std::size_t colon = text.find(':');
    if (colon == text.npos) return {};
    static constexpr std::pair<std::string_view, fault_step> steps[] = {
        {"read", fault_step::read},           {"write", fault_step::write},
        {"flush", fault_step::flush},         {"rename", fault_step::rename},
        {"extras", fault_step::extras_write},
    };
    const std::string_view kind = text.substr(0, colon);
    const std::string_view count = text.substr(colon + 1);
    int nth = 0;
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), nth);
    // The count must be a whole number from 1 with nothing after it: "write:", "write:0" and
    // "write:3x" all give no plan.
    if (error != std::errc{} || end != count.data() + count.size() || nth < 1) return {};
    for (const auto& [name, step] : steps)
        if (name == kind) return fault_seam(step, nth);
    return {};
#endif
}

bool fault_seam::fails(fault_step step) {
    // The enumerator's value is the index, so calls_ needs a slot for each fault_step.
    const auto index = static_cast<std::size_t>(step);
    // Counted before comparing: with "write:3" the third write fails and the fourth, at count 4,
    // passes again.
    ++calls_[index];
    return planned_ == step && calls_[index] == nth_;
}

}  // namespace host
