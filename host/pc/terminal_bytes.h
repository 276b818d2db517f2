#pragma once
// What the terminal front ends share: keys read as raw bytes from the input
// and decoded with decode_key, the local time of day as the clock, and the
// waits that also end at a signal. A front end adds the drawing.

#include <cstdint>
#include <string>
#include <string_view>

#include "host/pc/pc_backend.h"

namespace host {

// Sets LC_CTYPE from the environment; true when its codeset is UTF-8.
bool take_locale();
bool locale_is_utf8();
// Whether standard error is the terminal the front end draws on (`out_fd`).
bool stderr_is_terminal(int out_fd);

class byte_backend : public pc_backend {
  public:
    byte_backend(int in_fd, bool utf8) : in_fd_(in_fd), utf8_(utf8) {}

    std::uint64_t clock_ticks() override;
    void show_screen() override;
    void present_screen() override;
    void take_input() override;
    void idle(std::uint32_t ticks) override;
    bool input_ended() override { return ended_ && pending_.empty(); }
    void tone_on(std::uint32_t) override {}
    void tone_off() override {}
    void console_write(std::string_view text) override;
    void release() override {}

  protected:
    virtual void draw() {}
    // True where console output belongs on the program's screen (the
    // terminal is the front end's and standard error goes to it) rather
    // than to standard error.
    virtual bool console_on_screen() { return false; }
    // False while typed keys must not reach the program.
    virtual bool keys_act() { return true; }
    int input_fd() const { return in_fd_; }

  private:
    void read_available();
    void decode_pending();

    int in_fd_;
    bool utf8_;
    bool ended_ = false;
    std::string pending_;
    long long last_byte_ms_ = 0;
    long long last_shown_ms_ = 0;
};

}  // namespace host
