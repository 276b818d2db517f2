// The DOS wildcard matcher over any pattern and name: "*.*" takes every
// name, a name without wildcards matches itself, case is ignored for A-Z
// only, and turning a character of a pattern into "?" never loses a match.
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/base/dos_text.h"
#include "host/dos/dos_file.h"

namespace {

constexpr std::size_t looser_positions = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t split = std::min<std::size_t>(data[0], size - 1);
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string pattern(rest.substr(0, split));
    const std::string name(rest.substr(split));
    const bool matches = host::dos_name_matches(pattern, name);

    if (!host::dos_name_matches("*.*", name)) std::abort();
    if (name.find_first_of("*?") == std::string::npos && !host::dos_name_matches(name, name))
        std::abort();
    if (host::dos_name_matches(host::dos_lower_case(pattern), host::dos_upper_case(name)) !=
        matches)
        std::abort();
    if (matches && pattern != "." && pattern != "..") {
        // The first characters only: a DOS pattern is short, and each one
        // costs a whole match.
        for (std::size_t i = 0; i < pattern.size() && i < looser_positions; ++i) {
            if (pattern[i] == '.' || pattern[i] == '*') continue;
            std::string looser = pattern;
            looser[i] = '?';
            if (!host::dos_name_matches(looser, name)) std::abort();
        }
    }
    return 0;
}
