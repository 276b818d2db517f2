// Automatic logins through the real login managers: agetty on a tmux pane's
// pseudo-terminal, and greetd on a virtual terminal named by ZEP_GREETD_VT
// (greetd takes the terminal over, so it runs only where one is free).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "kit/tmux_pane.h"
#include "login_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string real_fault(const char* program) {
    if (std::string fault = login_fixture_fault(); !fault.empty()) return fault;
    if (!tmux_pane::available()) return "no tmux";
    if (access(program, X_OK) != 0) return std::string("no ") + program;
    return {};
}

const pane_options wide{100, 30, false, false, ""};

std::string getty_command(const login_network& net) {
    // A session of its own with the pane as its terminal, as systemd starts
    // agetty on a console, so the shell it logs in gets the terminal.
    return "/usr/bin/setsid --ctty --wait /usr/bin/env ZEPNET='" + net.net->config_path + "' " +
           ZEP_BIN_ZEPLOGIN + " --getty -";
}

TEST(RealLogin, AgettyLogsTheRequestedStudentInOnce) {
    if (const std::string fault = real_fault("/sbin/agetty"); !fault.empty()) GTEST_SKIP() << fault;
    login_network net("adapter = \"agetty\"\nlookup_wait = 0\n");
    net.request({{"ZEPLKIM", fixture_connection}});
    const run_result boot = net.run({"--boot"});
    ASSERT_NE(boot.err.find("login zeplkim until"), std::string::npos) << boot.err;

    tmux_pane pane("zeplogin-agetty", "getty", net.net->at("pane.pid"));
    pane.start(getty_command(net), wide);
    EXPECT_TRUE(pane.shows("zeplkim (automatic login)")) << pane.screen();
    // Keys typed before the shell's prompt are dropped by login.
    EXPECT_TRUE(pane.shows("\n$")) << pane.screen();
    pane.send("id -un");
    pane.send("Enter");
    EXPECT_TRUE(pane.wait_for([&] {
        const std::string screen = pane.screen();
        return screen.find("\nzeplkim\n") != std::string::npos;
    })) << pane.screen();

    // agetty again, the request used: it asks for a name.
    pane.respawn(getty_command(net), wide);
    EXPECT_TRUE(pane.shows("login:")) << pane.screen();
    EXPECT_EQ(pane.screen().find("automatic login"), std::string::npos) << pane.screen();
    pane.stop();
}

TEST(RealLogin, GreetdRunsTheInitialSessionOnce) {
    if (const std::string fault = real_fault("/usr/sbin/greetd"); !fault.empty())
        GTEST_SKIP() << fault;
    const char* vt = std::getenv("ZEP_GREETD_VT");
    if (!vt) GTEST_SKIP() << "ZEP_GREETD_VT names no free virtual terminal for greetd";
    login_network probe("");
    const std::string out = probe.safe.at("greetd-out");
    fs::create_directories(out);
    chmod(out.c_str(), 0777);
    const std::string base_path = probe.net->at("greetd.toml");
    write_host_file(base_path, std::string("[terminal]\nvt = ") + vt +
                                   "\n\n[default_session]\ncommand = \"sleep 60\"\n"
                                   "user = \"_greetd\"\n");
    login_network net("adapter = \"greetd\"\nlookup_wait = 0\ngreetd_config = \"" + base_path +
                      "\"\nsession = \"/bin/sh -c 'id -un > " + out + "/who'\"\n");
    net.request({{"ZEPLKIM", fixture_connection}});
    ASSERT_EQ(net.run({"--boot"}).exit_code, 0);
    const std::string greetd = "/usr/sbin/greetd --config '" + net.run_folder + "/greetd.toml'";

    tmux_pane pane("zeplogin-greetd", "greetd", net.net->at("pane.pid"));
    pane.start(greetd, wide);
    const std::string who = out + "/who";
    EXPECT_TRUE(pane.wait_for([&] { return fs::exists(who) && fs::file_size(who) > 0; }, 200))
        << pane.screen();
    EXPECT_EQ(read_host_file(who), std::string(student_account) + "\n");

    // greetd restarted before the session hook took the login back: its
    // run file keeps it from running the session again.
    fs::remove(who);
    pane.respawn(greetd, wide);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_FALSE(fs::exists(who));
    pane.stop();

    // The next boot logs nobody in.
    EXPECT_EQ(net.run({"--boot"}).exit_code, 0);
    EXPECT_EQ(read_host_file(net.run_folder + "/greetd.toml"), read_host_file(base_path));
}

}  // namespace
