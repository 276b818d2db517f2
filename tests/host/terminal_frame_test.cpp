// The frame writer against a small model of an ANSI terminal: whatever the
// frames, the terminal must end up showing the wanted cells, colours and
// cursor, with bce and without, with a scroll region and without.

#include "host/pc/terminal_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/pc/pc_cp437.h"

namespace {

using host::frame_cells;
using host::screen_columns;
using host::screen_rows;

// The terminal: cells, the SGR colours and blink, the cursor with its
// pending wrap, the scroll region. Only what the writer may send is known;
// anything else fails the test.
struct ansi_model {
    // Cells are PC text words, attribute in the high byte and code page 437 character in the low
    // one, so they compare directly with the wanted frames.
    frame_cells cells{};
    int row = 0, column = 0;
    // Set when a glyph lands in the last column: the cursor stays there and the next glyph wraps
    // first. Without it, writing the bottom right cell would scroll at once.
    bool wrap_pending = false;
    int fg = 7, bg = 0;
    bool blink = false;
    bool bold_for_bright = false;  // SGR 1 and 22 are the brightness bit
    bool bold = false;
    int top = 0, bottom = screen_rows - 1;
    bool erase_in_colour = true;
    bool cursor_visible = true;

    // list_screen() uses no grey on black blank, so a cell that the first frame leaves out shows
    // up as a mismatch.
    ansi_model() { cells.fill(0x0720); }

    // ANSI has red in bit 0 and blue in bit 2, the PC the other way round: SGR 31 is index 1 and
    // gives PC colour 4.
    static constexpr int pc_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

    void put(std::uint8_t c) {
        if (wrap_pending) {
            column = 0;
            line_feed();
            wrap_pending = false;
        }
        // Blink is bit 7, background bits 4 to 6, foreground bits 0 to 3: background 1 and
        // foreground 7 make 0x17, and a space then makes the cell 0x1720.
        const int attribute = (blink ? 0x80 : 0) | bg << 4 | foreground();
        cells[static_cast<std::size_t>(row * screen_columns + column)] =
            static_cast<std::uint16_t>(attribute << 8 | c);
        if (column == screen_columns - 1) {
            wrap_pending = true;
        } else {
            ++column;
        }
    }

    void scroll_up() {
        // Going down from the top margin reads each row before it is overwritten; scroll_down()
        // has to run the other way for the same reason.
        for (int r = top; r < bottom; ++r)
            for (int c = 0; c < screen_columns; ++c)
                cells[static_cast<std::size_t>(r * screen_columns + c)] =
                    cells[static_cast<std::size_t>((r + 1) * screen_columns + c)];
        for (int c = 0; c < screen_columns; ++c)
            cells[static_cast<std::size_t>(bottom * screen_columns + c)] = erased();
    }
    void scroll_down() {
        for (int r = bottom; r > top; --r)
            for (int c = 0; c < screen_columns; ++c)
                cells[static_cast<std::size_t>(r * screen_columns + c)] =
                    cells[static_cast<std::size_t>((r - 1) * screen_columns + c)];
        for (int c = 0; c < screen_columns; ++c)
            cells[static_cast<std::size_t>(top * screen_columns + c)] = erased();
    }
    // An erased cell: the current colours with bce, else the terminal's
    // default colours, which no PC attribute stands for (0xFF here).
    int foreground() const { return bold_for_bright && bold ? fg | 8 : fg; }
    // With foreground 7 on background 1 this gives 0x1720 with bce and 0xFF20 without, which
    // matches no cell of the frames used here.
    std::uint16_t erased() const {
        const int attribute = erase_in_colour ? (blink ? 0x80 : 0) | bg << 4 | foreground() : 0xFF;
        return static_cast<std::uint16_t>(attribute << 8 | ' ');
    }
    void line_feed() {
        // The bottom margin scrolls, not the last screen row: with bottom at 21, a feed on row 21
        // scrolls the region, while one on row 24 does nothing.
        if (row == bottom) {
            scroll_up();
        } else if (row < screen_rows - 1) {
            ++row;
        }
    }

    void sgr(const std::vector<int>& params) {
        // An empty list is a bare "ESC[m", the same as SGR 0. Brightness must come in the
        // terminal's own way: 94 gives 8 + 1 = 9 with 16 colours, but fails the test where bold
        // stands for bright.
        for (int p : params.empty() ? std::vector<int>{0} : params) {
            if (p == 0)
                fg = 7, bg = 0, blink = false, bold = false;
            else if ((p == 1 || p == 22) && bold_for_bright)
                bold = p == 1;
            else if (p == 5)
                blink = true;
            else if (p == 25)
                blink = false;
            else if (p >= 30 && p <= 37)
                fg = pc_of_ansi[p - 30];
            else if (p >= 90 && p <= 97 && !bold_for_bright)
                fg = 8 + pc_of_ansi[p - 90];
            else if (p >= 40 && p <= 47)
                bg = pc_of_ansi[p - 40];
            else
                ADD_FAILURE() << "SGR " << p;
        }
    }

    void feed(const std::string& bytes, const host::frame_terminal& t) {
        for (std::size_t i = 0; i < bytes.size();) {
            // Tried before the glyphs, or "<hide>" would be drawn as six characters. An empty
            // string matches at any position and would advance i by 0, an endless loop, hence the
            // second condition.
            if (bytes.compare(i, t.hide_cursor.size(), t.hide_cursor) == 0 &&
                !t.hide_cursor.empty()) {
                cursor_visible = false;
                i += t.hide_cursor.size();
                continue;
            }
            if (bytes.compare(i, t.show_cursor.size(), t.show_cursor) == 0 &&
                !t.show_cursor.empty()) {
                cursor_visible = true;
                i += t.show_cursor.size();
                continue;
            }
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == '\r') {
                column = 0, wrap_pending = false, ++i;
            } else if (b == '\n') {
                line_feed(), wrap_pending = false, ++i;
            } else if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == 'M') {
                if (row == top)
                    scroll_down();
                else if (row > 0)
                    --row;
                wrap_pending = false;
                i += 2;
            } else if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                std::vector<int> params;
                std::size_t j = i + 2;
                // -1 means no digit since the last separator, so "1;;5" gives 1, 0, 5 and a bare
                // "ESC[m" leaves params empty.
                int n = -1;
                for (; j < bytes.size() &&
                       (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';');
                     ++j) {
                    if (bytes[j] == ';') {
                        params.push_back(n < 0 ? 0 : n);
                        n = -1;
                    } else {
                        n = (n < 0 ? 0 : n * 10) + (bytes[j] - '0');
                    }
                }
                if (n >= 0) params.push_back(n);
                // No parse state outlasts the call, so a frame has to end on a whole sequence.
                ASSERT_LT(j, bytes.size());
                const char final = bytes[j];
                auto arg = [&](std::size_t k, int fallback) {
                    return k < params.size() && params[k] > 0 ? params[k] : fallback;
                };
                // A colour change may come between the glyph in the last column and the next one,
                // so it keeps the pending wrap; the other CSI sequences cancel it.
                wrap_pending = wrap_pending && final == 'm';
                switch (final) {
                    case 'H':
                        row = arg(0, 1) - 1, column = arg(1, 1) - 1;
                        break;
                    case 'G':
                        column = arg(0, 1) - 1;
                        break;
                    case 'C':
                        column = std::min(screen_columns - 1, column + arg(0, 1));
                        break;
                    case 'K':
                        for (int c = column; c < screen_columns; ++c)
                            cells[static_cast<std::size_t>(row * screen_columns + c)] = erased();
                        break;
                    case 'X':
                        for (int c = column; c < std::min(screen_columns, column + arg(0, 1)); ++c)
                            cells[static_cast<std::size_t>(row * screen_columns + c)] = erased();
                        break;
                    case 'm':
                        sgr(params);
                        break;
                    case 'r':
                        // Without parameters the region is the full screen again. Setting it also
                        // homes the cursor, so the writer has to position the cursor afresh
                        // afterwards.
                        top = arg(0, 1) - 1, bottom = arg(1, screen_rows) - 1;
                        row = column = 0;
                        break;
                    default:
                        ADD_FAILURE() << "CSI " << final;
                }
                i = j + 1;
            } else {
                // One UTF-8 glyph, back to its code page 437 byte.
                const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                // The mask strips the length bits of the lead byte: for E2 95 94 it is 0x0F, and u
                // goes 0x2, 0x95, 0x2554.
                char32_t u = length == 1 ? b : b & (0xFF >> (length + 1));
                for (std::size_t k = 1; k < length; ++k) u = u << 6 | (bytes[i + k] & 0x3F);
                const int c = host::cp437_from_unicode(u);
                ASSERT_GE(c, 0) << "glyph U+" << std::hex << static_cast<unsigned>(u);
                put(static_cast<std::uint8_t>(c));
                i += length;
            }
        }
    }
};

frame_cells filled(std::uint16_t cell) {
    frame_cells cells;
    cells.fill(cell);
    return cells;
}

void put_text(frame_cells& cells, int row, int column, const std::string& text, std::uint8_t attr) {
    // The cast to uint8_t keeps a char such as \xBA from being sign-extended over the attribute.
    // Columns are not checked: text too long for its row runs on into the next.
    for (std::size_t k = 0; k < text.size(); ++k)
        cells[static_cast<std::size_t>(row * screen_columns + column) + k] =
            static_cast<std::uint16_t>(attr << 8 | static_cast<std::uint8_t>(text[k]));
}

// A list screen: a frame of box characters, rows of text, a bar on `bar`,
// the rows starting at item `first`.
frame_cells list_screen(int first, int bar, std::uint8_t blink = 0) {
    frame_cells cells = filled(0x1720);
    // Twenty items on rows 2 to 21. The number shown is first + r, so raising `first` by one moves
    // the same texts up a row, as a scrolled list does.
    for (int r = 2; r < 22; ++r) {
        put_text(cells, r, 2, "\xBA", 0x1F);
        put_text(cells, r, 77, "\xBA", 0x1F);
        const std::string text = "item " + std::to_string(first + r) + " \xC4\xC4 text";
        put_text(cells, r, 4, text, r - 2 == bar ? static_cast<std::uint8_t>(0x70 | blink) : 0x17);
    }
    put_text(cells, 24, 0, "\xDB status line \xB0\xB1\xB2", 0x4E);
    return cells;
}

// Two cells of the bar row changed, six cells apart.
frame_cells two_marks(frame_cells cells) {
    // Bar 4 of list_screen(3, 4) is on row 6 and has attribute 0x70 already, so just the
    // characters in columns 10 and 17 change.
    put_text(cells, 6, 10, "X", 0x70);
    put_text(cells, 6, 17, "Y", 0x70);
    return cells;
}

TEST(frame_writer, TerminalShowsEveryFrame) {
    for (int kind = 0; kind < 8; ++kind) {
        // Each bit of kind is one ability: kind 5 is bce and bold without a region. The model must
        // get the same bce and bold values as the writer.
        const bool bce = kind & 1, region = kind & 2, bold = kind & 4;
        host::frame_terminal terminal{bce, region, "<hide>", "<show>", "<show>", bold};
        host::frame_writer writer(terminal);
        ansi_model model;
        model.erase_in_colour = bce;
        model.bold_for_bright = bold;
        // The writer's own record of the screen, brought up to date by frame(). It is checked
        // apart from the model, so a record that drifts from the terminal is caught too.
        frame_cells shown = filled(host::unknown_cell);
        struct step {
            frame_cells wanted;
            host::frame_cursor cursor;
        };
        // The steps share one writer, record and model, so each frame is built on the screen the
        // step before it left; changing their order changes what is tested.
        const std::vector<step> steps = {
            {list_screen(0, 0), {0, 0, 0}},
            {list_screen(0, 1), {0, 0, 0}},
            {list_screen(1, 1), {1, 5, 10}},  // scrolled up one line
            {list_screen(0, 1), {1, 5, 11}},  // and down again
            {list_screen(20, 19, 0x80), {2, 24, 79}},
            {list_screen(20, 19), {0, 0, 0}},  // blink off again
            {filled(0x0720), {1, 24, 0}},
            {list_screen(3, 4), {0, 0, 0}},
            {two_marks(list_screen(3, 4)), {0, 0, 0}},  // a short hop forward
        };
        for (std::size_t k = 0; k < steps.size(); ++k) {
            const std::string bytes = writer.frame(shown, steps[k].wanted, steps[k].cursor);
            model.feed(bytes, terminal);
            for (std::size_t i = 0; i < shown.size(); ++i) {
                // Without bce an erased blank shows in the default
                // colours: the writer must not have erased there.
                ASSERT_EQ(model.cells[i], steps[k].wanted[i])
                    << "bce " << bce << " region " << region << " bold " << bold << " step " << k
                    << " cell " << i;
            }
            EXPECT_EQ(shown, steps[k].wanted);
            EXPECT_EQ(model.cursor_visible, steps[k].cursor.shape != 0) << k;
            // A hidden cursor may rest anywhere, so its position is compared only when it shows.
            if (steps[k].cursor.shape != 0) {
                EXPECT_EQ(model.row, steps[k].cursor.row) << k;
                EXPECT_EQ(model.column, steps[k].cursor.column) << k;
            }
        }
    }
}

// A bar move sends the two rows that changed, not the screen.
TEST(frame_writer, BarMoveSendsLittle) {
    host::frame_writer writer({true, true, "", "", ""});
    frame_cells shown = filled(host::unknown_cell);
    // The first frame fills `shown`; its bytes are not measured.
    static_cast<void>(writer.frame(shown, list_screen(0, 0), {}));
    const std::string bytes = writer.frame(shown, list_screen(0, 1), {});
    // The limit is 80 bytes. Each of the two rows has 14 cells of text, 18 bytes in UTF-8 as the
    // two line characters take 3 each, which leaves 44 for cursor moves and colours.
    EXPECT_LT(bytes.size(), 2u * 20 + 40) << bytes;
}

}  // namespace
