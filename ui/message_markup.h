#pragma once
// The ZEPMSG markup reader: tokens and grammar of a message text, reported
// to a sink, so the measuring pass and the layout pass read a text the same
// way and meet the same diagnostics.

#include <array>
#include <string>
#include <string_view>

namespace ui {

// Words count with their first 40 characters only.
constexpr std::size_t markup_word_limit = 40;

class markup_sink {
  public:
    virtual ~markup_sink() = default;
    virtual void title_word(std::string_view) {}
    virtual void title_end(bool /*closed*/) {}
    virtual void body_word(std::string_view) {}
    virtual void new_line() {}
    virtual void centre_begin() {}
    virtual void centre_end(bool /*closed*/) {}
    virtual void bottom_begin() {}
    virtual void bottom_word(std::string_view) {}
    virtual void diagnostic(const char* message) = 0;
};

// The text of a message: the first `length` bytes, up to a zero byte, with
// the parameter references escape+1 .. escape+6 replaced (markup only).
std::string expand_message_text(const char* text, int length, char escape,
                                const std::array<std::string, 6>& parameters);

// Reads `text` (already expanded) with the markup grammar, or as plain words
// when `escape` is a blank.
void read_message(std::string_view text, char escape, markup_sink& sink);

}  // namespace ui
