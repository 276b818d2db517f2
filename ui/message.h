#pragma once
// Message boxes: a framed box of word-wrapped text in the ZEPMSG markup,
// sized by the golden ratio, placed in the middle of the screen or against an
// anchor, coloured by its kind. show_message saves the screen under the box
// into the caller's work area and returns at once; remove_message puts the
// saved cells back.

#include <cstddef>
#include <cstdint>
#include <span>

namespace ui {

class screen;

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

// Kind letters (taken upper-cased): H help, N notice, W warning, any other
// letter (the programs pass E) error.
// `text`: the first `length` bytes are read (a zero byte also ends it);
// `escape`: the markup escape character, or a blank for plain text. A work
// area smaller than a box needs makes the box smaller: it is cut, never
// written beyond the area.
void show_message(screen& scr, const char* text, int length, char escape, char kind,
                  message_work_area work_area);
// Puts back the cells saved by the last show_message (work area unchanged
// since). Does nothing when no box was shown.
void remove_message(screen& scr);
// Anchor of the next box only: letters from S, N, E, W (at most two), a
// screen column (0-80) and row (0-25); column and row 0 mean centred.
void set_message_position(screen& scr, const char* letters, int column, int row);
// The six texts of the references escape+1 .. escape+6 (copied; a null
// reference is an empty text). A parameter never set inserts nothing.
void set_message_parameters(screen& scr, const char* p1, const char* p2, const char* p3,
                            const char* p4, const char* p5, const char* p6);

}  // namespace ui
