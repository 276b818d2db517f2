/*
 * Reads a message text from front to back and reports what it finds to a sink. A tokenizer splits
 * the text into words and escape marks; a parser holding one current token checks the order of
 * optional title, body and optional bottom line, calling the sink as it goes. With a blank as
 * escape there is no markup and the text is just words. Parameter references are replaced
 * beforehand by a separate function.
 */
#include "ui/message_markup.h"

#include <algorithm>

namespace ui {

namespace {

enum class token_kind { word, new_line, centre, title, bottom, no_op, unknown, end };

struct token {
    token_kind kind;
    std::string_view text;
};

bool separator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

class tokenizer {
  public:
    tokenizer(std::string_view text, char escape) : text_(text), escape_(escape) {}

    token next() {
        while (pos_ < text_.size() && separator(text_[pos_])) ++pos_;
        if (pos_ >= text_.size()) return {token_kind::end, {}};
        if (markup() && text_[pos_] == escape_) {
            ++pos_;
            if (pos_ >= text_.size()) return {token_kind::unknown, {}};
            // The letter after the escape counts with bit 5 cleared (either
            // case); any other character is read again as the next token.
            switch (static_cast<char>(text_[pos_] & ~0x20)) {
                case 'N':
                    ++pos_;
                    return {token_kind::new_line, {}};
                case 'C':
                    ++pos_;
                    return {token_kind::centre, {}};
                case 'T':
                    ++pos_;
                    return {token_kind::title, {}};
                case 'B':
                    ++pos_;
                    return {token_kind::bottom, {}};
                case 'H':
                    ++pos_;
                    return {token_kind::no_op, {}};
                default:
                    return {token_kind::unknown, {}};
            }
        }
        const std::size_t start = pos_;
        // A word also ends at an escape, so with `$` as escape `Disk$Nfull` gives a word, a line
        // break and a word without any blanks.
        while (pos_ < text_.size() && !separator(text_[pos_]) &&
               !(markup() && text_[pos_] == escape_)) {
            ++pos_;
        }
        // pos_ has passed the whole word, so characters beyond the limit are dropped and don't
        // come back as a second word. The token is a view into the caller's text, which must
        // outlive it.
        const std::size_t length = std::min(pos_ - start, markup_word_limit);
        return {token_kind::word, text_.substr(start, length)};
    }

  private:
    bool markup() const { return escape_ != ' '; }

    std::string_view text_;
    char escape_;
    std::size_t pos_ = 0;
};

class markup_parser {
  public:
    markup_parser(std::string_view text, char escape, markup_sink& sink)
        : tokens_(text, escape), sink_(sink) {}

    void run() {
        advance();
        // A title counts only as the very first token. A later title mark ends the body and lands
        // in the last test below, as does an unknown token; the text after it isn't read.
        if (current_.kind == token_kind::title) title();
        if (!body()) sink_.diagnostic("ZEPMSG: body missing");
        if (current_.kind == token_kind::bottom) bottom();
        if (current_.kind != token_kind::end) sink_.diagnostic("ZEPMSG: some strange ending!");
    }

  private:
    void advance() { current_ = tokens_.next(); }

    // Words and no-ops, handed to `word`; stops at any other token.
    template <class Fn>
    void words(Fn word) {
        // On entry current_ must already hold the first candidate. On return it holds the token
        // that stopped the loop, which the callers test as their closing mark.
        for (;; advance()) {
            if (current_.kind == token_kind::word) {
                word(current_.text);
            } else if (current_.kind != token_kind::no_op) {
                return;
            }
        }
    }

    void title() {
        advance();
        words([&](std::string_view w) { sink_.title_word(w); });
        const bool closed = current_.kind == token_kind::title;
        if (closed) {
            advance();
        } else {
            // The words so far stay the title, and the body starts at the token that stopped them.
            sink_.diagnostic("ZEPMSG: $T expected");
        }
        sink_.title_end(closed);
    }

    // True when the body had at least one element.
    bool body() {
        bool any = false;
        // `any` is set after each element read, no-ops included, so a body of nothing but `$H`
        // counts as present. The continue below runs this step too.
        for (;; any = true) {
            const token_kind kind = current_.kind;
            if (kind == token_kind::word) {
                sink_.body_word(current_.text);
            } else if (kind == token_kind::new_line) {
                sink_.new_line();
            } else if (kind == token_kind::centre) {
                centre();
                continue;  // centre() has read past its closing mark
            } else if (kind != token_kind::no_op) {
                return any;
            }
            advance();
        }
    }

    void centre() {
        sink_.centre_begin();
        advance();
        // Centred words go through body_word and so wrap and count like other body text; the begin
        // and end calls alone set them apart.
        words([&](std::string_view w) { sink_.body_word(w); });
        const bool closed = current_.kind == token_kind::centre;
        if (closed) {
            advance();
        } else {
            sink_.diagnostic("ZEPMSG: $C expected");
        }
        sink_.centre_end(closed);
    }

    void bottom() {
        sink_.bottom_begin();
        advance();
        words([&](std::string_view w) { sink_.bottom_word(w); });
        if (current_.kind == token_kind::bottom) {
            advance();
        } else {
            sink_.diagnostic("ZEPMSG: $B expected");
        }
    }

    tokenizer tokens_;
    markup_sink& sink_;
    token current_{token_kind::end, {}};
};

}  // namespace

// Inserted text isn't searched for further references, but read_message() will see any markup
// inside it. With `$` as escape, `$2` becomes parameters[1], while `$7` is copied unchanged. A
// null text gives an empty string.
std::string expand_message_text(const char* text, int length, char escape,
                                const std::array<std::string, 6>& parameters) {
    std::string out;
    if (!text) return out;
    for (int i = 0; i < length && text[i] != '\0'; ++i) {
        const char c = text[i];
        if (escape != ' ' && c == escape && i + 1 < length && text[i + 1] >= '1' &&
            text[i + 1] <= '6') {
            out += parameters[static_cast<std::size_t>(text[i + 1] - '1')];
            ++i;
            continue;
        }
        out += c;
    }
    return out;
}

void read_message(std::string_view text, char escape, markup_sink& sink) {
    if (escape != ' ') {
        markup_parser(text, escape, sink).run();
        return;
    }
    tokenizer tokens(text, escape);
    bool any = false;
    // Without an escape the tokenizer returns words and the end token only, and line feeds count
    // as blanks.
    for (token t = tokens.next(); t.kind == token_kind::word; t = tokens.next()) {
        sink.body_word(t.text);
        any = true;
    }
    if (!any) sink.diagnostic("ZEPMSG: body missing");
}

}  // namespace ui
