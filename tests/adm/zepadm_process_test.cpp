// zepadm run as a process on a server it lays out itself: each subcommand's
// main path and its refusals, which must leave every file as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "host/config/config.h"
#include "kit/folder_snapshot.h"
#include "kit/temp_network.h"
#include "sys/rw_lock.h"

namespace fs = std::filesystem;

namespace {

const std::string zepadm = ZEP_BIN_ZEPADM;
const std::string help_from = std::string(ZEP_SOURCE_DIR) + "/share";

// A server laid out by zepadm init in the temporary network's SYS folder,
// with a configuration that maps the catalogues' drives.
struct laid_out_server : testing::Test {
    // Members are built in the order they are declared, and sys asks net for its path, so net has
    // to stand first.
    temp_network net;
    std::string sys = net.at("sys");

    void SetUp() override {
        // init refuses a folder that is not empty, so anything already under sys has to go before
        // it runs.
        fs::remove_all(sys);
        // Eight stations fix sizes that later tests rely on: the request file is 8 * 108 = 864
        // bytes, or 16 slots of 54. If the assertion fails, the test body does not run.
        const run_result r = run({"init", sys, "--stations", "8", "--help-from", help_from});
        ASSERT_EQ(r.exit_code, 0) << r.err;
    }

    run_result run(const std::vector<std::string>& args, const std::string& cwd = "") {
        return run_program_capture(zepadm, args, net, cwd);
    }
};

TEST_F(laid_out_server, init_lays_out_what_check_accepts) {
    const run_result check = run({"check"});
    EXPECT_EQ(check.exit_code, 0) << check.out;
    EXPECT_EQ(fs::file_size(sys + "/LOGIN/AUTOLOG/LOGGED"), 255u * 16);
    // The length 2 is needed because the first byte is zero: without it the string would end there
    // and be empty. The second byte equals the 8 given to --stations.
    EXPECT_EQ(read_host_file(sys + "/LOGIN/AUTOLOG/SYSDEFLT.ZEP"), std::string("\0\x08", 2));
    EXPECT_EQ(fs::file_size(sys + "/LOGIN/AUTOLOG/autolog"), 8u * 108);
    // With CR LF on both sides the match is a whole line, so FILTER inside a longer word would not
    // pass.
    EXPECT_NE(read_host_file(sys + "/PUBLIC/ZEPITEMS.ITM").find("\r\nFILTER\r\n"),
              std::string::npos);
    const auto mode = [&](const char* path) {
        // The mask 07777 keeps the setgid and sticky bits beside the nine permission bits; 0777
        // would lose them, and 03770 and 02775 below could not be told from 0770 and 0775.
        return static_cast<unsigned>(fs::status(sys + "/" + path).permissions()) & 07777;
    };
    EXPECT_EQ(mode("SYSTEM/SEMAPHOR"), 03770u);
    EXPECT_EQ(mode("LOGIN/AUTOLOG/ZEPSEC.LOG"), 0666u);
    EXPECT_EQ(mode("LOGIN/AUTOLOG"), 02775u);
}

TEST_F(laid_out_server, init_refuses_and_changes_nothing) {
    const folder_snapshot before = snapshot_folder(sys, "SYS:\\");
    struct refusal {
        std::vector<std::string> args;
        const char* says;
    };
    const std::string empty = net.at("empty");
    // The station counts 0 and 256 lie just outside the range 1 to 255. Each case has one thing
    // wrong and is told apart from the others by the text it must print.
    const refusal refusals[] = {
        {{"init", sys, "--help-from", help_from}, "is not empty"},
        {{"init", empty, "--stations", "0", "--help-from", help_from}, "1 to 255"},
        {{"init", empty, "--stations", "256", "--help-from", help_from}, "1 to 255"},
        {{"init", empty, "--group", "no-such-group-zep", "--help-from", help_from}, "no group"},
        {{"init", empty, "--help-from", net.at("nothing")}, "help file"},
    };
    for (const refusal& r : refusals) {
        const run_result result = run(r.args);
        EXPECT_NE(result.exit_code, 0) << r.args[2];
        EXPECT_NE(result.err.find(r.says), std::string::npos) << result.err;
    }
    EXPECT_EQ(snapshot_difference(snapshot_folder(sys, "SYS:\\"), before), "");
    // The snapshot covers only sys, while four of the five refusals aim at this other path, so it
    // needs a check of its own.
    EXPECT_FALSE(fs::exists(empty + "/LOGIN"));
}

TEST_F(laid_out_server, check_finds_each_fault_and_says_how_to_mend_it) {
    struct damage {
        const char* what;
        std::function<void()> make;
        const char* reported;
    };
    // Each entry makes one fault and names a piece of the report that only has to appear somewhere
    // in the output. The request file, for instance, is cut to 100 bytes, and the mend must give
    // the full size for eight stations, 864.
    const damage damages[] = {
        {"semaphore folder mode",
         [&] { fs::permissions(sys + "/SYSTEM/SEMAPHOR", fs::perms(0777)); }, "chmod 3770"},
        {"state file size", [&] { fs::resize_file(sys + "/LOGIN/AUTOLOG/LOGGED", 17); }, "16-byte"},
        {"defaults file", [&] { fs::resize_file(sys + "/LOGIN/AUTOLOG/SYSDEFLT.ZEP", 1); },
         "number of workstations"},
        {"request file size", [&] { fs::resize_file(sys + "/LOGIN/AUTOLOG/autolog", 100); },
         "truncate -s 864"},
        {"item file", [&] { write_host_file(sys + "/PUBLIC/ZEPITEMS.ITM", "A\r\nB\r\nC\r\n"); },
         "FILTER"},
        {"catalogue missing", [&] { fs::remove(sys + "/PUBLIC/ALLOFFIC.ZEP"); }, "is missing"},
        {"help file", [&] { fs::remove(sys + "/PUBLIC/HELP/ZEPALO2.HLP"); }, "ZEPALO2.HLP"},
        {"program folder",
         [&] {
             // The entry has the same form as one that catalogue add writes; what is wrong is that
             // its folder does not exist.
             write_host_file(sys + "/PUBLIC/ALLITEMS.ZEP", "GONE\r\n01Gone^x^X:\\COURSE\\GONE\r\n");
         },
         "is missing"},
        {"roster",
         [&] {
             write_host_file(sys + "/CLASSES/D/C/C.ITM", "01T^C^\r\n");
             // Five bytes cannot be a whole number of 70-byte roster records, the length that
             // record() below builds.
             write_host_file(sys + "/CLASSES/D/C/C.USE", "short");
         },
         "70-byte"},
    };
    // The copy lies beside sys, not inside it, so damage done to sys cannot reach it.
    const std::string pristine = net.at("pristine");
    fs::copy(sys, pristine, fs::copy_options::recursive);
    for (const damage& d : damages) {
        // Starting from an empty place keeps the faults from adding up. It also lets the copy
        // succeed, since fs::copy with only the recursive option fails on files that already
        // exist.
        fs::remove_all(sys);
        fs::copy(pristine, sys, fs::copy_options::recursive);
        d.make();
        const run_result r = run({"check"});
        EXPECT_EQ(r.exit_code, 1) << d.what;
        EXPECT_NE(r.out.find(d.reported), std::string::npos) << d.what << ":\n" << r.out;
    }
}

// The owner is the volume's owner (or root) where only the administrator
// writes; the files the users write may be anyone's. Giving a file away
// takes root.
TEST_F(laid_out_server, check_finds_an_entry_the_administrator_does_not_own) {
    if (geteuid() != 0) GTEST_SKIP() << "chown needs root";
    const uid_t other = 65534;
    // A group of -1 tells chown to leave the group alone, so the owner is the one thing that
    // changes.
    ASSERT_EQ(::chown((sys + "/LOGIN/AUTOLOG/LOGGED").c_str(), other, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chown((sys + "/SYSTEM/SEMAPHOR").c_str(), other, static_cast<gid_t>(-1)), 0);
    run_result r = run({"check"});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_NE(r.out.find("FAULT SYS:\\SYSTEM\\SEMAPHOR: owner "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("mend: chown root '" + sys + "/SYSTEM/SEMAPHOR'"), std::string::npos)
        << r.out;
    // LOGGED was given away as well, but users write it, so its owner is no fault. The count of
    // one below confirms that only the semaphore folder was reported.
    EXPECT_EQ(r.out.find("LOGGED"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 fault(s)."), std::string::npos) << r.out;

    r = run({"check", "--owner", "no-such-account-zep"});
    EXPECT_NE(r.out.find("there is no account no-such-account-zep"), std::string::npos) << r.out;
    // Only the folder goes back to root. LOGGED still belongs to the other user, and check must
    // accept that.
    ASSERT_EQ(::chown((sys + "/SYSTEM/SEMAPHOR").c_str(), 0, static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(run({"check"}).exit_code, 0);
}

TEST_F(laid_out_server, catalogue_add_list_remove_and_refusals) {
    run_result r =
        run({"catalogue", "add", "mathqst", "Math Quest", "Grades 4-6", "X:\\COURSE\\MATHQST"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_host_file(sys + "/COURSE/MATHQST/EXTRAS.ZEP"), "");
    r = run({"catalogue", "add", "QUILL", "Quill", "Staff", "P:\\OFFICE\\QUILL", "--office"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The id was given as mathqst and is stored in capitals. Without --office an entry goes to
    // ALLITEMS.ZEP, with it to ALLOFFIC.ZEP.
    EXPECT_EQ(read_host_file(sys + "/PUBLIC/ALLITEMS.ZEP"),
              "MATHQST\r\n01Math Quest^Grades 4-6^X:\\COURSE\\MATHQST\r\n");
    EXPECT_EQ(read_host_file(sys + "/PUBLIC/ALLOFFIC.ZEP"),
              "QUILL\r\n02Quill^Staff^P:\\OFFICE\\QUILL\r\n");
    r = run({"catalogue", "list"});
    EXPECT_NE(r.out.find("MATHQST   Math Quest"), std::string::npos) << r.out;

    const folder_snapshot before = snapshot_folder(sys, "SYS:\\");
    struct refusal {
        std::vector<std::string> args;
        const char* says;
    };
    // Several cases sit just past a limit: TOOLONGID has nine characters where eight are allowed,
    // and the title of 39 is one over 38. The caret is refused because it separates the fields of
    // an entry, and the euro sign because code page 437 has no such character.
    const refusal refusals[] = {
        {{"catalogue", "add", "MATHQST", "Again", "", "X:\\COURSE\\OTHER"}, "already"},
        {{"catalogue", "add", "TOOLONGID", "T", "", "X:\\A"}, "1 to 8"},
        {{"catalogue", "add", "A", "Title^caret", "", "X:\\A"}, "\"^\""},
        {{"catalogue", "add", "A", std::string(39, 'x'), "", "X:\\A"}, "38"},
        {{"catalogue", "add", "A", "T", "", "R:\\A"}, "serves no volume"},
        {{"catalogue", "add", "A", "T", "", "X:"}, "drive and a folder"},
        {{"catalogue", "add", "A", "\xE2\x82\xAC", "", "X:\\A"}, "code page 437"},
        {{"catalogue", "remove", "NOSUCH"}, "not in the catalogue"},
    };
    for (const refusal& x : refusals) {
        r = run(x.args);
        EXPECT_EQ(r.exit_code, 1) << x.args[2];
        EXPECT_NE(r.err.find(x.says), std::string::npos) << r.err;
    }
    // The snapshot was taken after both additions, so this shows that no refused command touched
    // either catalogue.
    EXPECT_EQ(snapshot_difference(snapshot_folder(sys, "SYS:\\"), before), "");
    r = run({"catalogue", "remove", "mathqst"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_host_file(sys + "/PUBLIC/ALLITEMS.ZEP"), "");
}

// While a reader holds the catalogues' lock, the writer waits; once the
// reader leaves, the entry is added.
TEST_F(laid_out_server, catalogue_add_waits_for_a_reader) {
    // The reader lock is taken in this process and not in a child, so this process needs a
    // configuration whose first volume is the laid-out folder.
    host::network_config config = host::config();
    config.volumes[0].path = sys;
    host::set_config(config);
    // Holding the lock through a pointer lets the test release it at a chosen moment, with reset,
    // and not at the end of the scope.
    auto reader = std::make_unique<sys::reader_lock>();
    // The count starts at 127, so this one reader leaves 126 and a writer waits until it reads 127
    // again. acquire has already given the gate back, so the writer can take the gate and is held
    // up by the count alone.
    ASSERT_EQ(reader->acquire({"LOCKOUT2", "READCOUNT2", 127}), sys::data_ok);
    const pid_t child = fork();
    if (child == 0) {
        setenv("ZEPNET", net.config_path.c_str(), 1);
        execl(zepadm.c_str(), "zepadm", "catalogue", "add", "TYPEPAL", "Typing Pal", "All",
              "X:\\COURSE\\TYPEPAL", nullptr);
        // Reached only if execl fails. _exit ends the child without running the destructors and
        // exit handlers it copied from the test process, and the code 127 makes the status check
        // below fail.
        _exit(127);
    }
    // Gives the child time to start and reach the lock. A writer that did not wait should have
    // finished by then, and waitpid would return its process id, not 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the writer did not wait for the reader";
    EXPECT_EQ(read_host_file(sys + "/PUBLIC/ALLITEMS.ZEP"), "");
    // Destroying the lock closes its semaphore handle, which gives the reader's unit back and lets
    // the writer go on.
    reader.reset();
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(read_host_file(sys + "/PUBLIC/ALLITEMS.ZEP").find("TYPEPAL"), std::string::npos);
}

// Builds one 70-byte roster line: name 25, a blank, login 10, kept bytes 29, station 3, CR LF. The
// name, login and kept text must fit their widths, as a longer one would make the unsigned
// subtraction wrap; the station is not padded, so callers pass exactly three characters.
std::string record(const std::string& name, const std::string& login, const std::string& station,
                   const std::string& kept = "") {
    std::string r = name + std::string(25 - name.size(), ' ') + ' ' + login +
                    std::string(10 - login.size(), ' ') + kept +
                    std::string(29 - kept.size(), ' ') + station + "\r\n";
    return r;
}

TEST_F(laid_out_server, roster_import_keeps_stations_and_exports_them) {
    const std::string list = net.at("class.csv");
    // The literal is split after \x85 because the B and E that follow are hex digits and would be
    // read as part of the escape.
    write_host_file(list,
                    "name,login,station\n\"GARCIA, LUCAS\",lgarcia,3\n\"\xC3\x85"
                    "BERG, SVEN\",sberg,\n");
    run_result r = run({"roster", "import", "JONES", "SCI5B", list, "--title", "Grade 5 Science"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string roster = sys + "/CLASSES/JONES/SCI5B/SCI5B.USE";
    // The import puts logins in capitals, pads station 3 to 003, leaves three blanks where no
    // station was given, and turns the two UTF-8 bytes of the first letter into 0x8F, its code in
    // page 437.
    EXPECT_EQ(read_host_file(roster),
              record("GARCIA, LUCAS", "LGARCIA", "003") + record("\x8F"
                                                                 "BERG, SVEN",
                                                                 "SBERG", "   "));
    EXPECT_EQ(read_host_file(sys + "/CLASSES/JONES/SCI5B/SCI5B.ITM"),
              "01Grade 5 Science^SCI5B^\r\n");

    // A byte the roster tools keep survives, and so does the station.
    std::string bytes = read_host_file(roster);
    // Offset 36 is where the kept bytes begin: 25 for the name, 1 blank and 10 for the login.
    // Seven bytes replace seven, so the record keeps its length.
    bytes.replace(36, 7, "05 2026");
    write_host_file(roster, bytes);
    // This list has no heading line and gives LGARCIA no station, so the 003 expected below can
    // only come from the old roster. SBERG is not listed and must disappear.
    write_host_file(list, "\"GARCIA, LUCAS\",LGARCIA\n\"CHEN, MEI\",mchen,12\n");
    r = run({"roster", "import", "JONES", "SCI5B", list});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_host_file(roster), record("GARCIA, LUCAS", "LGARCIA", "003", "05 2026") +
                                          record("CHEN, MEI", "MCHEN", "012"));
    EXPECT_EQ(read_host_file(sys + "/CLASSES/JONES/SCI5B/SCI5B.ITM"),
              "01Grade 5 Science^SCI5B^\r\n");
    r = run({"roster", "export", "JONES", "SCI5B"});
    // The export drops the padding again, so 003 comes out as 3 and 012 as 12.
    EXPECT_EQ(r.out, "name,login,station\n\"GARCIA, LUCAS\",LGARCIA,3\n\"CHEN, MEI\",MCHEN,12\n");
}

TEST_F(laid_out_server, roster_import_refuses_a_line_and_writes_nothing) {
    const std::string list = net.at("class.csv");
    write_host_file(list, "\"A, B\",ab,1\n");
    ASSERT_EQ(run({"roster", "import", "JONES", "SCI5B", list}).exit_code, 0);
    const folder_snapshot before = snapshot_folder(sys, "SYS:\\");
    struct refusal {
        const char* csv;
        const char* says;
    };
    const refusal refusals[] = {
        {"\"A, B\",ab\n\"A VERY LONG NAME THAT WILL NOT FIT\",x\n", "line 2: the name"},
        {"\"A, B\",ab\n\"C, D\",abcdefghijk\n", "line 2: the login name"},
        {"\"A, B\",ab\n\"C, D\",AB\n", "line 2: the login name AB is on line 1"},
        {"\"A, B\",ab\n\"\xE2\x82\xAC\",x\n", "line 2: a character"},
        {"\"A, B\",ab,17\n", "line 1: the station"},
        {"\"A, B\",ab,2\n\"C, D\",cd,2\n", "line 2: station 2"},
        {"\"A, B\n", "line 1: a quote"},
        {"just-a-name\n", "line 1: expected"},
    };
    for (const refusal& x : refusals) {
        write_host_file(list, x.csv);
        const run_result r = run({"roster", "import", "JONES", "SCI5B", list});
        EXPECT_EQ(r.exit_code, 1) << x.csv;
        EXPECT_NE(r.err.find(x.says), std::string::npos) << r.err;
    }
    EXPECT_EQ(run({"roster", "import", "TOOLONGNAME", "C", list}).exit_code, 1);
    // The list itself lies outside sys, so rewriting it for each case does not disturb the
    // comparison.
    EXPECT_EQ(snapshot_difference(snapshot_folder(sys, "SYS:\\"), before), "");
}

TEST_F(laid_out_server, status_shows_sessions_and_requests) {
    std::string logged(255 * 16, '\0');
    // Records count from zero, so index 2 is connection 3. The explicit length 16 keeps the zero
    // bytes at the end: ten characters of login and six bytes after it.
    logged.replace(2 * 16, 16, std::string("LGARCIA   \x01\x01\x00\x00\x00\x00", 16));
    write_host_file(sys + "/LOGIN/AUTOLOG/LOGGED", logged);
    std::string requests(8 * 108, '\0');
    std::string slot = "MJONES    SCI5B   LGARCIA   LUCAS     GARCIA    ";
    // These are day 31, month 12, minute 45 and hour 14, with the minute before the hour, and they
    // appear below as 12/31 14:45. With the 48 characters of text and the CR LF they fill the 54
    // bytes of a slot.
    slot += std::string("\x1F\x0C\x2D\x0E\r\n", 6);
    // The first sessions of all eight stations come before the second ones, so station 3 has its
    // second slot at 8 + (3 - 1) = 10. The other slots stay zero and hold no request.
    requests.replace(10 * 54, 54, slot);  // station 3, second session
    write_host_file(sys + "/LOGIN/AUTOLOG/autolog", requests);
    run_result r = run({"status"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Logged in (1)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("3        2        LGARCIA     GARCIA, LUCAS          SCI5B     MJONES    "
                         "  12/31  14:45"),
              std::string::npos)
        << r.out;
    r = run({"status", "--json"});
    EXPECT_NE(
        r.out.find(
            "{\"connection\": 3, \"login\": \"LGARCIA\", \"session\": 1, \"automatic\": true"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"station\": 3, \"session\": 2"), std::string::npos) << r.out;
}

TEST(zepadm_command_line, usage_and_missing_volume) {
    temp_network net;
    // Exit code 2 stands for a command line that cannot be understood: no subcommand, an unknown
    // one, or one with arguments missing. A well-formed command that fails gives 1, as at the end
    // of this test.
    EXPECT_EQ(run_program_capture(zepadm, {}, net).exit_code, 2);
    EXPECT_EQ(run_program_capture(zepadm, {"frobnicate"}, net).exit_code, 2);
    EXPECT_EQ(run_program_capture(zepadm, {"catalogue", "add", "X"}, net).exit_code, 2);
    // An empty configuration maps no volumes, so status is a valid command that fails for want of
    // SYS.
    write_host_file(net.config_path, "");
    const run_result r = run_program_capture(zepadm, {"status"}, net);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("no volume SYS"), std::string::npos) << r.err;
}

}  // namespace
