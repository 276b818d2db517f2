#pragma once
// Message-box tests: a fresh test machine with a patterned screen, a work
// area, and checks of a box picture cell for cell.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_fixture.h"
#include "ui/message.h"

class message_test : public screen_test {
  protected:
    void SetUp() override {
        screen_test::SetUp();
        fill_screen();
    }

    // Every cell gets a character and attribute of its own, so a restore
    // and the cells around a box can be checked.
    void fill_screen() {
        screen.set_viewport(1, 1, 80, 25);
        for (int r = 1; r <= 25; ++r) {
            for (int c = 1; c <= 80; ++c) {
                screen.current_attribute = static_cast<std::uint8_t>((r * 7 + c) & 0x7F);
                screen.viewport_goto(r, c);
                screen.viewport_write_cell('a' + (r + c) % 26);
            }
        }
        screen.current_attribute = 0x07;
    }

    static std::string screen_chars_and_attributes() {
        std::string out;
        for (int r = 1; r <= 25; ++r) {
            for (int c = 1; c <= 80; ++c) {
                out += static_cast<char>(host::cell_char(r, c));
                out += static_cast<char>(host::cell_attribute(r, c));
            }
        }
        return out;
    }

    // "" when the screen equals `before`, else the first cell that differs.
    static std::string changed_cell(const std::string& before) {
        const std::string now = screen_chars_and_attributes();
        for (std::size_t i = 0; i < now.size(); i += 2) {
            if (now.compare(i, 2, before, i, 2) != 0) {
                const std::size_t cell = i / 2;
                return "row " + std::to_string(cell / 80 + 1) + " column " +
                       std::to_string(cell % 80 + 1);
            }
        }
        return "";
    }

    void show(const std::string& text, char escape, char kind,
              const std::array<std::string, 6>& parameters = {}) {
        ui::show_message(screen, {text, escape, kind, parameters}, area);
    }

    // Checks that the box at `left`, `top` shows `picture` (UTF-8 rows) in
    // `attribute`, and that the cells around it are untouched.
    void expect_box(const std::vector<std::string>& picture, int left, int top,
                    std::uint8_t attribute, const std::string& before, const char* name) {
        const int height = static_cast<int>(picture.size());
        for (int k = 0; k < height; ++k) {
            const std::string row = host::dump_text_row(top + k);
            // Each frame or text cell of the picture is one code point.
            std::size_t at = 0;
            for (int c = 1; c < left; ++c) at += utf8_length(row[at]);
            EXPECT_EQ(row.substr(at, picture[static_cast<std::size_t>(k)].size()),
                      picture[static_cast<std::size_t>(k)])
                << name << ": box row " << k + 1;
        }
        const int width = code_points(picture[0]);
        for (int r = 1; r <= 25; ++r) {
            for (int c = 1; c <= 80; ++c) {
                const bool inside = r >= top && r < top + height && c >= left && c < left + width;
                const std::size_t i = static_cast<std::size_t>(((r - 1) * 80 + c - 1) * 2);
                if (inside) {
                    ASSERT_EQ(host::cell_attribute(r, c), attribute)
                        << name << " " << r << "," << c;
                } else {
                    ASSERT_EQ(static_cast<char>(host::cell_char(r, c)), before[i])
                        << name << ": cell outside the box changed at " << r << "," << c;
                    ASSERT_EQ(static_cast<char>(host::cell_attribute(r, c)), before[i + 1]) << name;
                }
            }
        }
    }

    static std::size_t utf8_length(char lead) {
        const auto u = static_cast<unsigned char>(lead);
        return u < 0x80 ? 1 : u >= 0xF0 ? 4 : u >= 0xE0 ? 3 : 2;
    }

    static int code_points(const std::string& s) {
        int n = 0;
        for (char ch : s) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
        return n;
    }

    std::vector<std::uint8_t> area = std::vector<std::uint8_t>(ui::message_work_area_size);
};
