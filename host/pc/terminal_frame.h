#pragma once
// The bytes that bring an ANSI terminal (xterm and its kin: CSI cursor
// moves, SGR of 16 colours or of 8 and bold, UTF-8) from the screen it shows
// to the emulated screen: each changed cell's glyph, one SGR with only the parts of the
// attribute that change, the shortest cursor move to each run of changed
// cells, runs of blanks erased where the terminal erases in the current
// colours, and a scroll of a band of rows where that is shorter. Pure: the
// terminal front end writes what it returns.

#include <array>
#include <cstdint>
#include <string>

#include "host/pc/pc.h"

namespace host {

// One cell as the video memory holds it: attribute x 256 + character.
// unknown_cell stands for a cell whose contents on the terminal are not
// known, so it is always written.
using frame_cells = std::array<std::uint16_t, screen_rows * screen_columns>;

// A cell as the frame writer and the curses screen keep it: attribute x 256
// + character.
constexpr std::uint16_t packed(cell c) {
    return static_cast<std::uint16_t>(c.character | c.attribute << 8);
}
constexpr std::uint16_t unknown_cell = 0xFFFF;

struct frame_terminal {
    bool erase_in_colour = false;  // bce: erased cells take the background in effect
    bool scroll_region = false;    // DECSTBM and reverse index
    std::string hide_cursor, show_cursor, block_cursor;  // civis, cnorm, cvvis
    bool bold_for_bright = false;                        // 8 colours: a bright foreground is bold
};

// Where the cursor is wanted at the end of a frame; shape 0 hides it, 1 is
// the normal cursor, 2 the block.
struct frame_cursor {
    int shape = 0;
    int row = 0, column = 0;
};

class frame_writer {
  public:
    explicit frame_writer(frame_terminal terminal) : terminal_(std::move(terminal)) {}

    // The bytes that change the terminal from `shown` to `wanted` and put
    // the cursor as `cursor` asks; `shown` is then `wanted`.
    [[nodiscard]] std::string frame(frame_cells& shown, const frame_cells& wanted,
                                    const frame_cursor& cursor);
    // Something else wrote to the terminal: its cursor, attribute and cursor
    // shape are no longer known.
    void forget();

  private:
    struct state {
        int row = -1, column = -1;  // -1: not known
        int attribute = -1;
    };

    void cells(const frame_cells& shown, const frame_cells& wanted, std::string& out);
    void scroll_band(frame_cells& shown, int top, int bottom, int lines, std::string& out);
    void move_to(int row, int column, const frame_cells& shown, std::string& out);
    void set_attribute(std::uint8_t attribute, std::string& out);
    void put_glyph(std::uint8_t c, std::string& out);

    frame_terminal terminal_;
    state at_;
    int cursor_shape_ = -1;
};

}  // namespace host
