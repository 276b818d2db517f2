#pragma once
// Checks of the configuration's text before the TOML parser sees it. The
// parser is not built to meet malformed UTF-8, and its whitespace test
// reaches an unreachable branch for many non-ASCII characters (U+00A1 to
// U+0499, for one) where it looks for whitespace: outside strings and
// comments, and after a backslash in a multi-line basic string.

#include <cstddef>
#include <optional>
#include <string_view>

namespace host {

// The offset of the first byte that does not belong to a well-formed UTF-8
// sequence (overlong forms, surrogates and code points above U+10FFFF
// included), or nullopt when the whole text is well formed.
[[nodiscard]] std::optional<std::size_t> first_invalid_utf8(std::string_view text);

// The offset of the first non-ASCII byte that stands outside a string and a
// comment (TOML allows none there), or in the whitespace after a backslash
// of a multi-line basic string; nullopt when there is none.
[[nodiscard]] std::optional<std::size_t> first_misplaced_non_ascii(std::string_view text);

// A shape of text that the parser (toml++ 3.3.0) does not refuse but trips
// over, failing an assumption it makes of its input: a table header whose
// name starts with a character no key starts with ("[=]"), a closing brace
// where an array's value belongs ("a=[}"), and a value that is neither a
// string, an array, an inline table, a whole number, true nor false (a
// date, a time, a fraction: no setting takes one, and the parser's readers
// of dates and times assume what they do not check, "d=4444-04-05 0").
// Such text is never a configuration the programs could use.
struct text_fault {
    std::size_t offset = 0;  // of the byte where the shape shows
    std::string_view what;
};
[[nodiscard]] std::optional<text_fault> first_shape_the_parser_fails(std::string_view text);

}  // namespace host
