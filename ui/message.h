#pragma once
// Message boxes: a framed box of word-wrapped text in the ZEPMSG markup,
// sized by the golden ratio, placed in the middle of the screen or against an
// anchor, coloured by its kind. show_message saves the screen under the box
// into the caller's work area and returns at once; remove_message puts the
// saved cells back.

#include "ui/message_layout.h"

namespace ui {

class screen;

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
