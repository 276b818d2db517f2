// The configuration loader over any text: a fault is one line naming the
// file and a line of it; a configuration accepted holds only what the
// programs can use (volume names of two or more characters without a colon
// or separator and each once, drive letters A-Z with a target, a
// connection 1-255).
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "host/config/config.h"
#include "host/base/dos_text.h"

namespace {

bool starts_key(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '"' || c == '\'' || c == ']';
}

// Faults of the TOML library (toml++ 3.3.0) that the loader's checks before
// the parser do not keep from it: an assumption that fails (an assertion in
// a build without NDEBUG, undefined behaviour with clang's
// __builtin_assume) or an unreachable branch reached. The texts that reach
// them are left out, so that the run goes on to everything else; the inputs
// are in tests/fuzz/regressions/fuzz_config/.
//
// A table header whose key starts with a character that cannot start a key
// ("[=]", "[[[") fails an assumption in the parser's parse_key.
bool header_key_the_library_fails(std::string_view text) {
    for (std::size_t line = 0; line < text.size();) {
        std::size_t i = text.find_first_not_of(" \t", line);
        if (i != std::string_view::npos && text[i] == '[') {
            ++i;
            if (i < text.size() && text[i] == '[') ++i;
            i = text.find_first_not_of(" \t", i);
            if (i != std::string_view::npos && !starts_key(text[i])) return true;
        }
        const std::size_t end = text.find('\n', line);
        if (end == std::string_view::npos) break;
        line = end + 1;
    }
    return false;
}

// A non-ASCII character that a value's token runs into past a quote, as in
// x=9"\xc3\xa9" or [[1[["\xc3\xa9: the parser reads a number's token up to
// a value terminator, and its whitespace test reaches an unreachable branch
// on the character, which the check before the parser took for a string's.
// Left out: a quote that follows more than "=", "[", "{" and quotes since
// the last blank, line end, "]", "}", "," or "#" before such a character.
bool token_into_string_the_library_fails(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) < 0x80) continue;
        const std::size_t last = text.find_last_of(" \t\r\n]},#", i);
        const std::string_view run =
            text.substr(last == std::string_view::npos ? 0 : last + 1,
                        i - (last == std::string_view::npos ? 0 : last + 1));
        const std::size_t quote = run.find_first_of("\"'");
        if (quote != std::string_view::npos &&
            run.substr(0, quote).find_first_not_of("=[{") != std::string_view::npos)
            return true;
    }
    return false;
}

// A closing brace where an array's value should start (a=[}) fails an
// assumption in the parser's parse_value.
bool brace_in_array_the_library_fails(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '[' && text[i] != ',') continue;
        const std::size_t next = text.find_first_not_of(" \t\r\n", i + 1);
        if (next != std::string_view::npos && text[next] == '}') return true;
    }
    return false;
}

bool the_library_fails(std::string_view text) {
    return header_key_the_library_fails(text) || token_into_string_the_library_fails(text) ||
           brace_in_array_the_library_fails(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string source = "/etc/zep/zepnet.toml";
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (the_library_fails(text)) return 0;
    host::network_config cfg;
    std::string error;
    if (!host::parse_network_config(source, text, cfg, error)) {
        if (error.rfind(source + ":", 0) != 0) std::abort();
        if (error.find_first_of("\r\n") != std::string::npos) std::abort();
        const std::size_t line = std::strtoul(error.c_str() + source.size() + 1, nullptr, 10);
        if (line > static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1)
            std::abort();
        return 0;
    }
    if (cfg.source != source) std::abort();
    std::set<std::string> names;
    for (const host::volume_config& vol : cfg.volumes) {
        if (vol.name.size() < 2 || vol.name.find_first_of(":\\/ \t") != std::string::npos ||
            vol.name != host::dos_upper_case(vol.name) || vol.path.empty() ||
            !names.insert(vol.name).second)
            std::abort();
    }
    for (const auto& [letter, target] : cfg.drives) {
        if (letter < 'A' || letter > 'Z' || target.empty()) std::abort();
    }
    if (cfg.connection && (*cfg.connection < 1 || *cfg.connection > 255)) std::abort();
    if (cfg.supervisor != host::dos_upper_case(cfg.supervisor)) std::abort();
    return 0;
}
