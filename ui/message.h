#pragma once
// Message boxes: a framed box of word-wrapped text in the ZEPMSG markup,
// sized by the golden ratio, placed in the middle of the screen or against an
// anchor, coloured by its kind. show_message saves the screen under the box
// into the caller's work area and returns at once; remove_message puts the
// saved cells back.

#include <array>
#include <string>
#include <string_view>

#include "ui/message_layout.h"

namespace ui {

class screen;

// One message box, built once and handed to show_message.
struct message {
    std::string_view text;  // read up to its end or a zero byte
    char escape = ' ';      // the markup escape character, or a blank for plain text
    // Taken upper-cased: H help, N notice, W warning, any other letter (the
    // programs pass E) error.
    char kind = 'N';
    // The texts of the references escape+1 .. escape+6; an empty one inserts
    // nothing.
    std::array<std::string, 6> parameters{};
};

// A work area smaller than a box needs makes the box smaller: it is cut,
// never written beyond the area.
void show_message(screen& scr, const message& box, message_work_area work_area);
// Puts back the cells saved by the last show_message (work area unchanged
// since). Does nothing when no box was shown.
void remove_message(screen& scr);
// Anchor of the next box only: letters from S, N, E, W (at most two), a
// screen column (0-80) and row (0-25); column and row 0 mean centred.
void set_message_position(screen& scr, const char* letters, int column, int row);

}  // namespace ui
