// Message boxes: measuring, layout, placement, the screen save and the frame.

#include "ui/message.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>

#include "host/base/dos_text.h"
#include "host/base/pc_constants.h"
#include "host/pc/pc.h"
#include "ui/message_layout.h"
#include "ui/message_markup.h"
#include "ui/screen.h"

namespace ui {

namespace {

constexpr int screen_width = host::screen_columns;
constexpr int screen_height = host::screen_rows;
// Text 30 cells wide thus needs a box of 38.
constexpr int frame_and_margins = 8;  // frame, three blanks each side
constexpr int text_column_offset = 4;

// Screen cells counted from 1, with both edges inside the box: left 21 and right 60 make a width
// of 40.
struct box_rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// A diagnostic goes to the standard error handle, framed by line breaks,
// and waits for one key, which is discarded.
struct diagnostic_report {
    screen& scr;
    void operator()(const char* message) const {
        host::pc_console_write(std::string("\n") + message + "\n");
        scr.wait_for_key();
    }
};

std::uint8_t box_colour(char kind, bool mono) {
    // Clearing bit 0x20 upper-cases a letter, so 'h' (0x68) selects the same colour as 'H' (0x48).
    switch (kind & ~0x20) {
        case 'H':
            return mono ? 0x07 : 0x20;
        case 'N':
            return mono ? 0x70 : 0x30;
        case 'W':
            return mono ? 0x70 : 0x0E;
        default:
            return mono ? 0x0F : 0x4F;
    }
}

bool has_letter(const screen::message_box_state& box, char c) {
    return box.anchor_letters.find(c) != std::string::npos;
}

// The box of `width` x `height` cells against the anchor (centred without
// one), moved inside the screen where the anchor would put it outside.
box_rect place_box(const screen::message_box_state& anchor, int width, int height) {
    int x = anchor.anchor_column, y = anchor.anchor_row;
    bool south = has_letter(anchor, 'S'), north = has_letter(anchor, 'N');
    bool east = has_letter(anchor, 'E'), west = has_letter(anchor, 'W');
    // Column 0 alone decides for centring; the letters are then ignored. A 40 x 10 box gets x = 20
    // and y = 7, and the south and east rules below add one to each: rows 8 to 17, columns 21 to
    // 60.
    if (anchor.anchor_column == 0) {
        x = (screen_width - width) / 2;
        y = (screen_height - height) / 2;
        south = east = true;
        north = west = false;
    }
    box_rect r;
    // South puts the top edge just below the anchor row, north the bottom edge just above it, and
    // south wins when both are given. With neither, the box straddles the row: height 10 at row 12
    // covers rows 7 to 16. The columns follow the same pattern.
    if (south) {
        r.top = y + 1;
    } else if (north) {
        r.top = y - 1 - height + 1;
    } else {
        r.top = y + height / 2 - 1 - height + 1;
    }
    if (east) {
        r.left = x + 1;
    } else if (west) {
        r.left = x - 1 - width + 1;
    } else {
        r.left = x + width / 2 - 1 - width + 1;
    }
    // The box must not be larger than the screen, or the lower bound of the clamp would exceed the
    // upper one. A 10-row box south of row 25 would start at row 26 and is moved up to row 16.
    r.top = std::clamp(r.top, 1, screen_height - height + 1);
    r.left = std::clamp(r.left, 1, screen_width - width + 1);
    r.bottom = r.top + height - 1;
    r.right = r.left + width - 1;
    return r;
}

void draw_frame(screen& scr, const box_rect& box) {
    const int inner = box.width() - 2;
    // Positions here are relative to the viewport, so the viewport must already be set to exactly
    // this box.
    scr.viewport_clear();
    scr.viewport_goto(1, 1);
    using namespace host::glyph;
    scr.viewport_put_char(double_top_left);
    for (int i = 0; i < inner; ++i) scr.viewport_put_char(double_horizontal);
    scr.viewport_put_char(double_top_right);
    for (int row = 2; row < box.height(); ++row) {
        scr.viewport_goto(row, 1);
        scr.viewport_put_char(double_vertical);
        scr.viewport_goto(row, box.width());
        scr.viewport_put_char(double_vertical);
    }
    scr.viewport_goto(box.height(), 1);
    scr.viewport_put_char(double_bottom_left);
    for (int i = 0; i < inner; ++i) scr.viewport_put_char(double_horizontal);
    scr.viewport_write_cell(double_bottom_right);  // the last cell: written without scrolling
}

// The saved cells are kept as pairs of bytes, character then attribute.
void copy_cells(screen& scr, const box_rect& box, std::span<std::uint8_t> cells, bool save) {
    std::size_t at = 0;
    for (int row = box.top; row <= box.bottom; ++row) {
        for (int column = box.left; column <= box.right; ++column, at += 2) {
            if (save) {
                const cell saved = scr.read_screen_cell(row, column);
                cells[at] = saved.character;
                cells[at + 1] = saved.attribute;
            } else {
                scr.write_screen_cell(row, column, {cells[at], cells[at + 1]});
            }
        }
    }
}

// The lines laid out in the records, each in its row inside the frame.
void write_lines(screen& scr, std::span<std::uint8_t> records, int height) {
    // The height may have been cut to fit the work area, so only the records that fit between the
    // frame rows are written: height 5 puts records 0 to 2 in rows 2 to 4.
    for (int k = 1; k <= height - 2; ++k) {
        const message_line_view line = message_line_at(records, k - 1);
        if (line.text.empty()) continue;
        // Gives the text the ending NUL the view does not promise; a line may have at most
        // message_line_text characters.
        char field[message_line_text + 1];
        std::memcpy(field, line.text.data(), line.text.size());
        field[line.text.size()] = '\0';
        scr.viewport_put_field(field, k + 1, line.start + text_column_offset,
                               static_cast<int>(line.text.size()) + 2);
    }
}

// Saves the cells under the box into the work area, then draws the box
// with its lines in the colour of its kind.
void draw_box(screen& scr, const box_rect& box, char kind, message_work_area work_area,
              std::span<std::uint8_t> records) {
    screen::message_box_state& state = scr.message_box;
    scr.set_viewport(box.left, box.top, box.right, box.bottom);
    scr.current_attribute = box_colour(kind, in_monochrome_mode());
    state.saved_area = work_area.subspan(message_lines_size,
                                         static_cast<std::size_t>(2 * box.width() * box.height()));
    state.left = box.left;
    state.top = box.top;
    state.right = box.right;
    state.bottom = box.bottom;
    copy_cells(scr, box, state.saved_area, true);
    draw_frame(scr, box);
    write_lines(scr, records, box.height());
}

}  // namespace

void show_message(screen& scr, const message& box, message_work_area work_area) {
    const char escape = box.escape;
    screen::message_box_state& state = scr.message_box;
    const diagnostic_report report{scr};
    const std::uint8_t saved_attribute = scr.current_attribute;
    const viewport_state saved_viewport = scr.viewport;

    const auto length =
        static_cast<int>(std::min<std::size_t>(box.text.size(), std::numeric_limits<int>::max()));
    const std::string expanded =
        expand_message_text(box.text.data(), length, escape, box.parameters);
    const message_measure measure = measure_message(expanded, escape, report);
    const int wrap = message_wrap_width(measure);

    // A work area too small for the line records shows no box at all.
    state.saved_area = {};
    if (work_area.size() >= message_lines_size) {
        const auto records = work_area.first(message_lines_size);
        const message_layout layout =
            lay_out_message(expanded, escape, wrap, measure, records, report);
        // A work area too small for the saved cells gets a box cut to the
        // rows it can hold.
        const int width = layout.width + frame_and_margins;
        const auto room_rows = static_cast<int>((work_area.size() - message_lines_size) /
                                                (2 * static_cast<std::size_t>(width)));
        const int height = std::min(layout.lines + 2, room_rows);
        if (height >= 3)
            draw_box(scr, place_box(state, width, height), box.kind, work_area, records);
    }

    scr.current_attribute = saved_attribute;
    scr.viewport = saved_viewport;
    state.anchor_column = 0;
    state.anchor_row = 0;
}

void remove_message(screen& scr) {
    const screen::message_box_state& state = scr.message_box;
    // The state describes one box only: a second show_message replaces the edges and saved area of
    // the first, so just the latest box can be taken away.
    if (state.saved_area.empty()) return;
    const viewport_state saved_viewport = scr.viewport;
    const box_rect box{state.left, state.top, state.right, state.bottom};
    // The cells go back where the box was drawn, in the columns of the mode.
    scr.set_viewport(box.left, box.top, box.right, box.bottom);
    copy_cells(scr, box, state.saved_area, false);
    scr.viewport = saved_viewport;
}

void set_message_position(screen& scr, const char* letters, int column, int row) {
    screen::message_box_state& anchor = scr.message_box;
    const std::string given = letters ? letters : "";
    // More than two letters leave the earlier anchor wholly unchanged. A null pointer counts as no
    // letters, which centres the box on the anchor cell.
    if (given.size() > 2) return;
    anchor.anchor_letters.clear();
    for (char c : given) anchor.anchor_letters += host::dos_upper(c);
    if (column > screen_width) return;
    anchor.anchor_column = column;
    anchor.anchor_row = row;
    // A row below the screen cancels the anchor by way of the column, the only value place_box
    // tests for centring.
    if (row > screen_height) anchor.anchor_column = 0;
}

}  // namespace ui
