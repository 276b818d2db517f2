/*
 * Runs the whole program inside the test process, on a simulated PC with a temporary network as
 * its disk. SetUp() lays out the class folder, installs the machine and hooks an observer into the
 * wait for a key. A test then writes its files and scripts its keys, and only after that calls
 * run(), because the keys are read while the program runs. At the waits the observer compares the
 * screen with the last one kept and stores what changed, so that saw_box() and the tests can look
 * back after the program has ended.
 */
#include "run_fixture.h"

#include <algorithm>

#include "alopt/screens/zepalopt.h"
#include "host/pc/pc_backend.h"
#include "host/testmachine/test_backend.h"
#include "ui/screen.h"

namespace alopt_test {

namespace {

// Keys fall due one after another on the machine's clock: three keys scripted from time 0 come at
// 60, 120 and 180.
constexpr std::uint64_t key_spacing = 60;
constexpr std::uint8_t box_top_left = 0xC9, box_top_right = 0xBB, box_side = 0xBA;

// Rows and columns count from 1 on a page 80 wide, so row 2, column 3 is index 82. Nothing checks
// the range; callers stay within 25 rows and 80 columns.
std::uint8_t cell(std::span<const host::cell> memory, int row, int column) {
    return memory[static_cast<std::size_t>((row - 1) * 80 + column - 1)].character;
}
std::uint8_t attribute(std::span<const host::cell> memory, int row, int column) {
    return memory[static_cast<std::size_t>((row - 1) * 80 + column - 1)].attribute;
}

// The top bit of a text attribute is blinking and is masked off, so 0xCF counts as 0x4F, an error
// box. Colours not listed give '?', which matches no kind a test asks for.
char kind_of(std::uint8_t colour) {
    switch (colour & 0x7F) {
        case 0x20:
            return 'H';
        case 0x30:
            return 'N';
        case 0x0E:
            return 'W';
        case 0x4F:
            return 'E';
        default:
            return '?';
    }
}

// A message box: a double-line top-left corner anywhere but the list
// window's own corner, its text the cells between its sides.
bool find_box(std::span<const host::cell> memory, seen_box& box) {
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            if ((row == 1 && column == 1) || cell(memory, row, column) != box_top_left) continue;
            int right = column + 1;
            while (right <= 80 && cell(memory, row, right) != box_top_right) ++right;
            // A corner with no partner on its row is not a box, and the search goes on.
            if (right > 80) continue;
            box = {};
            box.kind = kind_of(attribute(memory, row + 1, column + 1));
            for (int r = row + 1; r <= 25 && cell(memory, r, column) == box_side; ++r) {
                for (int c = column + 1; c < right; ++c) {
                    const auto ch = static_cast<char>(cell(memory, r, c));
                    // Blanks are squeezed to one, also across lines, and leading ones dropped.
                    // With the blank added after each line, a message reads the same wherever the
                    // box wrapped it.
                    if (ch == ' ' && (box.text.empty() || box.text.back() == ' ')) continue;
                    box.text += ch;
                }
                if (!box.text.empty() && box.text.back() != ' ') box.text += ' ';
            }
            while (!box.text.empty() && box.text.back() == ' ') box.text.pop_back();
            return true;
        }
    }
    return false;
}

}  // namespace

void zepalopt_run::SetUp() {
    old_cwd = std::filesystem::current_path();
    // Help files are looked for in the current directory, so the run must start in the network's
    // own folder.
    std::filesystem::current_path(net.at("sys"));
    class_folder = net.at("sys/CLASSES/G3/ART");
    write_host_file(class_folder + "/ART.ITM", "01Art Class^tools' bytes");
    host::install_test_machine();
    program_screen = ui::screen{};
    // The timer starts on the machine just installed, so this and the first key time have to
    // follow the installation.
    program_screen.start_timer();
    next_key_at = host::test_machine_state().now;
    host::set_key_wait_observer([this] {
        const auto memory = host::shown_cells();
        std::string screen = host::dump_text();
        if (!screens.empty() && screens.back() == screen) return;
        screens.push_back(std::move(screen));
        seen_box box;
        const bool up = find_box(memory, box);
        // A box that stays up over several waits counts once. The same box shown again counts anew
        // only if a screen without a box was seen between.
        if (up && (!box_up || boxes.empty() || boxes.back().text != box.text ||
                   boxes.back().kind != box.kind)) {
            boxes.push_back(box);
        }
        box_up = up;
    });
}

void zepalopt_run::TearDown() {
    // The observer holds a pointer to this fixture and must be gone before the fixture is
    // destroyed.
    host::set_key_wait_observer(nullptr);
    std::filesystem::current_path(old_cwd);
}

void zepalopt_run::keys(const std::vector<scripted_key>& codes) {
    for (const scripted_key code : codes) {
        // The time carries over from call to call, so several calls make one sequence, even across
        // runs in the same test.
        next_key_at += key_spacing;
        host::script_key_at(next_key_at, code.word);
    }
}

void zepalopt_run::type(const std::string& text) {
    for (const char c : text) keys({c});
}

// The program gets pointers into these strings, so `environment` is taken by value and both lists
// live until it returns. Each ends with a null pointer, which the count of 2 leaves out.
int zepalopt_run::run(std::vector<std::string> environment) {
    std::vector<std::string> arguments = {"zepalopt", "SYS:\\LOGIN\\AUTOLOG"};
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int result = alopt::run_zepalopt(program_screen, 2, argv.data(), envp.data());
    // A key left over means the program ended sooner than the test expected, or a box it meant to
    // close never came.
    EXPECT_TRUE(host::test_machine_state().script.empty()) << "keys left unread";
    return result;
}

void zepalopt_run::write_roster(const std::string& contents) {
    write_host_file(class_folder + "/ART.USE", contents);
}

std::string zepalopt_run::roster() const {
    return read_host_file(class_folder + "/ART.USE");
}

std::string zepalopt_run::request_file() const {
    return read_host_file(net.at("sys/LOGIN/AUTOLOG/autolog"));
}

void zepalopt_run::write_request_file(const std::string& contents) {
    write_host_file(net.at("sys/LOGIN/AUTOLOG/autolog"), contents);
}

void zepalopt_run::set_station_count(int n) {
    // The count is the second byte. The braces make a string of exactly two characters; a literal
    // starting with a zero byte would come out empty.
    write_host_file(net.at("sys/LOGIN/AUTOLOG/sysdeflt.zep"),
                    std::string{'\0', static_cast<char>(n)});
}

bool zepalopt_run::saw_box(const std::string& fragment, char kind) const {
    return std::any_of(boxes.begin(), boxes.end(), [&](const seen_box& box) {
        return box.text.find(fragment) != std::string::npos && (kind == 0 || box.kind == kind);
    });
}

}  // namespace alopt_test
