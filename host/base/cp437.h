#pragma once
// Code page 437, the PC's character set of every text the data files hold:
// the Unicode character of each byte, and text converted both ways.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

char32_t cp437_to_unicode(std::uint8_t c);
// The byte for a Unicode character, or -1 when code page 437 has none.
int cp437_from_unicode(char32_t u);
// Appends a character of the Basic Multilingual Plane (every glyph of the
// code page lies there) in UTF-8.
void append_utf8(std::string& out, char32_t u);

// Code page 437 bytes as UTF-8 text.
std::string cp437_text_to_utf8(std::string_view text);
// UTF-8 text as code page 437 bytes; nullopt for text that is not UTF-8,
// holds a control character, or a character the code page lacks.
std::optional<std::string> utf8_to_cp437_text(std::string_view text);

}  // namespace host
