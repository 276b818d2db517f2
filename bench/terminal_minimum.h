#pragma once
// The fewest bytes an ANSI terminal (xterm and its kin, UTF-8, 16 colours)
// needs to show the cells that changed between two frames of the emulated
// screen: every changed cell's glyph, the shortest attribute change (one
// SGR) where its attribute differs from the one in effect, and the shortest
// cursor move (CUP, CHA, CUF, LF, CR LF, or writing the unchanged cells in
// between again) to each run of changed cells, runs of blanks erased (ECH,
// EL) where that is shorter than writing them; or, where cheaper, first a
// scroll of the rows that changed (scroll region, line feeds or reverse
// index, region reset) and then the cells that still differ. The encoder
// keeps the cursor and the attribute from frame to frame, as the terminal
// does.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "host/pc/pc.h"
#include "host/pc/pc_cp437.h"

namespace bench {

class minimal_encoder {
  public:
    using screen = std::array<std::uint16_t, host::screen_rows * host::screen_columns>;

    // Bytes to go from `before` to `after`, then to put the cursor at
    // (cursor_row, cursor_column) when it is shown (cursor_row < 0: hidden).
    long frame(const screen& before, const screen& after, int cursor_row, int cursor_column) {
        minimal_encoder best = *this;
        long least = best.cells(before, after, cursor_row, cursor_column);
        // Scrolls of any band of rows between the first and the last row
        // that changed, by up to two lines either way.
        std::array<bool, host::screen_rows> changed{};
        for (int r = 0; r < host::screen_rows; ++r)
            changed[static_cast<std::size_t>(r)] =
                !std::equal(&before[index(r, 0)], &before[index(r, 0)] + host::screen_columns,
                            &after[index(r, 0)]);
        constexpr int most_lines = 2;
        for (int top = 0; top < host::screen_rows; ++top) {
            if (!changed[static_cast<std::size_t>(top)]) continue;
            for (int bottom = top + 1; bottom < host::screen_rows; ++bottom) {
                if (!changed[static_cast<std::size_t>(bottom)]) continue;
                for (int lines = -most_lines; lines <= most_lines; ++lines) {
                    if (lines == 0 || std::abs(lines) > bottom - top) continue;
                    minimal_encoder trial = *this;
                    screen scrolled = before;
                    const long cost = trial.scroll(scrolled, top, bottom, lines);
                    if (cost >= least) continue;
                    const long total =
                        cost + trial.cells(scrolled, after, cursor_row, cursor_column);
                    if (total < least) least = total, best = trial;
                }
            }
        }
        *this = best;
        return least;
    }

  private:
    // Scrolls rows top..bottom of `shown` by `lines` (up when positive) as
    // the terminal does, the new lines blank in the attribute in effect.
    long scroll(screen& shown, int top, int bottom, int lines) {
        const int n = std::abs(lines);
        long bytes = 4 + digits(top + 1) + digits(bottom + 1);  // ESC [ t ; b r
        row_ = column_ = -1;                                    // the cursor goes home
        bytes += move_to(lines > 0 ? bottom : top, 0, shown);
        bytes += lines > 0 ? n : 2 * n;  // LF, or ESC M
        const auto blank = static_cast<std::uint16_t>((attr_ < 0 ? 0x07 : attr_) << 8 | ' ');
        screen moved = shown;
        for (int r = top; r <= bottom; ++r) {
            const int from = r + lines;
            for (int c = 0; c < host::screen_columns; ++c)
                moved[index(r, c)] = from >= top && from <= bottom ? shown[index(from, c)] : blank;
        }
        shown = moved;
        bytes += 3;  // ESC [ r
        row_ = column_ = -1;
        return bytes;
    }

    long cells(const screen& before, const screen& after, int cursor_row, int cursor_column) {
        long bytes = 0;
        for (int r = 0; r < host::screen_rows; ++r) {
            for (int c = 0; c < host::screen_columns; ++c) {
                const std::size_t i = index(r, c);
                if (before[i] == after[i]) continue;
                bytes += move_to(r, c, after);
                const auto attr = static_cast<std::uint8_t>(after[i] >> 8);
                bytes += attribute_change(attr);
                // A run of blanks in one attribute may be erased instead
                // (ECH, or EL to the end of the row; the cursor stays).
                int run = 0;
                long written = 0;
                while (c + run < host::screen_columns && after[i + run] == after[i] &&
                       static_cast<std::uint8_t>(after[i]) == ' ') {
                    if (before[i + run] != after[i + run]) written = run + 1;
                    ++run;
                }
                const long erase =
                    c + run == host::screen_columns ? 3 : 3 + digits(run);  // ESC [ K, ESC [ n X
                if (run > 0 && erase < written) {
                    bytes += erase;
                    c += run - 1;
                    continue;
                }
                bytes += glyph_bytes(static_cast<std::uint8_t>(after[i]));
                ++column_;
            }
        }
        if (cursor_row >= 0) bytes += move_to(cursor_row, cursor_column, after);
        return bytes;
    }

    static std::size_t index(int r, int c) {
        return static_cast<std::size_t>(r * host::screen_columns + c);
    }

    static long digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

    static long glyph_bytes(std::uint8_t c) {
        const char32_t u = host::cp437_to_unicode(c);
        return u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
    }

    // ESC [ params m, the params separated by ';'.
    long attribute_change(std::uint8_t to) {
        if (attr_ == to) return 0;
        long length = 0, params = 0;
        auto add = [&](long chars) {
            length += chars;
            ++params;
        };
        if (attr_ < 0) {
            add(2);
            add(2);
            if (to & 0x80) add(1);
        } else {
            const auto from = static_cast<std::uint8_t>(attr_);
            if ((from & 0x0F) != (to & 0x0F)) add(2);
            if ((from & 0x70) != (to & 0x70)) add(2);
            if ((from & 0x80) != (to & 0x80)) add(to & 0x80 ? 1 : 2);
        }
        attr_ = to;
        return 3 + length + (params - 1);
    }

    // The cheapest way from the cursor to (r, c); rewriting the cells in
    // between counts only when they all have the attribute in effect.
    long move_to(int r, int c, const screen& shown) {
        long best = 0;
        if (!(row_ == r && column_ == c)) {
            best = 4 + digits(r + 1) + digits(c + 1);  // ESC [ r ; c H
            if (row_ == r && column_ >= 0 && column_ < host::screen_columns) {
                best = std::min(best, 3 + digits(c + 1));  // ESC [ c G
                if (c > column_) {
                    best = std::min(best, 3 + digits(c - column_));  // ESC [ n C
                    long rewrite = 0;
                    for (int k = column_; k < c && rewrite < best; ++k) {
                        const std::uint16_t cell = shown[index(r, k)];
                        if ((cell >> 8) != attr_) rewrite = best;
                        rewrite += glyph_bytes(static_cast<std::uint8_t>(cell));
                    }
                    best = std::min(best, rewrite);
                }
            }
            if (row_ >= 0 && r == row_ + 1) {
                if (c == 0) best = std::min<long>(best, 2);        // CR LF
                if (c == column_) best = std::min<long>(best, 1);  // LF
            }
        }
        row_ = r;
        column_ = c;
        return best;
    }

    int row_ = -1, column_ = -1;
    int attr_ = -1;
};

}  // namespace bench
