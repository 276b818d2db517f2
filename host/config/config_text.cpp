#include "host/config/config_text.h"

#include <cstdint>
#include <string>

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

namespace {

// What ends a value's token for the parser: whitespace (vertical tab and
// form feed included), a closing bracket or brace, a comma, a comment.
bool ends_value(char c) {
    return c == ' ' || c == '\t' || (c >= '\n' && c <= '\r') || c == ']' || c == '}' || c == ',' ||
           c == '#';
}

bool is_bare_key_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The offset just past the string that starts at `at`: its closing quote,
// else the line end for a one-line string, else the end of the text.
std::size_t after_string(std::string_view text, std::size_t at) {
    const char quote = text[at];
    const bool basic = quote == '"';
    const std::string_view triple = basic ? "\"\"\"" : "'''";
    if (starts_with_at(text, at, triple)) {
        for (std::size_t i = at + 3; i < text.size(); ++i) {
            if (basic && text[i] == '\\') {
                ++i;
            } else if (starts_with_at(text, i, triple)) {
                return after_closing(text, i, quote);
            }
        }
        return text.size();
    }
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (basic && text[i] == '\\') {
            ++i;
        } else if (text[i] == quote) {
            return i + 1;
        } else if (text[i] == '\n') {
            return i;
        }
    }
    return text.size();
}

bool is_hex_digit(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A whole number as TOML writes it: decimal with an optional sign, or 0x,
// 0o, 0b and digits of the base (underscores between digits are the
// parser's to check).
bool whole_number(std::string_view token) {
    auto digits = [](std::string_view rest, auto is_digit_of_base) {
        if (rest.empty()) return false;
        for (char c : rest)
            if (c != '_' && !is_digit_of_base(c)) return false;
        return true;
    };
    if (token.size() > 2 && token[0] == '0') {
        const std::string_view rest = token.substr(2);
        switch (token[1]) {
            case 'x':
                return digits(rest, is_hex_digit);
            case 'o':
                return digits(rest, [](char c) { return c >= '0' && c <= '7'; });
            case 'b':
                return digits(rest, [](char c) { return c == '0' || c == '1'; });
            default:
                break;
        }
    }
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) token.remove_prefix(1);
    return !token.empty() && is_digit(token[0]) && digits(token, is_digit);
}

// A value that does not start with a quote, bracket or brace: the parser
// scans it up to the next character that ends a value, testing each one
// for whitespace, which fails for many non-ASCII characters, and then reads
// it as what its characters suggest, on assumptions about the rest that its
// date, time and date-time readers do not check. No setting takes a date, a
// time or a fraction, so such a value is refused before the parser: only
// whole numbers and true and false go on to it.
std::optional<text_fault> value_token_fault(std::string_view text, std::size_t start,
                                            std::size_t& end) {
    for (end = start; end < text.size() && !ends_value(text[end]); ++end) {
    }
    const std::string_view token = text.substr(start, end - start);
    if (token == "true" || token == "false" || whole_number(token)) return std::nullopt;
    return text_fault{start, "a value that is not a string, a whole number, true or false"};
}

}  // namespace

std::optional<text_fault> first_shape_the_parser_fails(std::string_view text) {
    // Open arrays ('['), inline tables ('{') and the table header ('h').
    std::string open;
    bool line_start = true;
    bool value_expected = false;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++at;
            continue;
        }
        if (c == '\n') {
            line_start = true;
            if (open.empty() || open.back() != '[') value_expected = false;
            ++at;
            continue;
        }
        const bool header = line_start && open.empty() && c == '[';
        line_start = false;
        if (c == '#') {
            const std::size_t end = text.find('\n', at);
            at = end == std::string_view::npos ? text.size() : end;
            continue;
        }
        if (c == '"' || c == '\'') {
            at = after_string(text, at);
            value_expected = false;
            continue;
        }
        if (header) {
            std::size_t name = at + 1;
            const bool array_header = name < text.size() && text[name] == '[';
            if (array_header) ++name;
            const std::size_t blanks = name;
            while (name < text.size() && (text[name] == ' ' || text[name] == '\t')) ++name;
            // "[ [" is the parser's own fault: brackets of an array header
            // apart.
            const bool apart =
                !array_header && name > blanks && name < text.size() && text[name] == '[';
            if (name < text.size() && !is_bare_key_character(text[name]) && text[name] != '"' &&
                text[name] != '\'' && text[name] != ']' && !apart)
                return text_fault{name, "a table header without a name"};
            open += 'h';
            at = name;
            value_expected = false;
            continue;
        }
        const bool in_array = !open.empty() && open.back() == '[';
        switch (c) {
            case '[':
                open += '[';
                value_expected = true;
                break;
            case '{':
                open += '{';
                value_expected = false;
                break;
            case '}':
                if (in_array && value_expected)
                    return text_fault{at, "a closing brace where a value of an array belongs"};
                [[fallthrough]];
            case ']':
                if (!open.empty()) open.pop_back();
                value_expected = false;
                break;
            case ',':
                value_expected = in_array;
                break;
            case '=':
                value_expected = true;
                break;
            default:
                if (value_expected) {
                    std::size_t end = at;
                    if (auto fault = value_token_fault(text, at, end)) return fault;
                    at = end;
                    value_expected = false;
                    continue;
                }
                break;
        }
        ++at;
    }
    return std::nullopt;
}

}  // namespace host
