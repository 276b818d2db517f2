#include "host/config/config_text.h"

#include <cstdint>

namespace host {

namespace {

constexpr bool continuation(std::uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed sequence at the start of `text`, 0 when
// there is none. The ranges of the second byte rule out overlong forms,
// surrogates (ED A0-BF) and code points above U+10FFFF (F4 90-BF).
std::size_t sequence_length(std::string_view text) {
    const auto lead = static_cast<std::uint8_t>(text[0]);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    const auto second = static_cast<std::uint8_t>(text[1]);
    if (second < low || second > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!continuation(static_cast<std::uint8_t>(text[i]))) return 0;
    return length;
}

}  // namespace

std::optional<std::size_t> first_invalid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequence_length(text.substr(at));
        if (length == 0) return at;
        at += length;
    }
    return std::nullopt;
}

namespace {

enum class lexical { plain, comment, basic, literal, multi_basic, multi_literal, trimming };

bool is_toml_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool starts_with_at(std::string_view text, std::size_t at, std::string_view what) {
    return text.substr(at, what.size()) == what;
}

// The end of a multi-line string's closing delimiter at `at`: up to two of
// its quotes may belong to the string itself.
std::size_t after_closing(std::string_view text, std::size_t at, char quote) {
    std::size_t end = at + 3;
    while (end < text.size() && end < at + 5 && text[end] == quote) ++end;
    return end;
}

}  // namespace

std::optional<std::size_t> first_misplaced_non_ascii(std::string_view text) {
    lexical state = lexical::plain;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const bool non_ascii = static_cast<unsigned char>(c) >= 0x80;
        switch (state) {
            case lexical::plain:
                if (non_ascii) return at;
                if (c == '#') {
                    state = lexical::comment;
                } else if (starts_with_at(text, at, "\"\"\"")) {
                    state = lexical::multi_basic;
                    at += 3;
                    continue;
                } else if (starts_with_at(text, at, "'''")) {
                    state = lexical::multi_literal;
                    at += 3;
                    continue;
                } else if (c == '"') {
                    state = lexical::basic;
                } else if (c == '\'') {
                    state = lexical::literal;
                }
                break;
            case lexical::comment:
                if (c == '\n') state = lexical::plain;
                break;
            case lexical::basic:
                if (c == '\\') {
                    at += 2;
                    continue;
                }
                if (c == '"' || c == '\n') state = lexical::plain;
                break;
            case lexical::literal:
                if (c == '\'' || c == '\n') state = lexical::plain;
                break;
            case lexical::multi_basic:
                if (c == '\\') {
                    // The parser tests the character after a backslash for
                    // whitespace, and then every character of the trimmed
                    // line break.
                    if (at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0x80)
                        return at + 1;
                    if (at + 1 < text.size() && !is_toml_space(text[at + 1])) {
                        at += 2;
                        continue;
                    }
                    state = lexical::trimming;
                } else if (starts_with_at(text, at, "\"\"\"")) {
                    at = after_closing(text, at, '"');
                    state = lexical::plain;
                    continue;
                }
                break;
            case lexical::trimming:
                if (non_ascii) return at;
                if (!is_toml_space(c)) {
                    state = lexical::multi_basic;
                    continue;
                }
                break;
            case lexical::multi_literal:
                if (starts_with_at(text, at, "'''")) {
                    at = after_closing(text, at, '\'');
                    state = lexical::plain;
                    continue;
                }
                break;
        }
        ++at;
    }
    return std::nullopt;
}

}  // namespace host
