#include "host/pc/terminal.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "host/config/config.h"
#include "host/pc/pc.h"
#include "host/pc/pc_cp437.h"
#include "host/pc/terminal_frame.h"
#include "host/pc/terminal_keys.h"
#include "host/proc/console.h"
#include "host/proc/signals.h"

namespace host {
namespace {

constexpr long ms_per_day = 86'400'000;
// A lone Esc is the Esc key once nothing has followed it for this long;
// sequences of a terminal arrive in one burst, well within it.
constexpr long escape_wait_ms = 25;
constexpr long long ms_per_tick = 55;

// A cell as the frame writer and the curses screen keep it: attribute x 256
// + character.
std::uint16_t packed(cell c) {
    return static_cast<std::uint16_t>(c.character | c.attribute << 8);
}

long long now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// BIOS ticks of the local time: the day count times the ticks of a day plus
// the ticks since local midnight.
std::uint64_t local_clock_ticks() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    const long long local_seconds = static_cast<long long>(ts.tv_sec) + local.tm_gmtoff;
    const auto day = static_cast<std::uint64_t>(local_seconds / 86'400);
    const long long ms_of_day = (local_seconds % 86'400) * 1000 + ts.tv_nsec / 1'000'000;
    const auto ticks = static_cast<std::uint64_t>(ms_of_day) * bios_ticks_per_day /
                       static_cast<std::uint64_t>(ms_per_day);
    return day * bios_ticks_per_day + ticks;
}

long ms_until_tick(std::uint32_t ticks) {
    const std::uint64_t now = local_clock_ticks();
    const std::uint64_t target = now + (ticks ? ticks : 1);
    const auto ms =
        static_cast<long long>(target * static_cast<std::uint64_t>(ms_per_day) /
                               bios_ticks_per_day) -
        static_cast<long long>(now * static_cast<std::uint64_t>(ms_per_day) / bios_ticks_per_day);
    return static_cast<long>(ms > 0 ? ms : 1);
}

bool locale_is_utf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && std::strcmp(codeset, "UTF-8") == 0;
}

// PC colour numbers to curses colours.
constexpr std::array<short, 8> curses_colour = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                                COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                                COLOR_YELLOW, COLOR_WHITE};

class byte_backend : public pc_backend {
  public:
    byte_backend(int in_fd, bool utf8) : in_fd_(in_fd), utf8_(utf8) {}

    std::uint64_t clock_ticks() override { return local_clock_ticks(); }

    void show_screen() override {
        if (now_ms() - last_shown_ms_ < ms_per_tick) return;
        present_screen();
    }

    void present_screen() override {
        last_shown_ms_ = now_ms();
        draw();
    }

    void take_input() override {
        read_available();
        decode_pending();
    }

    void idle(std::uint32_t ticks) override {
        present_screen();
        long timeout = ms_until_tick(ticks);
        if (!pending_.empty()) timeout = std::min(timeout, escape_wait_ms);
        pollfd fds[2] = {{in_fd_, POLLIN, 0}, {wakeup_fd(), POLLIN, 0}};
        const nfds_t count = (wakeup_fd() >= 0 ? 2 : 1);
        if (ended_) fds[0].fd = -1;
        if (poll(fds, count, static_cast<int>(timeout)) > 0 && count == 2 && fds[1].revents) {
            drain_wakeup();
        }
        // Bytes that arrived are taken now, so the next wait does not wake
        // for them again.
        take_input();
    }

    bool input_ended() override { return ended_ && pending_.empty(); }
    void tone_on(std::uint32_t) override {}
    void tone_off() override {}
    void console_write(std::string_view text) override {
        [[maybe_unused]] ssize_t n = write(STDERR_FILENO, text.data(), text.size());
    }
    void release() override {}

  protected:
    virtual void draw() {}
    // False while typed keys must not reach the program.
    virtual bool keys_act() { return true; }
    int input_fd() const { return in_fd_; }

  private:
    void read_available() {
        if (ended_) return;
        for (;;) {
            pollfd fd{in_fd_, POLLIN, 0};
            if (poll(&fd, 1, 0) <= 0) return;
            char buf[256];
            const ssize_t n = read(in_fd_, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ended_ = true;
                return;
            }
            pending_.append(buf, static_cast<std::size_t>(n));
            last_byte_ms_ = now_ms();
            if (static_cast<std::size_t>(n) < sizeof buf) return;
        }
    }

    void decode_pending() {
        while (!pending_.empty()) {
            const bool more = !ended_ && now_ms() - last_byte_ms_ < escape_wait_ms;
            const decoded_key k = decode_key(pending_, more, utf8_);
            if (k.used == 0) return;  // wait for the rest of the sequence
            pending_.erase(0, k.used);
            // A key typed where its screen cannot be seen is dropped whole.
            if (!k.known || !keys_act()) continue;
            if (k.ctrl_break) post_break();
            // A full buffer drops the key, as the BIOS does.
            keyboard_type(k.word);
        }
    }

    int in_fd_;
    bool utf8_;
    bool ended_ = false;
    std::string pending_;
    long long last_byte_ms_ = 0;
    long long last_shown_ms_ = 0;
};

class terminal_backend final : public byte_backend {
  public:
    terminal_backend(std::FILE* out, std::FILE* in, const char* term_type)
        : byte_backend(fileno(in), init_locale()), out_fd_(fileno(out)) {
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
        if (colour_ && bright_ && utf8_glyphs_) writer_ = make_frame_writer();
        if (writer_) {
            // curses clears the screen once; the frames are written here.
            refresh();
        } else {
            // curses flushes its output at every cursor move until it has
            // once come back from endwin: a frame would go out as a write
            // per line. Leaving now makes the first frame that resume.
            endwin();
        }
        set_terminal_release(release_active);
        active_ = this;
    }

    ~terminal_backend() override { release(); }

    void tone_on(std::uint32_t) override {
        if (config().bell && screen_) beep();
    }

    void console_write(std::string_view text) override {
        if (!screen_ || !stderr_is_our_terminal()) {
            byte_backend::console_write(text);
            return;
        }
        for (char c : text) {
            if (c == '\n') bios_teletype('\r');
            bios_teletype(static_cast<std::uint8_t>(c));
        }
        draw();
    }

    void release() override {
        if (!screen_) return;
        // Frames written past curses hide the cursor without its knowing,
        // and endwin shows it again only where curses hid it itself.
        curs_set(1);
        endwin();
        cancel_terminal_reset();
        delscreen(screen_);
        screen_ = nullptr;
        if (active_ == this) active_ = nullptr;
    }

  protected:
    void draw() override {
        if (!screen_) return;
        if (!fits()) return;
        auto mem = shown_cells();
        const cursor_info cur = bios_get_cursor();
        const int shape = cursor_hidden() ? 0 : ((cur.end & 0x1F) - (cur.start & 0x1F) > 3 ? 2 : 1);
        if (writer_) {
            write_frame(mem, {shape, cur.row0, cur.column0});
            return;
        }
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
    static bool init_locale() {
        std::setlocale(LC_CTYPE, "");
        return locale_is_utf8();
    }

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

    bool stderr_is_our_terminal() const {
        struct stat err {
        }, out{};
        if (!isatty(STDERR_FILENO) || fstat(STDERR_FILENO, &err) != 0 ||
            fstat(out_fd_, &out) != 0) {
            return false;
        }
        return err.st_rdev == out.st_rdev;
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
            if (writer_) writer_->forget();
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
        // Frames written past curses leave its idea of the screen stale.
        if (writer_) {
            clearok(curscr, TRUE);
            writer_->forget();
        }
        refresh();
        return false;
    }

    // Frames go out through the frame writer on terminals that take the
    // ANSI sequences it writes: 16 colours, UTF-8, CSI cursor moves and
    // colours, and a cursor that waits at the last column.
    static std::unique_ptr<frame_writer> make_frame_writer() {
        auto text = [](const char* name) {
            const char* value = tigetstr(name);
            return value && value != reinterpret_cast<char*>(-1) ? std::string(value)
                                                                 : std::string();
        };
        auto ansi = [&](const char* name) { return text(name).rfind("\x1b[", 0) == 0; };
        if (!ansi("cup") || !ansi("setaf") || !ansi("setab") || tigetflag("xenl") <= 0)
            return nullptr;
        frame_terminal terminal;
        terminal.erase_in_colour = tigetflag("bce") > 0;
        terminal.scroll_region = ansi("csr") && text("ri") == "\x1bM";
        terminal.hide_cursor = text("civis");
        terminal.show_cursor = text("cnorm");
        terminal.block_cursor = text("cvvis").empty() ? terminal.show_cursor : text("cvvis");
        return std::make_unique<frame_writer>(std::move(terminal));
    }

    void write_frame(std::span<const cell> mem, const frame_cursor& cursor) {
        frame_cells wanted{};
        for (std::size_t i = 0; i < wanted.size() && i < mem.size(); ++i)
            wanted[i] = packed(mem[i]);
        const std::string out = writer_->frame(shown_, wanted, cursor);
        for (std::size_t done = 0; done < out.size();) {
            const ssize_t n = write(out_fd_, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR && !termination_pending()) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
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

    // The curses attributes and colour pair of a PC attribute byte; false
    // when the monochrome adapter shows no character with it.
    bool cell_style(std::uint8_t attr, bool mono, attr_t& a, short& pair) {
        a = A_NORMAL;
        pair = 0;
        bool invisible = false;
        if (mono || !colour_) {
            a = mono_attributes(attr, invisible);
        } else {
            if (attr & attribute_blink) a |= A_BLINK;
            pair = colour_pair(attr, a);
        }
        return !invisible;
    }

    // The curses screen starts blank in the PC's power-on attribute (07h),
    // as the emulated memory does, so the power-on screen costs no frame:
    // the first one sent is the program's own.
    void start_blank() {
        constexpr std::uint8_t power_on_attribute = 0x07;
        attr_t a = A_NORMAL;
        short pair = 0;
        static_cast<void>(cell_style(power_on_attribute, mono_adapter(), a, pair));
        bkgdset(' ' | a | static_cast<attr_t>(COLOR_PAIR(pair)));
        erase();
        shown_.fill(power_on_attribute << 8 | ' ');
    }

    void put_cell(int row, int column, std::uint8_t c, std::uint8_t attr, bool mono) {
        attr_t a = A_NORMAL;
        short pair = 0;
        if (!cell_style(attr, mono, a, pair)) c = ' ';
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

    static inline terminal_backend* active_ = nullptr;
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
    std::unique_ptr<frame_writer> writer_;
};

class headless_backend final : public byte_backend {
  public:
    headless_backend() : byte_backend(STDIN_FILENO, init_locale()) {
        reset_pc({.mono = config().mono});
    }

  private:
    static bool init_locale() {
        std::setlocale(LC_CTYPE, "");
        return locale_is_utf8();
    }
};

}  // namespace

std::unique_ptr<pc_backend> make_terminal_backend(std::FILE* out, std::FILE* in,
                                                  const char* term_type) {
    return std::make_unique<terminal_backend>(out, in, term_type);
}

std::unique_ptr<pc_backend> make_headless_backend() {
    return std::make_unique<headless_backend>();
}

}  // namespace host
