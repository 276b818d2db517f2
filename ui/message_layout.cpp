/*
 * Measures a message text, derives a wrap width from its sizes and lays the text out as fixed-size
 * line records in the caller's buffer. The same markup reader goes over the text twice, first into
 * a sink that adds up sizes, then into one that fills the records. The calls must go measure, wrap
 * width, lay out, since each takes the result before it. A record is a start column, a length and
 * 72 text bytes, and message_line_at reads it back.
 */
#include "ui/message_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/message_markup.h"

namespace ui {

namespace {

constexpr double phi = 1.618051528930664;
constexpr double almost_one = 0.9999027252197266;
// Held in a record's start byte until finish() can centre the line; real start columns count from
// 1, so 0 is free.
constexpr std::uint8_t centred_mark = 0;

int length_of(std::string_view w) {
    return static_cast<int>(w.size());
}

class measuring_sink final : public markup_sink {
  public:
    explicit measuring_sink(diagnostic_fn report) : diagnostic_(report) {}

    void title_word(std::string_view w) override {
        // Each word counts with the blank after it; result() takes the last blank off, and its max
        // keeps an absent title at 0 instead of -1.
        title_ += length_of(w) + 1;
        longest(w);
    }
    void title_end(bool closed) override {
        if (closed) ++m.sections;
    }
    void body_word(std::string_view w) override {
        m.body_size += length_of(w) + 1;
        longest(w);
    }
    void new_line() override { ++m.line_breaks; }
    void centre_end(bool closed) override {
        if (closed) ++m.line_breaks;
    }
    void bottom_begin() override { ++m.sections; }
    void bottom_word(std::string_view w) override {
        bottom_ += length_of(w) + 1;
        longest(w);
    }
    void diagnostic(const char* message) override { diagnostic_(message); }

    message_measure result() {
        m.title_width = std::max(title_ - 1, 0);
        m.bottom_width = std::max(bottom_ - 1, 0);
        return m;
    }

  private:
    void longest(std::string_view w) { m.longest_word = std::max(m.longest_word, length_of(w)); }

    message_measure m;
    int title_ = 0;
    int bottom_ = 0;
    diagnostic_fn diagnostic_;
};

// Writes line records into the work area. Lines beyond the 23 records and
// text beyond 72 characters are cut.
class layout_sink final : public markup_sink {
  public:
    layout_sink(std::span<std::uint8_t> records, int wrap, int width, diagnostic_fn report)
        : records_(records), wrap_(wrap), width_(width), diagnostic_(report) {
        // The work area may still hold an earlier message. A length of 0 is enough to empty a
        // record, so the text bytes are left as they are.
        for (std::size_t i = 0; i < message_line_count; ++i) {
            record(static_cast<int>(i))[0] = 1;
            record(static_cast<int>(i))[1] = 0;
        }
    }

    void title_word(std::string_view w) override { append(w); }
    void title_end(bool closed) override {
        if (closed) record(index())[0] = centred_mark;
        next_record();
        next_record();  // the empty line below the title
        title_done_ = true;
    }
    void body_word(std::string_view w) override {
        start_body();
        // The length already includes the blank after the last word. With wrap 20, a line at 15
        // still takes a 5-letter word and is then full.
        if (length() + length_of(w) > wrap_) end_line();
        append(w);
    }
    void new_line() override {
        start_body();
        end_line();
    }
    void centre_begin() override {
        start_body();
        end_line();
    }
    void centre_end(bool) override {
        record(index())[0] = centred_mark;
        end_line();
    }
    void bottom_begin() override {
        finish_body();
        // finish_body has opened a record that stays empty as the gap above the bottom line. When
        // no record is left the bottom line is dropped, and marking would centre the last body
        // line instead.
        next_record();
        if (!full_) record(index())[0] = centred_mark;
    }
    void bottom_word(std::string_view w) override { append(w); }
    void diagnostic(const char* message) override { diagnostic_(message); }

    // Centring waits until here because any ended line can still widen width_. Without a bottom
    // line, the record opened by ending the body counts as an empty last line: an untitled
    // one-line body gives 3 lines.
    message_layout finish() {
        finish_body();
        const int lines = counter_;
        // Centring: a marked line shorter than W loses its trailing blank.
        for (int i = 0; i < lines; ++i) {
            std::uint8_t* r = record(i);
            if (r[0] != centred_mark) continue;
            int len = r[1];
            if (len >= width_) {
                r[0] = 1;
                continue;
            }
            if (len > 0 && r[2 + len - 1] == ' ') --len;
            r[1] = static_cast<std::uint8_t>(len);
            // With width 30, "Hello " is cut to length 5 and starts at 25 / 2 + 1 = 13.
            r[0] = static_cast<std::uint8_t>((width_ - len) / 2 + 1);
        }
        return {lines, width_};
    }

  private:
    std::uint8_t* record(int i) {
        return records_.data() + static_cast<std::size_t>(i) * message_line_size;
    }
    int index() const { return counter_ - 1; }
    int length() { return record(index())[1]; }

    // Moves to the next record; past the last one, content is dropped.
    void next_record() {
        if (counter_ < static_cast<int>(message_line_count)) {
            ++counter_;
        } else {
            full_ = true;
        }
    }

    void end_line() {
        const int len = length();
        // The text width follows the longest line actually filled, not the wrap width, and a
        // trailing blank does not count.
        if (len > width_) {
            const bool blank = record(index())[2 + len - 1] == ' ';
            width_ = std::min(len - (blank ? 1 : 0), static_cast<int>(message_line_text));
        }
        next_record();
    }

    // Without a title the box starts with one empty line.
    void start_body() {
        if (title_done_) return;
        title_done_ = true;
        next_record();
    }

    void finish_body() {
        if (body_done_) return;
        start_body();
        body_done_ = true;
        end_line();
    }

    void append(std::string_view w) {
        if (full_) return;
        std::uint8_t* r = record(index());
        const int len = r[1];
        const int n = std::min(length_of(w), static_cast<int>(message_line_text) - len);
        if (n <= 0) return;
        std::memcpy(r + 2 + len, w.data(), static_cast<std::size_t>(n));
        int new_len = len + n;
        // The blank is left out once the line reaches the wrap width, so a wrapped line never
        // exceeds it. Titles and bottom lines are not wrapped; they keep the blanks between their
        // words because the wrap width is at least their own.
        if (new_len < wrap_ && new_len < static_cast<int>(message_line_text))
            r[2 + new_len++] = ' ';
        r[1] = static_cast<std::uint8_t>(new_len);
    }

    std::span<std::uint8_t> records_;
    int wrap_;
    int width_;
    diagnostic_fn diagnostic_;
    int counter_ = 1;
    bool full_ = false;
    bool title_done_ = false;
    bool body_done_ = false;
};

}  // namespace

// h is the positive root of 2*phi*h*h + b*h - n = 0, which makes n/h + 8 equal phi * (2h + a + 8):
// the width with frame and margins against the height, each text row counting double. For n = 100
// without sections or breaks, n/h is about 20.6 and the result 21. An empty body returns early, as
// h would be 0.
int golden_width(int n, int t, int l) {
    if (n == 0) return 0;
    const double a = 2.0 * t + 1.5 * l;
    const double b = phi * (a + 8.0) - 8.0;
    const double h = (std::sqrt(8.0 * phi * n + b * b) - b) / (4.0 * phi);
    return static_cast<int>(n / h + almost_one);
}

message_measure measure_message(std::string_view text, char escape, diagnostic_fn report) {
    if (escape == ' ') {
        // Plain text has no title, bottom line or breaks to find, so the other sizes keep their
        // defaults and no diagnostic can arise here.
        message_measure plain;
        plain.body_size = length_of(text);
        return plain;
    }
    measuring_sink sink(report);
    read_message(text, escape, sink);
    return sink.result();
}

int message_wrap_width(const message_measure& measure) {
    return std::max({golden_width(measure.body_size, measure.sections, measure.line_breaks),
                     measure.title_width, measure.bottom_width, measure.longest_word});
}

message_layout lay_out_message(std::string_view text, char escape, int wrap_width,
                               const message_measure& measure, std::span<std::uint8_t> records,
                               diagnostic_fn report) {
    const int line_text = static_cast<int>(message_line_text);
    const int wrap = std::clamp(wrap_width, 1, line_text);
    const int width = std::min(
        std::max({measure.longest_word, measure.title_width, measure.bottom_width}), line_text);
    layout_sink sink(records, wrap, width, report);
    read_message(text, escape, sink);
    return sink.finish();
}

// The view points into the records, so it holds only while the work area is unchanged. The index
// counts from 0 and is not checked.
message_line_view message_line_at(std::span<const std::uint8_t> records, int index) {
    const std::uint8_t* r = records.data() + static_cast<std::size_t>(index) * message_line_size;
    return {r[0], std::string_view(reinterpret_cast<const char*>(r + 2), r[1])};
}

}  // namespace ui
