#pragma once
// Whole runs of zepalopt over the test machine on a temporary network: the
// class "ART" of "G3" with its title and roster, the request directory
// SYS:\LOGIN\AUTOLOG, keys typed as a teacher would, and every message box
// the teacher saw, by its text and kind.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/roster_record.h"
#include "kit/scripted_key.h"
#include "kit/temp_network.h"
#include "ui/screen.h"

namespace alopt_test {

// What one box showed: its text (lines joined by blanks) and its kind
// letter, taken from its colour.
struct seen_box {
    std::string text;
    char kind = '?';
};

class zepalopt_run : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Keys: characters as typed, and the ui::key codes of the other keys.
    void keys(const std::vector<scripted_key>& codes);
    void type(const std::string& text);
    // Runs the program with `environment` ("NAME=value"); returns its result.
    int run(std::vector<std::string> environment = {"D=G3", "C=ART", "ID=TEACH01"});

    void write_roster(const std::string& contents);
    std::string roster() const;
    std::string request_file() const;
    void write_request_file(const std::string& contents);
    void set_station_count(int n);

    // The boxes seen, in order, and whether one held `fragment`.
    bool saw_box(const std::string& fragment, char kind = 0) const;
    // Every distinct screen seen while the program waited.
    std::vector<std::string> screens;
    std::vector<seen_box> boxes;
    bool box_up = false;

    ui::screen
        program_screen;  // started as a program's start-up starts it, without the keyboard check
    temp_network net;
    std::string class_folder;
    std::filesystem::path old_cwd;
    std::uint64_t next_key_at = 0;
};

}  // namespace alopt_test
