#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kit/temp_network.h"

namespace {

// A network with F:\DATA holding two files, a name without an extension and
// a folder; the tool runs with F:\DATA as its current directory.
struct attrib_fixture : ::testing::Test {
    temp_network net;
    std::string data = net.at("sys/DATA");

    void SetUp() override {
        write_host_file(data + "/EXAMPLE.DOC", "doc");
        write_host_file(data + "/notes.txt", "notes");
        write_host_file(data + "/README", "readme");
        std::filesystem::create_directories(data + "/SUB");
    }

    run_result run(std::vector<std::string> args) {
        return run_program_capture(ZEP_BIN_ZEPATRIB, std::move(args), net, data);
    }

    // The listed names with their attribute letters, sorted: "NAME RA".
    static std::vector<std::string> listed(const std::string& out) {
        std::vector<std::string> rows;
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) {
            EXPECT_GE(line.size(), 78u) << line;
            std::string name = line.substr(0, line.find(' '));
            std::string letters;
            for (std::size_t col = 40; col <= 52 && col < line.size(); col += 2)
                if (line[col] != ' ') letters += line[col];
            rows.push_back(letters.empty() ? name : name + " " + letters);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST_F(attrib_fixture, UsageAndArgumentCount) {
    run_result usage = run({"?"});
    EXPECT_EQ(usage.exit_code, 0);
    EXPECT_EQ(usage.out.substr(0, usage.out.find('\n')),
              "usage:  zepatrib <filespec> [+ or -][r][h][s][a][c]");
    EXPECT_NE(usage.out.find("\n        zepatrib b:\\mydir\\*.* \n"), std::string::npos);

    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"a", "+r", "x"}}) {
        run_result r = run(args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "error in the number of parameters !!\n");
    }
}

TEST_F(attrib_fixture, ListsEveryMatchWithItsLetters) {
    run_result r = run({"*.*"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(listed(r.out), (std::vector<std::string>{". D", ".. D", "EXAMPLE.DOC", "README",
                                                       "SUB D", "notes.txt"}));

    run_result drive = run({"F:"});
    EXPECT_EQ(listed(drive.out), listed(r.out));

    run_result dir = run({"F:\\DATA\\SUB\\"});
    EXPECT_EQ(listed(dir.out), (std::vector<std::string>{". D", ".. D"}));

    run_result none = run({"*.XYZ"});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_EQ(none.out, "file does not exist !!\n");
}

TEST_F(attrib_fixture, ChangesAttributesAndListsThePaths) {
    run_result r = run({"F:\\DATA\\*.DOC", "+rhc"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(listed(r.out), (std::vector<std::string>{"F:\\DATA\\EXAMPLE.DOC RHC"}));

    run_result again = run({"example.doc", "+a-rc"});
    EXPECT_EQ(listed(again.out), (std::vector<std::string>{"EXAMPLE.DOC HA"}));

    // The attributes are kept with the file: a later run and a copy see them.
    std::filesystem::create_directories(data + "/COPY");
    ASSERT_EQ(std::system(("cp -a '" + data + "/EXAMPLE.DOC' '" + data + "/COPY/'").c_str()), 0);
    EXPECT_EQ(listed(run({"COPY\\*.*"}).out),
              (std::vector<std::string>{". D", ".. D", "EXAMPLE.DOC HA"}));
}

TEST_F(attrib_fixture, PlusAloneRewritesUnchanged) {
    run({"notes.txt", "+s"});
    run_result r = run({"notes.txt", "+"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(listed(r.out), (std::vector<std::string>{"notes.txt S"}));
}

TEST_F(attrib_fixture, BadAttributeArgumentsChangeNothing) {
    for (const char* argument : {"r", "+x", "", "++r"}) {
        run_result r = run({"*.*", argument});
        EXPECT_EQ(r.exit_code, 1) << argument;
        EXPECT_EQ(r.out, "incorrect attribute or format !!\n") << argument;
    }
    EXPECT_EQ(listed(run({"*.*"}).out), (std::vector<std::string>{". D", ".. D", "EXAMPLE.DOC",
                                                                  "README", "SUB D", "notes.txt"}));
}

TEST_F(attrib_fixture, QuestionMarkWithAnArgumentIsAWildcard) {
    write_host_file(data + "/Q", "q");
    run_result r = run({"?", "+a"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(listed(r.out), (std::vector<std::string>{"Q A"}));
}

TEST_F(attrib_fixture, DirectoryBitIsRefusedAndStopsTheRun) {
    run_result r = run({"SUB", "+h"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "error in setting the attribute !!\n");
}

TEST_F(attrib_fixture, OverlongSpecificationsAndPathsAreRefused) {
    run_result spec = run({std::string(64, 'x')});
    EXPECT_EQ(spec.exit_code, 1);
    EXPECT_EQ(spec.out, "file specification too long !!\n");

    const std::string deep = "D2345678\\D2345678\\D2345678\\D2345678\\D2345678\\D2345678\\";
    std::string host_dir = data;
    for (int i = 0; i < 6; ++i) host_dir += "/D2345678";
    write_host_file(host_dir + "/LONGNAME.TXT", "x");
    run_result path = run({deep + "*.TXT", "+a"});
    EXPECT_EQ(path.exit_code, 1) << path.out;
    EXPECT_EQ(path.out, "path too long !!\n");
}

}  // namespace
