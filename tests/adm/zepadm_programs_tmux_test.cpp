// A server made by zepadm alone, then used by the real programs in a
// terminal under tmux: zepadm init lays out the volume, roster import makes
// the class with its stations, and zepalopt's class login writes a request
// for each student where the imported roster put him; catalogue add lists a
// program that zepapup then installs from diskettes made as the manuals
// describe them, with the configuration init prints. No server file is made
// by hand. Skipped when tmux is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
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

// The configuration zepadm init prints, its diskette drive the test's own
// folder; the whole text is a TOML file as it stands.
std::string printed_config(const std::string& printed, const std::string& floppy) {
    std::string text = printed;
    const std::string drive = "A = '/media/floppy'";
    const std::size_t at = text.find(drive);
    if (at == std::string::npos) {
        ADD_FAILURE() << "init printed no diskette drive:\n" << printed;
        return text;
    }
    return text.replace(at, drive.size(), "A = '" + floppy + "'");
}

TEST(zepadm_programs_tmux, AddedProgramIsInstalledByZepapupFromDiskettes) {
    if (!tmux_pane::available()) GTEST_SKIP() << "tmux is missing";
    temp_network net;
    const std::string sys = net.at("sys");
    std::filesystem::remove_all(sys);
    run_result r = run_program_capture(
        ZEP_BIN_ZEPADM, {"init", sys, "--help-from", std::string(ZEP_SOURCE_DIR) + "/share"}, net);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string config = net.at("printed.toml");
    write_host_file(config, printed_config(r.out, net.at("floppy")));
    r = run_program_capture(
        ZEP_BIN_ZEPADM,
        {"catalogue", "add", "MATHQST", "Math Quest", "Grades 4-6", "X:\\COURSE\\MATHQST"}, net, "",
        config);
    ASSERT_EQ(r.exit_code, 0) << r.err;

    // The release on two diskettes: the program's own item file and a name
    // of the filter list stay off the server.
    using diskette = std::map<std::string, std::string>;
    const diskette first{{"MATHQST.EXE", "program"},
                         {"MATHQST.ITM", "MATHQST\r\nMath Quest\r\nMATHQST.EXE\r\n"},
                         {"INSTALL.EXE", "installer"}};
    const diskette second{{"LEVELS.DAT", "levels"}};
    const auto insert = [&](const diskette& d) {
        std::filesystem::remove_all(net.at("floppy"));
        std::filesystem::create_directories(net.at("floppy"));
        for (const auto& [name, contents] : d) write_host_file(net.at("floppy/" + name), contents);
    };
    insert({});

    tmux_pane pane{"zepadm", "apup", net.at("pid")};
    pane.start("env LANG=C.UTF-8 LC_ALL=C.UTF-8 ZEPNET=" + shell_quoted(config) + " " +
               shell_quoted(ZEP_BIN_ZEPAPUP) +
               " 'SYS:\\PUBLIC' 'SYS:\\PUBLIC' 'SYS:\\PUBLIC\\HELP'");
    const auto at = [&](const std::string& text, const std::string& key) {
        ASSERT_TRUE(pane.shows(text, 1200)) << "waiting for " << text << ":\n" << pane.screen();
        pane.send(key);
    };
    at("Identify Program Type", "Enter");
    at("MATHQST  : Math Quest", "F10");
    at("Input from drive", "F10");
    // A first installation: the "current" release has no diskettes, so the
    // drive stays empty for the removal pass.
    at("Prepare to", "F10");
    at("Insert first program", "F10");
    at("More program", "n");
    ASSERT_TRUE(pane.shows("Adding \"new\" program files for: Math Quest", 1200)) << pane.screen();
    at("Prepare to", "F10");
    ASSERT_TRUE(pane.shows("Insert first program", 1200)) << pane.screen();
    insert(first);
    pane.send("F10");
    at("More program", "y");
    ASSERT_TRUE(pane.shows("Insert diskette # 2", 1200)) << pane.screen();
    insert(second);
    pane.send("F10");
    at("More program", "n");
    at("Programs Installed by Program ID", "Escape");
    at("Identify Program Type", "Escape");
    ASSERT_TRUE(pane.shows("EXIT=0", 1200)) << pane.screen();

    const std::string folder = net.at("sys/COURSE/MATHQST");
    EXPECT_EQ(files_in(folder),
              (std::vector<std::string>{"EXTRAS.ZEP", "LEVELS.DAT", "MATHQST.EXE"}));
    EXPECT_EQ(read_host_file(folder + "/MATHQST.EXE"), "program");
    EXPECT_EQ(read_host_file(folder + "/EXTRAS.ZEP"), "");
    r = run_program_capture(ZEP_BIN_ZEPADM, {"check"}, net, "", config);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}

}  // namespace
