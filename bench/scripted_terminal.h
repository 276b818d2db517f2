#pragma once
// Benchmark helpers for what the terminal front end sends: the size of its
// output file, and a back end that wraps the real front end drawing into a
// file, feeding keys from a script on a virtual clock and noting, each time
// a key is taken, the bytes sent so far and the screen then shown.

#include <sys/stat.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "host/pc/pc.h"
#include "host/pc/pc_backend.h"
#include "host/pc/terminal.h"
#include "terminal_minimum.h"

namespace bench {

inline long file_size(std::FILE* f) {
    std::fflush(f);
    struct stat st {};
    return fstat(fileno(f), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

class scripted_terminal final : public host::pc_backend {
  public:
    scripted_terminal(std::FILE* out, std::FILE* in, std::deque<std::uint16_t> keys)
        : inner_(host::make_terminal_backend(out, in, "xterm-256color")),
          out_(out),
          keys_(std::move(keys)) {}
    std::vector<long> sizes;  // output bytes when each key was taken
    struct shown_frame {
        bench::minimal_encoder::screen cells;
        int cursor_row, cursor_column;  // row -1: hidden
    };
    std::vector<shown_frame> frames;  // the screen when each key was taken

    std::uint64_t clock_ticks() override { return now_; }
    void show_screen() override { inner_->show_screen(); }
    void present_screen() override { inner_->present_screen(); }
    void take_input() override {
        if (keys_.empty() || now_ < next_key_at_) return;
        sizes.push_back(file_size(out_));
        frames.push_back(snapshot());
        host::bios_key_store(keys_.front());
        keys_.pop_front();
        next_key_at_ = now_ + 10;
    }
    void idle(std::uint32_t ticks) override {
        inner_->idle(0);  // draws what changed
        now_ += ticks > 0 ? ticks : 1;
    }
    bool input_ended() override { return keys_.empty(); }
    void tone_on(std::uint32_t divisor) override { inner_->tone_on(divisor); }
    void tone_off() override { inner_->tone_off(); }
    void console_write(std::string_view text) override { inner_->console_write(text); }
    void release() override { inner_->release(); }

  private:
    static shown_frame snapshot() {
        shown_frame f{};
        const auto mem = host::shown_cells();
        for (std::size_t i = 0; i < f.cells.size() && i < mem.size(); ++i)
            f.cells[i] = static_cast<std::uint16_t>(mem[i].character | mem[i].attribute << 8);
        const host::cursor_info cursor = host::bios_get_cursor();
        f.cursor_row = host::cursor_hidden() ? -1 : cursor.row0;
        f.cursor_column = cursor.column0;
        return f;
    }

    std::unique_ptr<host::pc_backend> inner_;
    std::FILE* out_;
    std::deque<std::uint16_t> keys_;
    std::uint64_t now_ = 0;
    std::uint64_t next_key_at_ = 20;
};

}  // namespace bench
