// A server made by zepadm alone, then used by the real zepalopt in a
// terminal under tmux: zepadm init lays out the volume, roster import makes
// the class with its stations, and zepalopt's class login writes a request
// for each student where the imported roster put him. No file is made by
// hand. Skipped when tmux is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "kit/pane_program.h"
#include "kit/temp_network.h"
#include "kit/tmux_pane.h"

namespace {

TEST(zepadm_programs_tmux, ImportedClassIsLoggedInByZepalopt) {
    if (!tmux_pane::available()) GTEST_SKIP() << "tmux is missing";
    temp_network net;
    const std::string sys = net.at("sys");
    std::filesystem::remove_all(sys);
    const std::string help_from = std::string(ZEP_SOURCE_DIR) + "/share";
    run_result r = run_program_capture(
        ZEP_BIN_ZEPADM, {"init", sys, "--stations", "8", "--help-from", help_from}, net);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    write_host_file(net.at("class.csv"), "\"GARCIA, LUCAS\",lgarcia,2\n\"CHEN, MEI\",mchen,11\n");
    r = run_program_capture(
        ZEP_BIN_ZEPADM,
        {"roster", "import", "JONES", "SCI5B", net.at("class.csv"), "--title", "Grade 5 Science"},
        net);
    ASSERT_EQ(r.exit_code, 0) << r.err;

    tmux_pane pane{"zepadm", "alopt", net.at("pid")};
    pane_options in_help;
    in_help.directory = net.at("sys/PUBLIC/HELP");
    pane.start("env LANG=C.UTF-8 LC_ALL=C.UTF-8 ZEPNET=" + shell_quoted(net.config_path) +
                   " D=JONES C=SCI5B ID=MJONES " + shell_quoted(ZEP_BIN_ZEPALOPT) +
                   " 'SYS:\\LOGIN\\AUTOLOG'",
               in_help);
    ASSERT_TRUE(pane.shows("Grade 5 Science")) << pane.screen();
    const auto send = [&](const std::string& key) {
        pane.send(key);
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
    };
    send("Down");
    send("Down");
    send("Enter");
    ASSERT_TRUE(pane.shows("Requested.")) << pane.screen();
    send("Escape");
    send("Escape");
    ASSERT_TRUE(pane.shows("EXIT=0")) << pane.screen();

    const std::string requests = read_host_file(net.at("sys/LOGIN/AUTOLOG/autolog"));
    ASSERT_EQ(requests.size(), 8u * 108);
    // Station 2, first session: slot 1; station 11 = station 3, second: slot 10.
    EXPECT_EQ(requests.substr(1 * 54, 28), "MJONES    SCI5B   LGARCIA   ");
    EXPECT_EQ(requests.substr(10 * 54, 28), "MJONES    SCI5B   MCHEN     ");
    EXPECT_EQ(requests.substr(0, 54), std::string(54, '\0'));

    r = run_program_capture(ZEP_BIN_ZEPADM, {"status", "--json"}, net);
    EXPECT_NE(r.out.find("\"station\": 3, \"session\": 2, \"login\": \"MCHEN\""), std::string::npos)
        << r.out;
}

}  // namespace
