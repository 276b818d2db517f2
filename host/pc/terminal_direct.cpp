#include "host/pc/terminal_direct.h"

#include <curses.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/config/config.h"
#include "host/pc/pc.h"
#include "host/pc/terminal_bytes.h"
#include "host/pc/terminal_frame.h"
#include "host/proc/console.h"
#include "host/proc/signals.h"

namespace host {
namespace {

constexpr std::uint8_t power_on_attribute = 0x07;

std::string capability(const char* name) {
    const char* value = tigetstr(name);
    return value && value != reinterpret_cast<char*>(-1) ? std::string(value) : std::string();
}

bool is_ansi(const std::string& text) {
    return text.rfind("\x1b[", 0) == 0;
}

// What the front end writes besides the frames, read from terminfo once.
struct direct_strings {
    std::string enter;  // alternate screen, scroll region, attributes off, keypad
    std::string blank;  // the screen cleared in the power-on attribute
    std::string clear;  // the screen cleared in the terminal's own colours
    std::string leave;  // attributes, colours, cursor, keypad and screen back
    std::string bottom_line;
    std::string bell;
    std::string hide_cursor;
    bool blank_in_colour = false;  // `blank` leaves cells of the power-on attribute
};

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR && !termination_pending()) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// The modes curses' raw, noecho, nonl and intrflush(FALSE) set: bytes
// arrive one by one and unchanged, nothing is echoed, and the output keeps
// its line ends. A terminal that refuses them still shows the screens, and
// nobody is there to be told before the first one, so nothing is returned.
void enter_raw_mode(int fd) {
    termios mode{};
    if (tcgetattr(fd, &mode) != 0) return;
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO);
    mode.c_lflag |= NOFLSH;
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK | ICRNL);
    mode.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    static_cast<void>(tcsetattr(fd, TCSADRAIN, &mode));
}

class direct_backend final : public byte_backend {
  public:
    direct_backend(int in_fd, int out_fd, bool utf8, direct_strings strings,
                   frame_terminal terminal)
        : byte_backend(in_fd, utf8),
          out_fd_(out_fd),
          strings_(std::move(strings)),
          writer_(std::move(terminal)) {
        keep_terminal_settings(in_fd);
        prepare_terminal_reset(out_fd_, strings_.leave);
        enter_raw_mode(in_fd);
        wake_on_resize();
        read_size();
        reset_pc({.mono = false});
        // The emulated memory starts blank in the power-on attribute; where
        // the terminal clears in that colour too, the power-on screen costs
        // no frame.
        write_all(out_fd_, strings_.enter + strings_.blank);
        shown_.fill(strings_.blank_in_colour ? power_on_attribute << 8 | ' ' : unknown_cell);
        set_terminal_release(release_active);
        active_ = this;
    }

    ~direct_backend() override { release(); }

    void tone_on(std::uint32_t) override {
        if (config().bell && active_ == this) write_all(out_fd_, strings_.bell);
    }

    void release() override {
        if (active_ != this) return;
        active_ = nullptr;
        write_all(out_fd_, strings_.bottom_line);
        // The prepared bytes and the settings from before the start.
        reset_terminal_now();
    }

  protected:
    bool console_on_screen() override { return active_ == this && stderr_is_terminal(out_fd_); }

    void draw() override {
        if (active_ != this || !fits()) return;
        const auto mem = shown_cells();
        const cursor_info cur = bios_get_cursor();
        const int shape = cursor_hidden() ? 0 : ((cur.end & 0x1F) - (cur.start & 0x1F) > 3 ? 2 : 1);
        frame_cells wanted{};
        for (std::size_t i = 0; i < wanted.size() && i < mem.size(); ++i)
            wanted[i] = packed(mem[i]);
        write_all(out_fd_, writer_.frame(shown_, wanted, {shape, cur.row0, cur.column0}));
    }

    // While the terminal is too small the program's screen is not shown,
    // so a key would act unseen: keys are dropped until it is enlarged.
    bool keys_act() override {
        read_size();
        return rows_ >= screen_rows && columns_ >= screen_columns;
    }

  private:
    // The size from the kernel; the last one known when it cannot tell.
    void read_size() {
        winsize ws{};
        if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
            rows_ = ws.ws_row;
            columns_ = ws.ws_col;
        }
    }

    // Follows the terminal's size; a terminal smaller than the PC's screen
    // shows a message instead until it is made large enough.
    bool fits() {
        const int rows = rows_, columns = columns_;
        read_size();
        if (rows != rows_ || columns != columns_) {
            shown_.fill(unknown_cell);
            writer_.forget();
        }
        if (rows_ >= screen_rows && columns_ >= screen_columns) {
            if (too_small_) {
                too_small_ = false;
                write_all(out_fd_, strings_.clear);
                writer_.forget();
            }
            return true;
        }
        if (too_small_ && rows == rows_ && columns == columns_) return false;
        too_small_ = true;
        shown_.fill(unknown_cell);
        writer_.forget();
        // Each line is cut at the terminal's width: a wrapped line would run
        // into the next one.
        const auto cut = [&](std::string_view line) {
            return line.substr(0, static_cast<std::size_t>(columns_));
        };
        const std::string size_line = "This one has " + std::to_string(columns_) + " x " +
                                      std::to_string(rows_) + ". Please enlarge it.";
        std::string out = strings_.clear;
        out += cut("This program needs a terminal of at least 80 x 25 characters.");
        if (rows_ > 1) {
            out += "\r\n";
            out += cut(size_line);
        }
        out += strings_.hide_cursor;
        write_all(out_fd_, out);
        return false;
    }

    static void release_active() {
        if (active_) active_->release();
    }

    static inline direct_backend* active_ = nullptr;
    int out_fd_;
    direct_strings strings_;
    frame_writer writer_;
    frame_cells shown_{};
    int rows_ = screen_rows, columns_ = screen_columns;
    bool too_small_ = false;
};

// The strings of the terminal terminfo has loaded, when it takes the frame
// writer's sequences: 16 colours, or 8 and bold, CSI cursor moves and
// colours, and a cursor that waits at the last column.
bool read_strings(int out_fd, direct_strings& strings, frame_terminal& terminal) {
    const int colours = tigetnum("colors");
    if (colours < 8 || tigetnum("pairs") <= 0) return false;
    if (!is_ansi(capability("cup")) || !is_ansi(capability("setaf")) ||
        !is_ansi(capability("setab")) || tigetflag("xenl") <= 0) {
        return false;
    }
    // As curses shows the bright colours on 8: in bold.
    terminal.bold_for_bright = colours < 16;
    if (terminal.bold_for_bright && capability("bold") != "\x1b[1m") return false;
    const std::string clear = capability("clear");
    if (clear.empty()) return false;
    terminal.erase_in_colour = tigetflag("bce") > 0;
    terminal.scroll_region = is_ansi(capability("csr")) && capability("ri") == "\x1bM";
    terminal.hide_cursor = capability("civis");
    terminal.show_cursor = capability("cnorm");
    terminal.block_cursor =
        capability("cvvis").empty() ? terminal.show_cursor : capability("cvvis");

    const std::string sgr0 = capability("sgr0"), op = capability("op");
    int lines = tigetnum("lines");
    winsize ws{};
    if (ioctl(out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) lines = ws.ws_row;
    if (lines <= 0) lines = screen_rows;
    strings.enter = capability("smcup");
    if (terminal.scroll_region) strings.enter += tiparm(capability("csr").c_str(), 0, lines - 1);
    strings.enter += sgr0 + capability("smam") + capability("smkx");
    strings.clear = sgr0 + op + clear;
    // The power-on attribute: white (7) on black (0).
    strings.blank_in_colour = terminal.erase_in_colour;
    strings.blank = op + tiparm(capability("setaf").c_str(), 7) +
                    tiparm(capability("setab").c_str(), 0) + clear;
    strings.leave = sgr0 + op + capability("cnorm") + capability("rmkx") + capability("rmcup");
    strings.bottom_line = tiparm(capability("cup").c_str(), lines - 1, 0);
    strings.bell = capability("bel");
    strings.hide_cursor = terminal.hide_cursor;
    return true;
}

}  // namespace
}  // namespace host

// Last: term.h names every capability as a macro.
#include <term.h>

namespace host {

std::unique_ptr<pc_backend> make_direct_backend(std::FILE* out, std::FILE* in,
                                                const char* term_type, bool utf8) {
    const char* no_colour = std::getenv("NO_COLOR");
    if (!utf8 || config().mono || (no_colour && *no_colour)) return nullptr;
    const int out_fd = fileno(out);
    int error = 0;
    if (setupterm(term_type, out_fd, &error) != OK) return nullptr;
    direct_strings strings;
    frame_terminal terminal;
    const bool fit = read_strings(out_fd, strings, terminal);
    // The strings are copied: terminfo's own copy is not needed again.
    del_curterm(cur_term);
    if (!fit) return nullptr;
    return std::make_unique<direct_backend>(fileno(in), out_fd, utf8, std::move(strings),
                                            std::move(terminal));
}

}  // namespace host
