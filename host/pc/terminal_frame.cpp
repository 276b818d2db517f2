/*
 * Turns the difference between two screens of packed cells into the escape bytes that make the
 * terminal show the second. frame writes the changed cells alone, then tries scrolling a band of
 * rows first, each on a copy of the writer, and keeps the copy with the fewest bytes. Under it,
 * cells walks the screen row by row and has the cursor moved, the attribute set and a glyph or an
 * erase sent. They share at_, the believed cursor place and attribute, so the bytes must reach the
 * terminal whole and in order.
 */
#include "host/pc/terminal_frame.h"

#include <algorithm>
#include <cstdio>

#include "host/pc/pc_cp437.h"

namespace host {

namespace {

// PC colour numbers (blue 1, red 4) to ANSI ones (red 1, blue 4).
constexpr std::array<int, 8> ansi_colour = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::uint8_t blink_bit = 0x80;
constexpr char csi[] = "\x1b[";

std::size_t index(int row, int column) {
    return static_cast<std::size_t>(row * screen_columns + column);
}

void append_number(std::string& out, int n) {
    char digits[12];
    const int length = std::snprintf(digits, sizeof digits, "%d", n);
    out.append(digits, static_cast<std::size_t>(length));
}

void append_csi(std::string& out, int n, char final) {
    out += csi;
    append_number(out, n);
    out += final;
}

// Code page 437 shows 00h, 20h and FFh all as an empty cell, so an erase can stand for each of
// them. unknown_cell also ends in FFh and has to be ruled out.
bool is_blank(std::uint16_t cell) {
    const auto c = static_cast<std::uint8_t>(cell);
    return cell != unknown_cell && (c == ' ' || c == 0 || c == 0xFF);
}

bool same_row(const frame_cells& a, const frame_cells& b, int ra, int rb) {
    return std::equal(&a[index(ra, 0)], &a[index(ra, 0)] + screen_columns, &b[index(rb, 0)]);
}

}  // namespace

// The shape -1 equals no wanted shape, so the next frame sends a cursor string again; the unknown
// place and attribute force a full CUP and an SGR that begins with a reset.
void frame_writer::forget() {
    at_ = {};
    cursor_shape_ = -1;
}

// Sends only the parameters that differ. From 07h to 1Fh with 16 colours this gives ESC [ 97;44 m:
// foreground 90 + 7, background 40 + 4. With bold_for_bright it is ESC [ 1;44 m, as the lower
// three foreground bits stay 7.
void frame_writer::set_attribute(std::uint8_t attribute, std::string& out) {
    if (at_.attribute == attribute) return;
    std::string params;
    auto add = [&](int n) {
        if (!params.empty()) params += ';';
        append_number(params, n);
    };
    const int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
    const bool known = at_.attribute >= 0;
    const auto before = static_cast<std::uint8_t>(known ? at_.attribute : 0);
    // An unknown state starts from a reset, so nothing else lingers.
    if (!known) add(0);
    if (terminal_.bold_for_bright) {
        // Bold (1) and normal intensity (22) stand for the brightness bit.
        if ((fg & 0x08) != (known ? (before & 0x08) : 0)) add(fg & 0x08 ? 1 : 22);
        if (!known || (before & 0x07) != (fg & 7))
            add(30 + ansi_colour[static_cast<std::size_t>(fg & 7)]);
    } else if (!known || (before & 0x0F) != fg) {
        add((fg >= 8 ? 90 : 30) + ansi_colour[static_cast<std::size_t>(fg & 7)]);
    }
    // A reset leaves the terminal's own default colours, which need not be grey on black, so an
    // unknown state gets both colours spelt out.
    if (!known || ((before >> 4) & 0x07) != bg) add(40 + ansi_colour[static_cast<std::size_t>(bg)]);
    if ((attribute & blink_bit) != (known ? (before & blink_bit) : 0))
        add(attribute & blink_bit ? 5 : 25);
    // The attributes differ in some bit and the tests above cover all eight, so params is not
    // empty; an empty SGR would mean a reset.
    out += csi;
    out += params;
    out += 'm';
    at_.attribute = attribute;
}

void frame_writer::put_glyph(std::uint8_t c, std::string& out) {
    append_utf8(out, c == 0 ? U' ' : cp437_to_unicode(c));
    // Past the last column the terminal holds the cursor with a wrap
    // pending; its place is best not relied on.
    if (++at_.column >= screen_columns) at_ = {-1, -1, at_.attribute};
}

// The shortest of: nothing, LF, CR LF, CUF, CHA, CUP, or writing again the
// unchanged cells in between when they have the attribute in effect.
void frame_writer::move_to(int row, int column, const frame_cells& shown, std::string& out) {
    if (at_.row == row && at_.column == column) return;
    std::string best = csi;
    append_number(best, row + 1);
    best += ';';
    append_number(best, column + 1);
    best += 'H';
    auto consider = [&](std::string option) {
        if (option.size() < best.size()) best = std::move(option);
    };
    if (at_.row == row && at_.column >= 0) {
        std::string cha;
        append_csi(cha, column + 1, 'G');
        consider(cha);
        if (column > at_.column) {
            std::string cuf;
            append_csi(cuf, column - at_.column, 'C');
            consider(cuf);
            std::string again;
            bool same = true;
            // The loop stops once the copy is as long as the best move, and consider then turns it
            // down, so the cells not looked at do not matter. To cross two ASCII cells, two bytes
            // beat the four of ESC [ 2 C.
            for (int k = at_.column; k < column && same && again.size() < best.size(); ++k) {
                const std::uint16_t cell = shown[index(row, k)];
                same = cell != unknown_cell && (cell >> 8) == at_.attribute;
                const auto c = static_cast<std::uint8_t>(cell);
                append_utf8(again, c == 0 ? U' ' : cp437_to_unicode(c));
            }
            if (same) consider(again);
        }
    }
    // LF keeps the column only if the tty passes it on without adding a CR, so output processing
    // has to be off.
    if (at_.row >= 0 && row == at_.row + 1) {
        if (column == 0) consider("\r\n");
        if (column == at_.column) consider("\n");
    }
    out += best;
    at_.row = row;
    at_.column = column;
}

void frame_writer::cells(const frame_cells& shown, const frame_cells& wanted, std::string& out) {
    for (int r = 0; r < screen_rows; ++r) {
        for (int c = 0; c < screen_columns; ++c) {
            const std::size_t i = index(r, c);
            if (shown[i] == wanted[i]) continue;
            move_to(r, c, shown, out);
            set_attribute(static_cast<std::uint8_t>(wanted[i] >> 8), out);
            if (terminal_.erase_in_colour && is_blank(wanted[i])) {
                // Blanks of one attribute up to the last one that changed:
                // erased (EL to the end of the row, else ECH) when shorter.
                int run = 0, changed = 0;
                while (c + run < screen_columns && wanted[i + run] == wanted[i]) {
                    if (shown[i + run] != wanted[i + run]) changed = run + 1;
                    ++run;
                }
                std::string erase;
                if (c + run == screen_columns) {
                    erase = std::string(csi) + "K";
                } else {
                    append_csi(erase, changed, 'X');
                    run = changed;
                }
                // Five changed blanks in mid-row cost 5 bytes as spaces but 4 as ESC [ 5 X, so
                // they are erased; four are written out. An erase leaves the cursor in place, so
                // at_ stays true, and c goes to the run's last cell for the loop to step past.
                if (static_cast<int>(erase.size()) < changed) {
                    out += erase;
                    c += run - 1;
                    continue;
                }
            }
            put_glyph(static_cast<std::uint8_t>(wanted[i]), out);
        }
    }
}

// Scrolls rows top..bottom by `lines` (up when positive) inside a scroll
// region; the rows that come in are not known until written.
void frame_writer::scroll_band(frame_cells& shown, int top, int bottom, int lines,
                               std::string& out) {
    out += csi;
    append_number(out, top + 1);
    out += ';';
    append_number(out, bottom + 1);
    out += 'r';
    at_.row = at_.column = -1;  // the region moves the cursor home
    move_to(lines > 0 ? bottom : top, 0, shown, out);
    // LF scrolls only on the region's bottom row and ESC M only on its top row; elsewhere they
    // would just move the cursor, hence the move before.
    for (int n = 0; n < std::abs(lines); ++n) out += lines > 0 ? "\n" : "\x1bM";
    out += csi;
    out += 'r';
    at_.row = at_.column = -1;
    frame_cells moved = shown;
    for (int r = top; r <= bottom; ++r) {
        const int from = r + lines;
        for (int c = 0; c < screen_columns; ++c)
            moved[index(r, c)] =
                from >= top && from <= bottom ? shown[index(from, c)] : unknown_cell;
    }
    shown = moved;
}

// The returned bytes must be written: shown and the writer's state are updated as if the terminal
// already had them.
std::string frame_writer::frame(frame_cells& shown, const frame_cells& wanted,
                                const frame_cursor& cursor) {
    std::string out;
    if (cursor.shape != cursor_shape_ && cursor.shape == 0) out += terminal_.hide_cursor;
    frame_writer plain = *this;
    std::string plain_out;
    plain.cells(shown, wanted, plain_out);
    frame_cells best_shown = wanted;
    // The longest band of rows that a one-line scroll up or down would put
    // in place, tried against writing the cells alone.
    if (terminal_.scroll_region) {
        for (int lines : {1, -1}) {
            int best_top = 0, best_length = 0;
            for (int top = 0; top < screen_rows;) {
                int length = 0;
                // A row joins the band when it equals the shown row below it (above it for -1) and
                // is not already right where it stands, so unchanged rows do not lengthen a band.
                while (top + length < screen_rows && top + length + lines >= 0 &&
                       top + length + lines < screen_rows &&
                       same_row(wanted, shown, top + length, top + length + lines) &&
                       !same_row(wanted, shown, top + length, top + length))
                    ++length;
                if (length > best_length) best_top = top, best_length = length;
                top += length + 1;
            }
            if (best_length < 2) continue;
            // The region has to hold the source rows too. Wanted rows 3 to 7 found in shown rows 4
            // to 8 scroll up in region 3 to 8; rows 4 to 8 found in 3 to 7 scroll down in the same
            // region.
            const int top = lines > 0 ? best_top : best_top - 1;
            const int bottom = lines > 0 ? best_top + best_length : best_top + best_length - 1;
            if (top < 0 || bottom >= screen_rows) continue;
            frame_writer trial = *this;
            frame_cells scrolled = shown;
            std::string trial_out;
            trial.scroll_band(scrolled, top, bottom, lines, trial_out);
            trial.cells(scrolled, wanted, trial_out);
            if (trial_out.size() < plain_out.size()) {
                plain = trial;
                plain_out = std::move(trial_out);
            }
        }
    }
    *this = plain;
    out += plain_out;
    shown = best_shown;
    if (cursor.shape != 0) {
        move_to(cursor.row, cursor.column, shown, out);
        if (cursor.shape != cursor_shape_)
            out += cursor.shape == 2 ? terminal_.block_cursor : terminal_.show_cursor;
    }
    cursor_shape_ = cursor.shape;
    return out;
}

}  // namespace host
