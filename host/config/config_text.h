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

}  // namespace host
