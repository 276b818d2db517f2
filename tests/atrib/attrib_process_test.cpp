/*
 * Runs the real zepatrib program on files in a temporary network and checks its exit code, its
 * exact messages and its listing. Each run is a process of its own, so an attribute seen by a
 * later run must have been kept with the file. The listing has fixed columns, which the fixture
 * turns into sorted rows of name and letters that do not depend on the order of the folder. A
 * second fixture adds a mounted file system without extended attributes, to see what happens when
 * a change cannot be stored.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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
    // Initialised from net, so it has to stay declared after it.
    std::string data = net.at("sys/DATA");

    // Tests that list *.* expect exactly these four entries besides "." and "..", so another entry
    // here changes their expected rows.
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
            // A shorter line is no listing line, so an error message passed to this helper fails
            // here. Longer is allowed, since a long name lengthens its line.
            EXPECT_GE(line.size(), 78u) << line;
            // The name ends at the first space, so the helper suits names without spaces.
            std::string name = line.substr(0, line.find(' '));
            std::string letters;
            // The seven letters R H S A V D C stand at the even columns 40 to 52. A file with R
            // and A has them at 40 and 46, which gives "EXAMPLE.DOC RA".
            for (std::size_t col = 40; col <= 52 && col < line.size(); col += 2)
                if (line[col] != ' ') letters += line[col];
            rows.push_back(letters.empty() ? name : name + " " + letters);
        }
        // Byte order puts capitals first, which is why notes.txt comes last in the expected rows.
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

    // No argument and three arguments lie just outside the accepted one or two.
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

    // A drive alone stands for all files in its current folder, so it must list the same as *.*
    // does.
    run_result drive = run({"F:"});
    EXPECT_EQ(listed(drive.out), listed(r.out));

    run_result dir = run({"F:\\DATA\\SUB\\"});
    EXPECT_EQ(listed(dir.out), (std::vector<std::string>{". D", ".. D"}));

    run_result none = run({"*.XYZ"});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_EQ(none.out, "file does not exist !!\n");
}

// A listed name keeps the folder part as it was typed and takes the rest from the disk:
// F:\DATA\*.DOC gives a full path, while example.doc gives EXAMPLE.DOC.
TEST_F(attrib_fixture, ChangesAttributesAndListsThePaths) {
    run_result r = run({"F:\\DATA\\*.DOC", "+rhc"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(listed(r.out), (std::vector<std::string>{"F:\\DATA\\EXAMPLE.DOC RHC"}));

    // The file starts with R, H and C (0x83). Adding A makes 0xA3, and taking R and C away leaves
    // 0x22, which is H and A.
    run_result again = run({"example.doc", "+a-rc"});
    EXPECT_EQ(listed(again.out), (std::vector<std::string>{"EXAMPLE.DOC HA"}));

    // The attributes are kept with the file: a later run and a copy see them.
    std::filesystem::create_directories(data + "/COPY");
    // The -a makes cp take the extended attributes along, where the letters are stored.
    ASSERT_EQ(std::system(("cp -a '" + data + "/EXAMPLE.DOC' '" + data + "/COPY/'").c_str()), 0);
    EXPECT_EQ(listed(run({"COPY\\*.*"}).out),
              (std::vector<std::string>{". D", ".. D", "EXAMPLE.DOC HA"}));
}

// A sign without letters is a valid argument with nothing to change, so S must survive it.
TEST_F(attrib_fixture, PlusAloneRewritesUnchanged) {
    run({"notes.txt", "+s"});
    run_result r = run({"notes.txt", "+"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(listed(r.out), (std::vector<std::string>{"notes.txt S"}));
}

// The argument is refused as a whole before a file is touched. The last listing proves it: the r
// in "++r" has left no R anywhere.
TEST_F(attrib_fixture, BadAttributeArgumentsChangeNothing) {
    for (const char* argument : {"r", "+x", "", "++r"}) {
        run_result r = run({"*.*", argument});
        EXPECT_EQ(r.exit_code, 1) << argument;
        EXPECT_EQ(r.out, "incorrect attribute or format !!\n") << argument;
    }
    EXPECT_EQ(listed(run({"*.*"}).out), (std::vector<std::string>{". D", ".. D", "EXAMPLE.DOC",
                                                                  "README", "SUB D", "notes.txt"}));
}

// A lone question mark asks for the usage text; with a second argument it is a pattern for names
// of one character, which Q alone fits here.
TEST_F(attrib_fixture, QuestionMarkWithAnArgumentIsAWildcard) {
    write_host_file(data + "/Q", "q");
    run_result r = run({"?", "+a"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(listed(r.out), (std::vector<std::string>{"Q A"}));
}

// The message is the entire output, so the folder gets no listing line before the refusal.
TEST_F(attrib_fixture, DirectoryBitIsRefusedAndStopsTheRun) {
    run_result r = run({"SUB", "+h"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "error in setting the attribute !!\n");
}

TEST_F(attrib_fixture, OverlongSpecificationsAndPathsAreRefused) {
    run_result spec = run({std::string(64, 'x')});
    EXPECT_EQ(spec.exit_code, 1);
    EXPECT_EQ(spec.out, "file specification too long !!\n");

    // Six folders of nine characters make 54, and with *.TXT the specification has 59, short
    // enough to be accepted. The path it finds, 54 plus the 12 of LONGNAME.TXT, has 66 and is
    // refused.
    const std::string deep = "D2345678\\D2345678\\D2345678\\D2345678\\D2345678\\D2345678\\";
    std::string host_dir = data;
    for (int i = 0; i < 6; ++i) host_dir += "/D2345678";
    write_host_file(host_dir + "/LONGNAME.TXT", "x");
    run_result path = run({deep + "*.TXT", "+a"});
    EXPECT_EQ(path.exit_code, 1) << path.out;
    EXPECT_EQ(path.out, "path too long !!\n");
}

// The pattern W*.* would fit all the planted names. If a found name were parsed again as a DOS
// path, the first one would lead to the victim on drive W.
TEST_F(attrib_fixture, HostNamesNoDosNameCanHoldAreNeverMetNorParsedAgain) {
    // A host name that a DOS path would read as another drive or folder.
    const std::string victim = net.at("vol1/victim.txt");
    write_host_file(victim, "victim");
    const std::string names[] = {"W:\\victim.txt", "Wx\\victim.txt", "Wline\nW.TXT",
                                 std::string("Wesc\x1b[2J")};
    for (const std::string& name : names) write_host_file(data + "/" + name, "planted");

    run_result change = run({"W*.*", "+r"});
    EXPECT_EQ(change.exit_code, 1) << change.out;
    EXPECT_EQ(change.out, "file does not exist !!\n");
    // With a size of 0 getxattr returns the length of the value, or -1 when there is none, so -1
    // means that nothing was written.
    EXPECT_EQ(getxattr(victim.c_str(), "user.DOSATTRIB", nullptr, 0), -1);
    for (const std::string& name : names)
        EXPECT_EQ(getxattr((data + "/" + name).c_str(), "user.DOSATTRIB", nullptr, 0), -1) << name;

    run_result list = run({"*.*"});
    EXPECT_EQ(listed(list.out), (std::vector<std::string>{". D", ".. D", "EXAMPLE.DOC", "README",
                                                          "SUB D", "notes.txt"}));
}

TEST_F(attrib_fixture, NamesShowVisiblyInTheirColumns) {
    // The second name is written as two literals because a hex escape takes in every hex digit
    // that follows: the 2 would become part of \x9b.
    const std::string odd[] = {"Bad\xff.ODD",
                               "C1\xc2\x9b"
                               "2J.ODD",
                               "Caf\xc3\xa9.ODD"};
    for (const std::string& name : odd) write_host_file(data + "/" + name, "x");
    run({"*.ODD", "+r"});
    run_result r = run({"*.ODD"});
    EXPECT_EQ(r.exit_code, 0);
    // The lines are read directly because listed() counts bytes, and the two bytes of é move the
    // letters one byte to the right.
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // After sorting, Bad comes first, then C1, then Caf, as the digit 1 sorts before the letter a.
    std::sort(lines.begin(), lines.end());
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0].substr(0, 8), "Bad?.ODD");
    EXPECT_EQ(lines[1].substr(0, 10), "C1??2J.ODD");
    EXPECT_EQ(lines[2].substr(0, 9), "Caf\xc3\xa9.ODD");
    // Column 41 holds R: 40 one-column characters before it.
    EXPECT_EQ(lines[0][40], 'R');
    EXPECT_EQ(lines[1][40], 'R');
    EXPECT_EQ(lines[2][41], 'R');  // é is two bytes, one column
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
}

TEST_F(attrib_fixture, LinksLeadingOutOfTheVolumeAreLikeMissingFiles) {
    write_host_file(net.at("outside/SECRET.TXT"), "secret");
    // The value would show as R, H and S if the outside file were listed. The length 3 leaves out
    // the terminating zero.
    ASSERT_EQ(setxattr(net.at("outside/SECRET.TXT").c_str(), "user.DOSATTRIB", "0x7", 3, 0), 0);
    std::filesystem::create_symlink(net.at("outside/SECRET.TXT"), data + "/OUT.TXT");
    // A relative target that stays within the volume; the links beside it lead outside, one to an
    // existing file and one to nothing.
    std::filesystem::create_symlink("../DATA/notes.txt", data + "/IN.TXT");
    std::filesystem::create_symlink(net.at("outside/NONE"), data + "/NOWHERE.TXT");
    run({"notes.txt", "+h"});

    EXPECT_EQ(listed(run({"*.TXT"}).out), (std::vector<std::string>{"IN.TXT H", "notes.txt H"}));
    run_result change = run({"OUT.TXT", "+r"});
    EXPECT_EQ(change.exit_code, 1);
    EXPECT_EQ(change.out, "file does not exist !!\n");
    // A link inside changes what it leads to.
    run_result inside = run({"IN.TXT", "+a"});
    EXPECT_EQ(listed(inside.out), (std::vector<std::string>{"IN.TXT HA"}));
    EXPECT_EQ(listed(run({"notes.txt"}).out), (std::vector<std::string>{"notes.txt HA"}));
}

// Both kinds of slash end a folder, with or without a drive, and the specification then means the
// contents and not the folder itself.
TEST_F(attrib_fixture, SpecificationEndingInSlashMeansAllFilesThere) {
    write_host_file(data + "/SUB/INNER.TXT", "x");
    const std::vector<std::string> expected{". D", ".. D", "INNER.TXT"};
    for (const char* spec : {"SUB\\", "SUB/", "F:/DATA/SUB/"})
        EXPECT_EQ(listed(run({spec}).out), expected) << spec;
}

// A volume folder on a file system without extended attributes (ramfs, which
// needs the right to mount).
struct plain_volume_fixture : attrib_fixture {
    std::string ram = data + "/RAM";
    // gtest calls TearDown even after a skip in SetUp, so this tells whether there is anything to
    // unmount.
    bool mounted = false;

    // The base class makes the data folder first. PLAIN.DAT is written after the mount, which
    // would otherwise hide it.
    void SetUp() override {
        attrib_fixture::SetUp();
        std::filesystem::create_directories(ram);
        if (mount("zep-test", ram.c_str(), "ramfs", 0, nullptr) != 0)
            GTEST_SKIP() << "cannot mount a ramfs here: " << std::strerror(errno);
        mounted = true;
        write_host_file(ram + "/PLAIN.DAT", "x");
    }
    void TearDown() override {
        // MNT_DETACH takes the mount out of the tree even while it is in use, and this happens
        // before the network member is destroyed.
        if (mounted) umount2(ram.c_str(), MNT_DETACH);
    }
};

// Of the three letters R alone can be kept here, so the run stores it, lists it and then fails
// because H and C are lost.
TEST_F(plain_volume_fixture, AttributesThatCannotBeKeptAreAnError) {
    run_result r = run({"RAM\\PLAIN.DAT", "+rhc"});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    // What was stored, read back, then the refusal.
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), "error in setting the attribute !!\n") << r.out;
    EXPECT_EQ(listed(r.out.substr(0, r.out.find('\n') + 1)),
              (std::vector<std::string>{"RAM\\PLAIN.DAT R"}));

    // Taking R away leaves no letter that would need an extended attribute, so this change
    // succeeds on the same file system.
    run_result keep = run({"RAM\\PLAIN.DAT", "-r"});
    EXPECT_EQ(keep.exit_code, 0) << keep.out;
    EXPECT_EQ(listed(keep.out), (std::vector<std::string>{"RAM\\PLAIN.DAT"}));
}

}  // namespace
