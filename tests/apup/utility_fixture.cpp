/*
 * Runs the update utility on a test machine and plays the administrator: when the program waits
 * for a key, an observer reads the screen and, once it shows the text the next step expects,
 * performs that step's action and scripts its key. make_network has to come before the file
 * writers and run, since they work inside the network it creates. Changed screens are kept across
 * runs until the next make_network, and saw and screen_with search them afterwards.
 */
#include "utility_fixture.h"

#include <filesystem>

#include "apup/screens/main_flow.h"
#include "host/shell/shell.h"
#include "host/testmachine/test_backend.h"
#include "ui/screen.h"

namespace apup_test {

namespace {

// Far beyond any run: keeps the script from running dry, so every key wait
// reaches the observer.
constexpr std::uint64_t never = 1ull << 40;
// Waits without the expected screen before the run is taken as stuck.
constexpr int stuck_waits = 5000;

}  // namespace

// Bytes with the high bit set, such as those of UTF-8 line-drawing characters, count as blanks,
// and a run of blanks becomes one. Text broken by a frame or a line end thus still matches:
// "first", a newline, two spaces and "program" become "first program".
std::string flat(const std::string& screen) {
    std::string out;
    for (char c : screen) {
        const bool blank = c == ' ' || c == '\n' || (static_cast<unsigned char>(c) & 0x80) != 0;
        if (!blank) {
            out += c;
        } else if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
    }
    return out;
}

void utility_run::make_network(const std::string& bindery) {
    net.reset();  // its end clears the configuration the new one loads
    net = std::make_unique<temp_network>(bindery);
    screens.clear();
    std::filesystem::create_directories(host("sys/CATALOG"));
    std::filesystem::create_directories(host("sys/ITEMS"));
    std::filesystem::create_directories(host("sys/HELP"));
    directory_file = host("dir-file");
}

std::string utility_run::login_name() {
    const auto me = host::current_user();
    if (!me) ADD_FAILURE() << "no current user";
    return me ? me->name : "";
}

void utility_run::write_catalogue_file(const std::string& text) {
    write_host_file(host("sys/CATALOG/ALLITEMS.ZEP"), text);
}

void utility_run::write_item_file(const std::string& text) {
    write_host_file(host("sys/ITEMS/ZEPITEMS.ITM"), text);
}

void utility_run::insert(const diskette& d) {
    // Clearing the directory first keeps files of the previous diskette from being read as part of
    // this one.
    std::filesystem::remove_all(host("floppy"));
    std::filesystem::create_directories(host("floppy"));
    for (const auto& [name, contents] : d) write_host_file(host("floppy/" + name), contents);
}

int utility_run::run(std::vector<step> steps, const std::string& special) {
    host::test_machine& machine = host::install_test_machine();
    ui::screen program_screen;
    host::script_key_at(never, keys::esc.word);
    std::size_t next = 0;
    int idle_waits = 0;
    host::set_key_wait_observer([&] {
        const std::string screen = host::dump_text();
        if (screens.empty() || screens.back() != screen) screens.push_back(screen);
        // A key typed while a beep sounds would be thrown away after it.
        const auto& tones = host::test_machine_state().tones;
        // A tone whose end still equals its start has not finished, so the step is left for a
        // later key wait.
        const bool sounding = !tones.empty() && tones.back().end == tones.back().start;
        if (!sounding && next < steps.size() &&
            flat(screen).find(flat(steps[next].seen)) != std::string::npos) {
            if (steps[next].before) steps[next].before();
            host::script_key(steps[next].key.word);
            ++next;
            idle_waits = 0;
            return;
        }
        // The equality reports the failure once. From there each fiftieth wait sends a key, in
        // turn: Esc at 5000, N at 5050, Esc at 5100.
        if (++idle_waits == stuck_waits) {
            ADD_FAILURE() << "stuck before step " << next << " ("
                          << (next < steps.size() ? steps[next].seen : "none") << "):\n"
                          << screen;
        }
        // A stuck run is ended the way an administrator would leave it.
        if (idle_waits >= stuck_waits && idle_waits % 50 == 0)
            host::script_key(idle_waits % 100 == 0 ? keys::esc.word : scripted_key('N').word);
    });
    const std::string arguments[] = {"SYS:\\CATALOG", "SYS:\\ITEMS", "SYS:\\HELP", special};
    const std::string_view views[] = {arguments[0], arguments[1], arguments[2], arguments[3]};
    const int code = apup::run_update_utility(program_screen, views, directory_file);
    // The observer refers to locals of this call, so it must be removed before they go out of
    // scope.
    host::set_key_wait_observer(nullptr);
    machine.script.clear();
    EXPECT_EQ(next, steps.size()) << "steps not taken; last screen:\n"
                                  << (screens.empty() ? "" : screens.back());
    return code;
}

bool utility_run::saw(const std::string& text) const {
    for (const std::string& s : screens)
        if (flat(s).find(flat(text)) != std::string::npos) return true;
    return false;
}

std::string utility_run::screen_with(const std::string& seen) const {
    for (const std::string& s : screens)
        if (flat(s).find(flat(seen)) != std::string::npos) return s;
    return {};
}

int utility_run::tones_at(int hz) const {
    // hz must not be 0. The division drops the remainder, so 300 gives 1193180 / 300 = 3977, and a
    // tone counts when its divisor is exactly that.
    const std::uint32_t divisor = 1'193'180u / static_cast<std::uint32_t>(hz);
    int count = 0;
    for (const auto& tone : host::test_machine_state().tones) count += tone.divisor == divisor;
    return count;
}

}  // namespace apup_test
