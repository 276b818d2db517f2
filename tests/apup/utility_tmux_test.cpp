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
#include "sys/semaphore_guard.h"

namespace {

namespace fs = std::filesystem;

class utility_tmux : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
        net = std::make_unique<temp_network>("[bindery]\nsupervisor = \"" + me() + "\"\n");
        write_host_file(net->at("sys/CAT/ZEPITEMS.ITM"), "FILTER\r\nSETUP.TXT\r\n");
        write_host_file(net->at("sys/CAT/ALLITEMS.ZEP"),
                        "MATH1\r\n  Math Skills^grade 3^W:\\APPS\\MATH\r\n");
        write_host_file(net->at("vol1/APPS/MATH/EXTRAS.ZEP"), "");
        write_host_file(net->at("vol1/APPS/MATH/MATH.EXE"), "old exe");
        tmux = "env -u TMUX tmux -L " + shell_quoted("zepapup-" + std::to_string(getpid())) +
               " -f /dev/null";
    }
    void TearDown() override {
        if (net) end_pane_program(net->at("pid"));
        if (!tmux.empty()) run_output(tmux + " kill-server 2>/dev/null");
        net.reset();
    }
    static std::string me() {
        host::bindery_object user;
        return host::current_user(user) == 0 ? user.name : "";
    }
    void start() {
        const std::string pid_file = net->at("pid");
        const std::string program =
            "echo $$ > " + shell_quoted(pid_file) +
            "; exec env LANG=C.UTF-8 LC_ALL=C.UTF-8 ZEPNET=" + shell_quoted(net->config_path) +
            " " + shell_quoted(ZEP_BIN_ZEPAPUP) + " 'SYS:\\CAT' 'SYS:\\CAT' 'SYS:\\CAT'";
        const std::string pane =
            "sh -c " + shell_quoted(program) + "; echo EXIT=$?; stty -a; sleep 60";
        run_output(tmux + " new-session -d -s apup -x 80 -y 25 " + shell_quoted(pane));
    }
    std::string screen() { return run_output(tmux + " capture-pane -p -t apup"); }
    void send(const std::string& key) {
        run_output(tmux + " send-keys -t apup " + shell_quoted(key));
    }
    // Waits until `text` shows (up to a minute: a loaded machine is slow).
    bool shows(const std::string& text) {
        for (int i = 0; i < 1200; ++i) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void at(const std::string& text, const std::string& key) {
        ASSERT_TRUE(shows(text)) << "waiting for " << text << ":\n" << screen();
        send(key);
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
        const std::string settings = screen();
        EXPECT_EQ(settings.find("\xE2\x95\x94"), std::string::npos) << "the screen was given back";
        EXPECT_NE(settings.find(" icanon"), std::string::npos) << settings;
        EXPECT_EQ(settings.find("-echo "), std::string::npos) << settings;
    }

    std::unique_ptr<temp_network> net;
    std::string tmux;
};

TEST_F(utility_tmux, UpdateEndToEnd) {
    start();
    at("Identify Program Type", "Enter");
    ASSERT_TRUE(shows("MATH1    : Math Skills")) << screen();
    EXPECT_NE(screen().find("[F10]=Update Highlighted Program"), std::string::npos);
    send("F10");
    at("Input from drive", "F10");
    at("Prepare to", "F10");
    ASSERT_TRUE(shows("Insert first program")) << screen();
    diskette("MATH.EXE", "old exe");
    send("F10");
    at("More program", "n");
    ASSERT_TRUE(shows("Adding \"new\" program files for: Math Skills")) << screen();
    EXPECT_FALSE(host_file_exists(net->at("vol1/APPS/MATH/MATH.EXE")));
    at("Prepare to", "F10");
    ASSERT_TRUE(shows("Insert first program")) << screen();
    diskette("MATH.EXE", "new exe");
    send("F10");
    at("More program", "n");
    at("Programs Installed by Program ID", "Escape");
    at("Identify Program Type", "Escape");
    ASSERT_TRUE(shows("EXIT=0")) << screen();
    expect_terminal_restored();
    EXPECT_EQ(read_host_file(net->at("vol1/APPS/MATH/MATH.EXE")), "new exe");
    EXPECT_TRUE(single_copy_free());
}

TEST_F(utility_tmux, TerminateDuringACopy) {
    const std::string old_contents(64 << 20, 'o');
    const std::string new_contents(128 << 20, 'n');
    write_host_file(net->at("vol1/APPS/MATH/BIG.DAT"), old_contents);
    start();
    at("Identify Program Type", "Enter");
    at("Programs Installed by Program ID", "F10");
    at("Input from drive", "F10");
    at("Prepare to", "F10");
    at("Insert first program", "F10");
    at("More program", "n");
    at("Prepare to", "F10");
    ASSERT_TRUE(shows("Insert first program")) << screen();
    diskette("BIG.DAT", new_contents);
    send("F10");
    ASSERT_TRUE(shows("BIG.DAT")) << screen();
    std::string pid;
    std::ifstream(net->at("pid")) >> pid;
    ASSERT_FALSE(pid.empty());
    run_output("kill -TERM " + pid);
    ASSERT_TRUE(shows("EXIT=143")) << screen();
    expect_terminal_restored();
    const auto size = fs::file_size(net->at("vol1/APPS/MATH/BIG.DAT"));
    EXPECT_TRUE(size == old_contents.size() || size == new_contents.size()) << size;
    EXPECT_TRUE(single_copy_free());
    for (const std::string& name : files_in(net->at("vol1/APPS/MATH")))
        EXPECT_EQ(name.find(".TMP"), std::string::npos) << name;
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
    // Each run in a tmux server of its own.
    int servers = 0;
    const auto new_server = [&] {
        run_output(tmux + " kill-server 2>/dev/null");
        tmux =
            "env -u TMUX tmux -L " +
            shell_quoted("zepapup-" + std::to_string(getpid()) + "-" + std::to_string(++servers)) +
            " -f /dev/null";
    };
    const std::string new_contents(20000, 'n');
    install_old();
    const auto before = folder_state();
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> moment(0, 300);
    for (int kill_number = 0; kill_number < 2; ++kill_number) {
        SCOPED_TRACE(kill_number);
        install_old();
        new_server();
        start();
        at("Identify Program Type", "Enter");
        at("Programs Installed by Program ID", "F10");
        at("Input from drive", "F10");
        at("Prepare to", "F10");
        ASSERT_TRUE(shows("Insert first program")) << screen();
        release("current");
        send("F10");
        at("More program", "n");
        at("Prepare to", "F10");
        ASSERT_TRUE(shows("Insert first program")) << screen();
        release(new_contents);
        send("F10");
        // The kill falls in the copies, or in the commit and after it.
        if (kill_number % 2 == 1) at("More program", "n");
        std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
        std::string pid;
        std::ifstream(net->at("pid")) >> pid;
        ASSERT_FALSE(pid.empty());
        run_output("kill -KILL " + pid);
        // Killed, it leaves the screen as it was; its shell reaps it.
        for (int i = 0; i < 200 && fs::exists("/proc/" + pid); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_FALSE(fs::exists("/proc/" + pid));

        new_server();
        start();
        bool told = false;
        for (int i = 0; i < 1200 && !told; ++i) {
            const std::string now = screen();
            if (now.find("Identify Program Type") != std::string::npos) break;
            told = now.find("[Esc]=Continue") != std::string::npos;  // the notice
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (told) {
            EXPECT_NE(screen().find("interrupted"), std::string::npos) << screen();
            EXPECT_NE(screen().find("Math"), std::string::npos) << screen();
            send("Escape");
        }
        at("Identify Program Type", "Escape");
        ASSERT_TRUE(shows("EXIT=0")) << screen();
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
