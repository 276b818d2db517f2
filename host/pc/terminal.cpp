#include "host/pc/terminal.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>

#include "host/config/config.h"
#include "host/pc/pc.h"
#include "host/pc/pc_cp437.h"
#include "host/pc/terminal_bytes.h"
#include "host/pc/terminal_direct.h"
#include "host/pc/terminal_frame.h"
#include "host/proc/console.h"
#include "host/proc/signals.h"

namespace host {
namespace {

// PC colour numbers to curses colours.
constexpr std::array<short, 8> curses_colour = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                                COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                                COLOR_YELLOW, COLOR_WHITE};

// Terminals the direct front end does not serve (fewer than 8 colours, no
// UTF-8, not ANSI, monochrome asked for): curses draws the cells.
class curses_backend final : public byte_backend {
  public:
    curses_backend(std::FILE* out, std::FILE* in, const char* term_type, bool utf8)
        : byte_backend(fileno(in), utf8), out_fd_(fileno(out)) {
        // The settings from before curses: newterm already turns echo and
        // the line-end mapping off.
        keep_terminal_settings(input_fd());
        screen_ = newterm(term_type, out, in);
        if (!screen_) {
            // An unknown terminal type: the plain VT100 set without colours
            // serves almost every terminal.
            const char* type = term_type ? term_type : std::getenv("TERM");
            std::fprintf(stderr, "Unknown terminal type \"%s\": using vt100\n", type ? type : "");
            screen_ = newterm("vt100", out, in);
        }
        if (!screen_) {
            reset_pc({.mono = config().mono});
            return;
        }
        set_term(screen_);
        prepare_reset();
        raw();
        noecho();
        nonl();
        intrflush(stdscr, FALSE);
        // A frame goes out in one write: no check for typed keys between
        // its lines (keys are read by the back end itself).
        typeahead(-1);
        keypad(stdscr, TRUE);  // application keypad: the keypad keys tell apart
        const char* no_colour = std::getenv("NO_COLOR");
        colour_ = !config().mono && has_colors() && !(no_colour && *no_colour);
        if (colour_) {
            start_color();
            // The terminal's own colours stand for curses' pair 0, which is
            // only the state it leaves between frames (every PC attribute
            // has a pair of its own): going back to it at the end of a frame
            // costs no colour sequences.
            use_default_colors();
            bright_ = COLORS >= 16;
        }
        utf8_glyphs_ = locale_is_utf8();
        reset_pc({.mono = !colour_});
        start_blank();
        // curses flushes its output at every cursor move until it has once
        // come back from endwin: a frame would go out as a write per line.
        // Leaving now makes the first frame that resume.
        endwin();
        set_terminal_release(release_active);
        active_ = this;
    }

    ~curses_backend() override { release(); }

    void tone_on(std::uint32_t) override {
        if (config().bell && screen_) beep();
    }

    void release() override {
        if (!screen_) return;
        curs_set(1);
        endwin();
        cancel_terminal_reset();
        delscreen(screen_);
        screen_ = nullptr;
        if (active_ == this) active_ = nullptr;
    }

  protected:
    bool console_on_screen() override { return screen_ && stderr_is_terminal(out_fd_); }

    void draw() override {
        if (!screen_) return;
        if (!fits()) return;
        auto mem = shown_cells();
        const cursor_info cur = bios_get_cursor();
        const int shape = cursor_hidden() ? 0 : ((cur.end & 0x1F) - (cur.start & 0x1F) > 3 ? 2 : 1);
        const bool mono = mono_adapter();
        bool changed = false;
        for (int r = 0; r < screen_rows; ++r) {
            for (int c = 0; c < screen_columns; ++c) {
                const std::size_t i = static_cast<std::size_t>(r * screen_columns + c);
                if (i >= mem.size()) break;
                const auto cell = packed(mem[i]);
                if (shown_[i] == cell) continue;
                shown_[i] = cell;
                changed = true;
                put_cell(r, c, static_cast<std::uint8_t>(cell),
                         static_cast<std::uint8_t>(cell >> 8), mono);
            }
        }
        // A hidden cursor is left where the drawing ends: no move back to
        // the BIOS cursor after every frame.
        const cursor_state wanted{shape, shape == 0 ? -1 : cur.row0, shape == 0 ? -1 : cur.column0};
        if (!changed && wanted == cursor_) return;
        cursor_ = wanted;
        curs_set(shape);
        leaveok(stdscr, shape == 0 ? TRUE : FALSE);
        if (shape != 0) move(cur.row0, cur.column0);
        refresh();
    }

    // While the terminal is too small the program's screen is not shown,
    // so a key would act unseen: keys are dropped until it is enlarged.
    bool keys_act() override { return !screen_ || size_fits(); }

  private:
    // Whether the terminal holds the PC's screen now: its size from the
    // kernel, which a resize changes before curses has seen it.
    bool size_fits() const {
        winsize ws{};
        if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0)
            return ws.ws_row >= screen_rows && ws.ws_col >= screen_columns;
        return LINES >= screen_rows && COLS >= screen_columns;
    }

    // What gives the terminal back from a signal handler, where endwin may
    // not run: the terminal's own strings for leaving the attributes, the
    // colours, the hidden cursor, the keypad mode and the alternate screen.
    void prepare_reset() {
        std::string bytes;
        for (const char* name : {"sgr0", "op", "cnorm", "rmkx", "rmcup"}) {
            const char* text = tigetstr(name);
            if (text && text != reinterpret_cast<char*>(-1)) bytes += text;
        }
        prepare_terminal_reset(out_fd_, bytes);
    }

    static void release_active() {
        if (active_) active_->release();
    }

    // Follows the terminal's size; a terminal smaller than the PC's screen
    // shows a message instead until it is made large enough.
    bool fits() {
        winsize ws{};
        if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 &&
            is_term_resized(ws.ws_row, ws.ws_col)) {
            resizeterm(ws.ws_row, ws.ws_col);
            shown_.fill(unknown_cell);
            clearok(curscr, TRUE);
        }
        if (LINES >= screen_rows && COLS >= screen_columns) {
            if (too_small_) {
                too_small_ = false;
                erase();
            }
            return true;
        }
        if (!too_small_) {
            too_small_ = true;
            shown_.fill(unknown_cell);
        }
        erase();
        attrset(A_NORMAL);
        // Each line is cut at the terminal's width: a wrapped line would run
        // into the next one.
        char size_line[64];
        std::snprintf(size_line, sizeof size_line, "This one has %d x %d. Please enlarge it.", COLS,
                      LINES);
        mvaddnstr(0, 0, "This program needs a terminal of at least 80 x 25 characters.", COLS);
        if (LINES > 1) mvaddnstr(1, 0, size_line, COLS);
        curs_set(0);
        refresh();
        return false;
    }

    attr_t mono_attributes(std::uint8_t attr, bool& invisible) const {
        attr_t a = A_NORMAL;
        invisible = (attr & 0x77) == 0x00 || (attr & 0x77) == 0x77;
        if ((attr & 0x77) == 0x70) a |= A_REVERSE;
        if ((attr & 0x77) == 0x01) a |= A_UNDERLINE;  // blue on black: underlined
        if (attr & 0x08) a |= A_BOLD;
        if (attr & attribute_blink) a |= A_BLINK;
        return a;
    }

    short colour_pair(std::uint8_t attr, attr_t& extra) {
        int fg = attr & 0x0F;
        const int bg = (attr >> 4) & 0x07;
        if (!bright_ && fg >= 8) {
            extra |= A_BOLD;
            fg -= 8;
        }
        const int index = fg + 16 * bg;
        if (pairs_[static_cast<std::size_t>(index)] == 0 && next_pair_ < COLOR_PAIRS) {
            const short fore = static_cast<short>(curses_colour[static_cast<std::size_t>(fg & 7)] +
                                                  (fg >= 8 ? 8 : 0));
            const short back = curses_colour[static_cast<std::size_t>(bg)];
            init_pair(static_cast<short>(next_pair_), fore, back);
            pairs_[static_cast<std::size_t>(index)] = static_cast<short>(next_pair_++);
        }
        return pairs_[static_cast<std::size_t>(index)];
    }

    // The curses attributes and colour pair of a PC attribute byte; not
    // visible when the monochrome adapter shows no character with it.
    struct curses_style {
        attr_t a = A_NORMAL;
        short pair = 0;
        bool visible = true;
    };
    curses_style cell_style(std::uint8_t attr, bool mono) {
        curses_style style;
        bool invisible = false;
        if (mono || !colour_) {
            style.a = mono_attributes(attr, invisible);
        } else {
            if (attr & attribute_blink) style.a |= A_BLINK;
            style.pair = colour_pair(attr, style.a);
        }
        style.visible = !invisible;
        return style;
    }

    // The curses screen starts blank in the PC's power-on attribute (07h),
    // as the emulated memory does, so the power-on screen costs no frame:
    // the first one sent is the program's own.
    void start_blank() {
        constexpr std::uint8_t power_on_attribute = 0x07;
        const curses_style style = cell_style(power_on_attribute, mono_adapter());
        bkgdset(' ' | style.a | static_cast<attr_t>(COLOR_PAIR(style.pair)));
        erase();
        shown_.fill(power_on_attribute << 8 | ' ');
    }

    void put_cell(int row, int column, std::uint8_t c, std::uint8_t attr, bool mono) {
        const auto [a, pair, visible] = cell_style(attr, mono);
        if (!visible) c = ' ';
        cchar_t cell{};
        if (utf8_glyphs_) {
            const wchar_t text[2] = {static_cast<wchar_t>(cp437_to_unicode(c)), L'\0'};
            setcchar(&cell, text, a, pair, nullptr);
            mvadd_wch(row, column, &cell);
            return;
        }
        chtype ch = line_drawing(c);
        if (ch == 0) ch = static_cast<unsigned char>(cp437_to_ascii(c));
        mvaddch(row, column, ch | a | static_cast<attr_t>(COLOR_PAIR(pair)));
    }

    // The terminal's line-drawing set for the box characters (single lines
    // stand in for double ones).
    static chtype line_drawing(std::uint8_t c) {
        switch (cp437_line_arms(c)) {
            case arm_up | arm_down:
                return ACS_VLINE;
            case arm_left | arm_right:
                return ACS_HLINE;
            case arm_down | arm_right:
                return ACS_ULCORNER;
            case arm_down | arm_left:
                return ACS_URCORNER;
            case arm_up | arm_right:
                return ACS_LLCORNER;
            case arm_up | arm_left:
                return ACS_LRCORNER;
            case arm_up | arm_down | arm_right:
                return ACS_LTEE;
            case arm_up | arm_down | arm_left:
                return ACS_RTEE;
            case arm_down | arm_left | arm_right:
                return ACS_TTEE;
            case arm_up | arm_left | arm_right:
                return ACS_BTEE;
            case arm_up | arm_down | arm_left | arm_right:
                return ACS_PLUS;
            default:
                return 0;
        }
    }

    struct cursor_state {
        int shape = -1, row = -1, column = -1;
        bool operator==(const cursor_state&) const = default;
    };

    static inline curses_backend* active_ = nullptr;
    cursor_state cursor_;
    SCREEN* screen_ = nullptr;
    int out_fd_;
    bool colour_ = false;
    bool bright_ = false;
    bool utf8_glyphs_ = false;
    bool too_small_ = false;
    std::array<short, 128> pairs_{};
    int next_pair_ = 1;
    frame_cells shown_{};
};

class headless_backend final : public byte_backend {
  public:
    headless_backend() : byte_backend(STDIN_FILENO, take_locale()) {
        reset_pc({.mono = config().mono});
    }
};

}  // namespace

std::unique_ptr<pc_backend> make_terminal_backend(std::FILE* out, std::FILE* in,
                                                  const char* term_type) {
    const bool utf8 = take_locale();
    if (auto direct = make_direct_backend(out, in, term_type, utf8)) return direct;
    return std::make_unique<curses_backend>(out, in, term_type, utf8);
}

std::unique_ptr<pc_backend> make_headless_backend() {
    return std::make_unique<headless_backend>();
}

}  // namespace host
