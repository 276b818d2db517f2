#pragma once
// Sizing and layout of a message box: the measuring pass, the golden-ratio
// width and the line records laid out in the work area.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace ui {

// The work area every interactive program allocates once: 23 line records of
// 74 bytes, then the saved cells (2 bytes each) of the box.
constexpr std::size_t message_work_area_size = 8192;
constexpr std::size_t message_line_count = 23;
constexpr std::size_t message_line_text = 72;
constexpr std::size_t message_line_size = 2 + message_line_text;
constexpr std::size_t message_lines_size = message_line_count * message_line_size;
// The largest box (80 x 25 cells) needs this much.
constexpr std::size_t message_work_area_min = message_lines_size + 80 * 25 * 2;
static_assert(message_work_area_min == 5702);

using message_work_area = std::span<std::uint8_t>;

// Where a diagnostic goes (it reports and waits for a key).
using diagnostic_fn = std::function<void(const char* message)>;

// The golden width for a body of `n` characters, `t` sections (title and
// bottom line) and `l` line breaks.
int golden_width(int n, int t, int l);

struct message_measure {
    int body_size = 0;  // N
    int title_width = 0;
    int bottom_width = 0;
    int longest_word = 15;  // at least 15
    int sections = 0;       // T
    int line_breaks = 0;    // L
};

// Measures a markup text (diagnostics go to `report`); plain text counts
// its bytes.
message_measure measure_message(std::string_view text, char escape, diagnostic_fn report);

// The wrap width of a box: the golden width, but at least the title, the
// bottom line and the longest word.
int message_wrap_width(const message_measure& measure);

struct message_layout {
    int lines = 0;  // lines of the box (records used)
    int width = 0;  // text width W
};

// Lays the text out into the line records at the front of `records`
// (message_lines_size bytes) with the given wrap width; records are cut to
// their 23 lines of 72 characters.
message_layout lay_out_message(std::string_view text, char escape, int wrap_width,
                               const message_measure& measure, std::span<std::uint8_t> records,
                               diagnostic_fn report);

// A line record of the work area.
struct message_line_view {
    int start;  // column in the text area, counted from 1
    std::string_view text;
};
message_line_view message_line_at(std::span<const std::uint8_t> records, int index);

}  // namespace ui
