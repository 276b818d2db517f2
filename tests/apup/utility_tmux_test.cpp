// zepapup in a real terminal under tmux (a server socket of its own): the
// update from the menu to the exit, screens checked at each stage, and
// SIGTERM during a copy. Skipped when tmux is missing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "host/shell/shell.h"
#include "kit/pane_program.h"
#include "kit/temp_network.h"
#include "kit/tmux_pane.h"
#include "sys/semaphore_guard.h"

namespace {

namespace fs = std::filesystem;

class utility_tmux : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tmux_pane::available()) GTEST_SKIP() << "tmux is missing";
        net = std::make_unique<temp_network>("[bindery]\nsupervisor = \"" + me() + "\"\n");
        write_host_file(net->at("sys/CAT/ZEPITEMS.ITM"), "FILTER\r\nSETUP.TXT\r\n");
        write_host_file(net->at("sys/CAT/ALLITEMS.ZEP"),
                        "MATH1\r\n  Math Skills^grade 3^W:\\APPS\\MATH\r\n");
        write_host_file(net->at("vol1/APPS/MATH/EXTRAS.ZEP"), "");
        write_host_file(net->at("vol1/APPS/MATH/MATH.EXE"), "old exe");
        pane.set_pid_file(net->at("pid"));
    }
    static std::string me() {
        const auto user = host::current_user();
        return user ? user->name : "";
    }
    void start() {
        pane.start("env LANG=C.UTF-8 LC_ALL=C.UTF-8 ZEPNET=" + shell_quoted(net->config_path) +
                   " " + shell_quoted(ZEP_BIN_ZEPAPUP) + " 'SYS:\\CAT' 'SYS:\\CAT' 'SYS:\\CAT'");
    }
    // Waits until `text` shows (up to a minute: a loaded machine is slow).
    bool shows(const std::string& text) { return pane.shows(text, 1200); }
    // Sends `key` once `text` shows; a caller asserts the result, so a
    // screen that never came stops the test instead of every later wait.
    ::testing::AssertionResult at(const std::string& text, const std::string& key) {
        if (!shows(text))
            return ::testing::AssertionFailure() << "waiting for " << text << ":\n"
                                                 << pane.screen();
        pane.send(key);
        return ::testing::AssertionSuccess();
    }
    void diskette(const std::string& name, const std::string& contents) {
        fs::remove_all(net->at("floppy"));
        write_host_file(net->at("floppy/" + name), contents);
    }
    static bool single_copy_free() {
        sys::open_semaphore_guard probe;
        return probe.open("ZEPAPPL", 1) == host::shell_ok && probe.wait(0) == host::shell_ok;
    }
    void expect_terminal_restored() {
        const std::string settings = pane.screen();
        EXPECT_EQ(settings.find("\xE2\x95\x94"), std::string::npos) << "the screen was given back";
        EXPECT_NE(settings.find(" icanon"), std::string::npos) << settings;
        EXPECT_EQ(settings.find("-echo "), std::string::npos) << settings;
    }

    // Built in SetUp, after the check for tmux. Being declared before the pane, it is destroyed
    // after it.
    std::unique_ptr<temp_network> net;
    tmux_pane pane{"zepapup", "apup"};
};

TEST_F(utility_tmux, UpdateEndToEnd) {
    start();
    ASSERT_TRUE(at("Identify Program Type", "Enter"));
    ASSERT_TRUE(shows("MATH1    : Math Skills")) << pane.screen();
    EXPECT_NE(pane.screen().find("[F10]=Update Highlighted Program"), std::string::npos);
    pane.send("F10");
    ASSERT_TRUE(at("Input from drive", "F10"));
    ASSERT_TRUE(at("Prepare to", "F10"));
    ASSERT_TRUE(shows("Insert first program")) << pane.screen();
    diskette("MATH.EXE", "old exe");
    pane.send("F10");
    ASSERT_TRUE(at("More program", "n"));
    ASSERT_TRUE(shows("Adding \"new\" program files for: Math Skills")) << pane.screen();
    // The old file stays in the program's folder until the commit.
    EXPECT_EQ(read_host_file(net->at("vol1/APPS/MATH/MATH.EXE")), "old exe");
    ASSERT_TRUE(at("Prepare to", "F10"));
    ASSERT_TRUE(shows("Insert first program")) << pane.screen();
    diskette("MATH.EXE", "new exe");
    pane.send("F10");
    ASSERT_TRUE(at("More program", "n"));
    ASSERT_TRUE(at("Programs Installed by Program ID", "Escape"));
    ASSERT_TRUE(at("Identify Program Type", "Escape"));
    ASSERT_TRUE(shows("EXIT=0")) << pane.screen();
    expect_terminal_restored();
    EXPECT_EQ(read_host_file(net->at("vol1/APPS/MATH/MATH.EXE")), "new exe");
    EXPECT_TRUE(single_copy_free());
}

// SIGTERM during a copy of the adding pass, after the removal pass listed
// MATH.EXE: the update is undone before the program ends, so the program's
// folder holds the old release whole and nothing of the update.
TEST_F(utility_tmux, TerminateDuringACopy) {
    const std::string old_contents(64 << 20, 'o');
    // Large enough that the copy's box stays up while the test sees it and
    // sends the signal, even on a loaded machine.
    const std::string new_contents(std::size_t{512} << 20, 'n');
    write_host_file(net->at("vol1/APPS/MATH/BIG.DAT"), old_contents);
    start();
    ASSERT_TRUE(at("Identify Program Type", "Enter"));
    ASSERT_TRUE(at("Programs Installed by Program ID", "F10"));
    ASSERT_TRUE(at("Input from drive", "F10"));
    ASSERT_TRUE(at("Prepare to", "F10"));
    ASSERT_TRUE(shows("Insert first program")) << pane.screen();
    diskette("MATH.EXE", "old exe");
    pane.send("F10");
    ASSERT_TRUE(at("More program", "n"));
    ASSERT_TRUE(at("Prepare to", "F10"));
    ASSERT_TRUE(shows("Insert first program")) << pane.screen();
    diskette("BIG.DAT", new_contents);
    pane.send("F10");
    ASSERT_TRUE(shows("BIG.DAT")) << pane.screen();
    const std::string pid = pane.pid();
    ASSERT_FALSE(pid.empty());
    run_output("kill -TERM " + pid);
    ASSERT_TRUE(shows("EXIT=143")) << pane.screen();
    expect_terminal_restored();
    std::error_code missing;
    EXPECT_EQ(fs::file_size(net->at("vol1/APPS/MATH/BIG.DAT"), missing), old_contents.size())
        << missing.message();
    EXPECT_EQ(read_host_file(net->at("vol1/APPS/MATH/MATH.EXE")), "old exe");
    EXPECT_TRUE(single_copy_free());
    for (const std::string& name : files_in(net->at("vol1/APPS/MATH")))
        EXPECT_EQ(name.find("ZEPUPD"), std::string::npos) << name;
}

// The box naming the file being copied is on the terminal while a long copy
// runs, also when the files before it on the diskette were copied at once
// (their boxes went by within a tick): the box closes when the copy ends
// and nothing else shows it.
TEST_F(utility_tmux, CopiedFileIsShownDuringItsCopy) {
    start();
    ASSERT_TRUE(at("Identify Program Type", "Enter"));
    ASSERT_TRUE(at("Programs Installed by Program ID", "F10"));
    ASSERT_TRUE(at("Input from drive", "F10"));
    ASSERT_TRUE(at("Prepare to", "F10"));
    ASSERT_TRUE(shows("Insert first program")) << pane.screen();
    diskette("MATH.EXE", "old exe");
    pane.send("F10");
    ASSERT_TRUE(at("More program", "n"));
    ASSERT_TRUE(at("Prepare to", "F10"));
    ASSERT_TRUE(shows("Insert first program")) << pane.screen();
    diskette("MATH.EXE", "new exe");
    for (int i = 0; i < 8; ++i) write_host_file(net->at("floppy/S" + std::to_string(i)), "small");
    write_host_file(net->at("floppy/BIG.DAT"), std::string(std::size_t{256} << 20, 'n'));
    pane.send("F10");
    ASSERT_TRUE(shows("BIG.DAT")) << pane.screen();
    ASSERT_TRUE(at("More program", "n"));
    ASSERT_TRUE(at("Programs Installed by Program ID", "Escape"));
    ASSERT_TRUE(at("Identify Program Type", "Escape"));
    ASSERT_TRUE(shows("EXIT=0")) << pane.screen();
    std::error_code missing;
    EXPECT_EQ(fs::file_size(net->at("vol1/APPS/MATH/BIG.DAT"), missing), std::size_t{256} << 20)
        << missing.message();
}

// A terminating signal at "More program diskettes ?" of the removal pass,
// which listed MATH.EXE, does what Esc does there: the program ends with the
// folder as it was. Ctrl-Break (SIGINT) is ignored by this program: the
// update goes on.
TEST_F(utility_tmux, TerminatingSignalInTheRemovalPassUndoesTheUpdate) {
    const struct {
        const char* signal;
        const char* exit;
    } cases[] = {{"TERM", "EXIT=143"}, {"HUP", "EXIT=129"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        pane.new_server();
        start();
        ASSERT_TRUE(at("Identify Program Type", "Enter"));
        ASSERT_TRUE(at("Programs Installed by Program ID", "F10"));
        ASSERT_TRUE(at("Input from drive", "F10"));
        ASSERT_TRUE(at("Prepare to", "F10"));
        ASSERT_TRUE(shows("Insert first program")) << pane.screen();
        diskette("MATH.EXE", "old exe");
        pane.send("F10");
        ASSERT_TRUE(shows("More program")) << pane.screen();
        const std::string pid = pane.pid();
        ASSERT_FALSE(pid.empty());
        run_output("kill -INT " + pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(fs::exists("/proc/" + pid));
        ASSERT_TRUE(shows("More program")) << pane.screen();
        run_output(std::string("kill -") + c.signal + " " + pid);
        ASSERT_TRUE(shows(c.exit)) << pane.screen();
        expect_terminal_restored();
        EXPECT_EQ(read_host_file(net->at("vol1/APPS/MATH/MATH.EXE")), "old exe");
        EXPECT_EQ(files_in(net->at("vol1/APPS/MATH")).size(), 2u);  // and EXTRAS.ZEP
        EXPECT_TRUE(single_copy_free());
    }
}

// The real program killed at random moments of an update's adding pass
// (the copies, then after the last diskette the commit), then started afresh:
// the program's folder is the old release or the new one, exactly, the start
// says what it settled, and "ZEPAPPL" is free.
TEST_F(utility_tmux, KilledUpdateIsSettledAtTheNextStart) {
    const std::string folder = net->at("vol1/APPS/MATH");
    const auto install_old = [&] {
        fs::remove_all(folder);
        for (int i = 0; i < 300; ++i)
            write_host_file(folder + "/F" + std::to_string(i) + ".DAT", "old");
        write_host_file(folder + "/COMMON.DLL", "old common");
        write_host_file(folder + "/EXTRAS.ZEP", "COMMON.DLL\r\n2\r\n");
    };
    const auto release = [&](const std::string& contents) {
        fs::remove_all(net->at("floppy"));
        for (int i = 0; i < 300; ++i)
            write_host_file(net->at("floppy/F" + std::to_string(i) + ".DAT"), contents);
        write_host_file(net->at("floppy/COMMON.DLL"), contents);
    };
    const auto folder_state = [&] {
        std::map<std::string, std::string> seen;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            seen[entry.path().filename().string()] =
                entry.is_regular_file() ? read_host_file(entry.path().string()) : "(folder)";
        return seen;
    };
    const std::string new_contents(20000, 'n');
    install_old();
    const auto before = folder_state();
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> moment(0, 300);
    for (int kill_number = 0; kill_number < 2; ++kill_number) {
        SCOPED_TRACE(kill_number);
        install_old();
        pane.new_server();
        start();
        ASSERT_TRUE(at("Identify Program Type", "Enter"));
        ASSERT_TRUE(at("Programs Installed by Program ID", "F10"));
        ASSERT_TRUE(at("Input from drive", "F10"));
        ASSERT_TRUE(at("Prepare to", "F10"));
        ASSERT_TRUE(shows("Insert first program")) << pane.screen();
        release("current");
        pane.send("F10");
        ASSERT_TRUE(at("More program", "n"));
        ASSERT_TRUE(at("Prepare to", "F10"));
        ASSERT_TRUE(shows("Insert first program")) << pane.screen();
        release(new_contents);
        pane.send("F10");
        // The kill falls in the copies, or in the commit and after it.
        if (kill_number % 2 == 1) at("More program", "n");
        std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
        const std::string pid = pane.pid();
        ASSERT_FALSE(pid.empty());
        run_output("kill -KILL " + pid);
        // Killed, it leaves the screen as it was; its shell reaps it.
        pane.wait_for([&] { return !fs::exists("/proc/" + pid); }, 200);
        ASSERT_FALSE(fs::exists("/proc/" + pid));

        pane.new_server();
        start();
        bool told = false;
        pane.wait_for(
            [&] {
                const std::string now = pane.screen();
                if (now.find("Identify Program Type") != std::string::npos) return true;
                told = now.find("[Esc]=Continue") != std::string::npos;  // the notice
                return told;
            },
            1200);
        if (told) {
            EXPECT_NE(pane.screen().find("interrupted"), std::string::npos) << pane.screen();
            EXPECT_NE(pane.screen().find("Math"), std::string::npos) << pane.screen();
            pane.send("Escape");
        }
        ASSERT_TRUE(at("Identify Program Type", "Escape"));
        ASSERT_TRUE(shows("EXIT=0")) << pane.screen();
        const auto now = folder_state();
        if (now != before) {
            EXPECT_EQ(now.size(), 302u);
            EXPECT_EQ(now.at("EXTRAS.ZEP"), "COMMON.DLL\r\n2\r\n");
            for (const auto& [name, contents] : now) {
                if (name == "EXTRAS.ZEP") continue;
                EXPECT_EQ(contents, new_contents) << name;
            }
        }
        EXPECT_TRUE(single_copy_free());
    }
}

}  // namespace
