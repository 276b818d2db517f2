#pragma once
// Whole runs of the update utility over the test machine, driven as an
// administrator drives it: a list of steps, each waiting until its text is
// on the screen, then (after an optional action such as putting the next
// diskette in the drive) typing its key.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kit/scripted_key.h"
#include "kit/temp_network.h"

namespace apup_test {

namespace keys {
constexpr scripted_key esc{ui::key::esc};
constexpr scripted_key enter{ui::key::enter};
constexpr scripted_key f10{ui::key::f10};
constexpr scripted_key down{ui::key::down};
constexpr scripted_key space{' '};
}  // namespace keys

// The screen's text with frames, glyphs and line ends as single blanks, so
// a text wrapped inside a box still reads as one.
std::string flat(const std::string& screen);

struct step {
    std::string seen;  // text that must be on the screen, wrapped or not
    scripted_key key;
    std::function<void()> before = {};
};

// A diskette: file names and contents.
using diskette = std::map<std::string, std::string>;

class utility_run : public ::testing::Test {
  protected:
    // The network: volume SYS holds the catalogue, item and help folders;
    // programs live on VOL1 (drive W:, so on volume 1); drive A: is the
    // diskette folder. `bindery` is appended to the configuration.
    void make_network(const std::string& bindery);
    // The current user's login name, upper case.
    static std::string login_name();
    void write_catalogue_file(const std::string& text);
    void write_item_file(const std::string& text);
    // Puts `d` into the diskette drive's folder, alone.
    void insert(const diskette& d);

    // Runs the utility with the steps; returns its exit code. Every step
    // must have been taken.
    int run(std::vector<step> steps, const std::string& special = "");

    // Screens seen (one per change) while the utility ran.
    bool saw(const std::string& text) const;
    // The screen when `seen` first showed.
    std::string screen_with(const std::string& seen) const;
    int tones_at(int hz) const;

    std::string host(const std::string& relative) const { return net->at(relative); }

    std::unique_ptr<temp_network> net;
    std::vector<std::string> screens;
    std::string directory_file;
};

}  // namespace apup_test
