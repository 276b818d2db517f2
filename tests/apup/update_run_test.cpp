// Whole updates driven as an administrator drives them: the menu, the list,
// the drive entry, both passes over two diskettes each, and what the server
// holds afterwards.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>

#include "apup/screens/texts.h"
#include "host/dos/dos_file.h"
#include "utility_fixture.h"

using namespace apup_test;

namespace {

// The W: path here and the vol1/APPS/MATH host directory used by server and server_file name the
// same place, so a change to one needs the other.
constexpr const char* math_entry = "MATH1\r\n  Math Skills^grade 3^W:\\APPS\\MATH\r\n";
constexpr const char* art_entry = "ART\r\n  Art Studio^x^W:\\APPS\\ART\r\n";

// A release's files get this modification time on the diskette.
std::time_t release_time() {
    std::tm tm{};
    tm.tm_year = 2020 - 1900;
    tm.tm_mon = 0;
    tm.tm_mday = 2;
    tm.tm_hour = 3;
    tm.tm_min = 4;
    // DOS file times step by two seconds, so an even value such as 6 can be stored exactly, where
    // 5 could not.
    tm.tm_sec = 6;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

class update_run : public utility_run {
  protected:
    // Runs before each test, and the table-driven tests call it again for each row. make_network
    // comes first because it replaces the network whose directories the later writes fill.
    void SetUp() override {
        make_network("[bindery]\nsupervisor = \"" + login_name() + "\"\n");
        write_item_file("FILTER\r\nSETUP.TXT\r\nX.DAT\r\n");
        write_catalogue_file(std::string(math_entry) + art_entry);
        server("MATH.EXE", "old exe");
        server("MATH.DAT", "old data");
        server("COMMON.DLL", "old common");
        server("README.TXT", "the administrator's notes");
        server("MATH1.ITM", "server item file");
        // The list holds pairs of lines, a file name and then its count, so COMMON.DLL starts with
        // a count of 2.
        server("EXTRAS.ZEP", "COMMON.DLL\r\n2\r\n");
    }
    void server(const std::string& name, const std::string& contents) {
        write_host_file(host("vol1/APPS/MATH/" + name), contents);
    }
    std::string server_file(const std::string& name) const {
        return read_host_file(host("vol1/APPS/MATH/" + name));
    }
    // Puts a diskette in the drive, its files stamped with the release time.
    std::function<void()> put(const diskette& d) {
        // The diskette is copied into the callback because the callback runs later, inside run,
        // just before the step's key is scripted.
        return [this, d] {
            insert(d);
            const utimbuf times{release_time(), release_time()};
            for (const auto& [name, contents] : d) utime(host("floppy/" + name).c_str(), &times);
        };
    }

    const diskette current_1{{"MATH.EXE", "old exe"}, {"MATH1.ITM", "item"}, {"COMMON.DLL", "c"}};
    const diskette current_2{{"MATH.DAT", "old data"}};
    // The item file is spelled in lower case here and in upper case on current_1 and the server;
    // the full update expects the server's copy to survive both spellings.
    const diskette new_1{{"MATH.EXE", "new exe"},
                         {"COMMON.DLL", "new common"},
                         {"math1.itm", "new item"},
                         {"SETUP.TXT", "filtered"}};
    const diskette new_2{{"MATH.DAT", "new data"}, {"README.TXT", "new readme"}};
};

// These steps also answer the drive entry, accepting the text already in the field, so the step
// added next must expect the first insert prompt.
std::vector<step> until_drive_entry() {
    return {{"Identify Program Type", keys::enter},
            {apup::text::list_title, keys::f10},
            {"Input from drive", keys::f10}};
}

TEST_F(update_run, FullUpdateOverTwoDiskettesEach) {
    // Filled while run is still going: the step at the second "Prepare to insert" prompt reads
    // EXTRAS.ZEP before its F10 is sent, after the removal pass and before the first new diskette
    // goes in.
    std::string extras_after_removal;
    std::vector<step> steps = until_drive_entry();
    const std::vector<step> rest = {
        {"Prepare to insert", keys::f10},
        {"Insert first program diskette in drive A", keys::f10, put(current_1)},
        {"More program diskettes ?", 'Y'},
        {"Insert diskette # 2 in drive A", keys::f10, put(current_2)},
        {"More program diskettes ?", 'N'},
        {"Prepare to insert", keys::f10, [&] { extras_after_removal = server_file("EXTRAS.ZEP"); }},
        {"Insert first program diskette", keys::f10, put(new_1)},
        {"More program diskettes ?", 'y'},
        {"Insert diskette # 2", keys::f10, put(new_2)},
        {"More program diskettes ?", 'n'},
        {apup::text::list_title, keys::esc},
        {"Identify Program Type", keys::esc},
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    EXPECT_EQ(run(steps), 0);

    EXPECT_TRUE(saw("Removing \"current\" program files for: Math Skills"));
    EXPECT_TRUE(saw("Adding \"new\" program files for: Math Skills"));
    // The removal pass counted COMMON.DLL down in memory only: the server's
    // list changes at the commit, after the last new file.
    EXPECT_EQ(extras_after_removal, "COMMON.DLL\r\n2\r\n");
    // COMMON.DLL goes from 2 to 1 when the current files are removed and back to 2 when the new
    // copy is added. README.TXT was on the server but on no current diskette, so it gains an entry
    // with a count of 1.
    EXPECT_EQ(server_file("EXTRAS.ZEP"), "COMMON.DLL\r\n2\r\nREADME.TXT\r\n1\r\n");
    EXPECT_EQ(files_in(host("vol1/APPS/MATH")),
              (std::vector<std::string>{"COMMON.DLL", "EXTRAS.ZEP", "MATH.DAT", "MATH.EXE",
                                        "MATH1.ITM", "README.TXT"}));
    EXPECT_EQ(server_file("MATH.EXE"), "new exe");
    EXPECT_EQ(server_file("MATH.DAT"), "new data");
    EXPECT_EQ(server_file("COMMON.DLL"), "new common");
    EXPECT_EQ(server_file("README.TXT"), "new readme");
    EXPECT_EQ(server_file("MATH1.ITM"), "server item file");
    for (const char* name : {"MATH.EXE", "MATH.DAT", "COMMON.DLL", "README.TXT"}) {
        SCOPED_TRACE(name);
        struct stat st {};
        ASSERT_EQ(stat(host(std::string("vol1/APPS/MATH/") + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, release_time());
        std::uint8_t attributes = 0;
        ASSERT_EQ(host::get_file_attributes(std::string("W:\\APPS\\MATH\\") + name, attributes),
                  host::dos_ok);
        EXPECT_TRUE(attributes & host::attr_shareable);
    }
}

// Esc at each prompt of an update, and what the server holds afterwards.
TEST_F(update_run, EscAtEachPrompt) {
    struct esc_case {
        const char* name;
        std::vector<step> before_esc;  // after the drive entry
        const char* esc_at;
        const char* exe;     // MATH.EXE afterwards ("" when removed)
        const char* extras;  // EXTRAS.ZEP afterwards
        bool error_shown;    // "Error copying new program files to the server"
    };
    // The rows keep pointers from c_str into this string, so it must outlive cases and stay
    // unmodified.
    const std::string untouched = "COMMON.DLL\r\n2\r\n";
    const std::vector<step> removal = {
        {"Prepare to insert", keys::f10},
        {"Insert first program diskette", keys::f10, put(current_1)},
        {"More program diskettes ?", 'N'},
    };
    // F10 at the second "Prepare to insert" prompt moves on to the new diskettes, which is why Esc
    // at the prompt after it is the one row that expects the error screen.
    std::vector<step> removal_then_new = removal;
    removal_then_new.push_back({"Prepare to insert", keys::f10});
    const esc_case cases[] = {
        {"drive entry", {}, "Input from drive", "old exe", untouched.c_str(), false},
        {"insert current", {}, "Prepare to insert", "old exe", untouched.c_str(), false},
        {"first current diskette",
         {{"Prepare to insert", keys::f10}},
         "Insert first program diskette",
         "old exe",
         untouched.c_str(),
         false},
        {"second current diskette",
         {{"Prepare to insert", keys::f10},
          {"Insert first program diskette", keys::f10, put(current_1)},
          {"More program diskettes ?", 'Y'}},
         "Insert diskette # 2",
         "old exe",
         untouched.c_str(),
         false},
        {"insert new", removal, "Prepare to insert", "old exe", untouched.c_str(), false},
        {"first new diskette", removal_then_new, "Insert first program diskette", "old exe",
         untouched.c_str(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A second SetUp gives the row a new network and clears the recorded screens; otherwise an
        // error seen in one row would still satisfy saw in the next.
        SetUp();
        std::vector<step> steps = {{"Identify Program Type", keys::enter},
                                   {apup::text::list_title, keys::f10}};
        // In the drive entry row Esc itself answers this prompt, so an F10 here would move past
        // the screen under test.
        if (std::string(c.esc_at) != "Input from drive")
            steps.push_back({"Input from drive", keys::f10});
        steps.insert(steps.end(), c.before_esc.begin(), c.before_esc.end());
        steps.push_back({c.esc_at, keys::esc});
        if (c.error_shown) steps.push_back({apup::text::adding_failed, keys::esc});
        steps.push_back({apup::text::list_title, keys::esc});
        steps.push_back({"Identify Program Type", keys::esc});
        EXPECT_EQ(run(steps), 0);
        EXPECT_EQ(host_file_exists(host("vol1/APPS/MATH/MATH.EXE")) ? server_file("MATH.EXE") : "",
                  c.exe);
        EXPECT_EQ(server_file("EXTRAS.ZEP"), c.extras);
        EXPECT_FALSE(saw(apup::text::removal_failed));
        EXPECT_EQ(saw(apup::text::adding_failed), c.error_shown);
    }
}

// One byte is compared at a continue prompt: a capital D (0x44) is taken
// as F10 (scan code 0x44).
TEST_F(update_run, CapitalDContinuesAsF10) {
    std::vector<step> steps = until_drive_entry();
    steps.push_back({"Prepare to insert", 'D'});
    steps.push_back({"Insert first program diskette", keys::esc});
    steps.push_back({apup::text::list_title, keys::esc});
    steps.push_back({"Identify Program Type", keys::esc});
    // run fails the test when a step is not taken, so reaching the first diskette prompt is itself
    // the proof that D was accepted.
    EXPECT_EQ(run(steps), 0);
}

// Two Del keys clear a two-character starting text such as A:, so the typed text replaces it. For
// "a:" the result is five steps: Del, Del, a, colon, F10.
std::vector<step> typing(const std::string& text) {
    std::vector<step> steps = {{"Input from drive", ui::key::del},
                               {"Input from drive", ui::key::del}};
    // The prompt stays on screen while the field is edited, so the same text is matched again for
    // each character and one key goes out per key wait.
    for (char c : text) steps.push_back({"Input from drive", c});
    steps.push_back({"Input from drive", keys::f10});
    return steps;
}

TEST_F(update_run, DriveEntryCases) {
    struct drive_case {
        const char* typed;
        const char* answer;  // the error shown, or the prompt that follows
    };
    // A missing colon or directory gives the path error, and b or 1 in place of the letter gives
    // the letter error. INSTALL is found although it is typed in lower case.
    const drive_case cases[] = {
        {"a:", "Prepare to insert"},          {"A:", "Prepare to insert"},
        {"b:", "Invalid drive letter"},       {"1:", "Invalid drive letter"},
        {"A", "Improper drive:path"},         {"a:\\missing", "Improper drive:path"},
        {"a:\\install", "Prepare to insert"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        // Made after SetUp, since SetUp switches to a new network with its own floppy directory.
        std::filesystem::create_directories(host("floppy/INSTALL"));
        std::vector<step> steps = {{"Identify Program Type", keys::enter},
                                   {apup::text::list_title, keys::f10}};
        const std::vector<step> typed = typing(c.typed);
        steps.insert(steps.end(), typed.begin(), typed.end());
        steps.push_back({c.answer, keys::esc});
        steps.push_back({apup::text::list_title, keys::esc});
        steps.push_back({"Identify Program Type", keys::esc});
        EXPECT_EQ(run(steps), 0);
    }
}

// The path typed is where the files are read from: a:\install reads
// A:\INSTALL\ and leaves the files at the drive's root alone.
TEST_F(update_run, FilesComeFromTheDirectoryTyped) {
    // insert wipes the floppy directory, so it has to run before INSTALL is written. MATH.DAT at
    // the root is bait: a removal pass that read the root would take the server's copy away.
    insert({{"MATH.DAT", "at the root"}});
    write_host_file(host("floppy/INSTALL/MATH.EXE"), "old exe");
    std::vector<step> steps = {{"Identify Program Type", keys::enter},
                               {apup::text::list_title, keys::f10}};
    const std::vector<step> typed = typing("a:\\install");
    steps.insert(steps.end(), typed.begin(), typed.end());
    // Both passes read INSTALL. Deleting MATH.EXE there between them leaves the second pass
    // nothing to copy, so the server's copy stays removed.
    const std::vector<step> rest = {
        {"Prepare to insert", keys::f10},
        {"Insert first program diskette in drive A", keys::f10},
        {"More program diskettes ?", 'N'},
        {"Prepare to insert", keys::f10,
         [this] { std::filesystem::remove(host("floppy/INSTALL/MATH.EXE")); }},
        {"Insert first program diskette in drive A", keys::f10},
        {"More program diskettes ?", 'N'},
        {apup::text::list_title, keys::esc},
        {"Identify Program Type", keys::esc}};
    steps.insert(steps.end(), rest.begin(), rest.end());
    EXPECT_EQ(run(steps), 0);
    EXPECT_FALSE(host_file_exists(host("vol1/APPS/MATH/MATH.EXE")));
    EXPECT_EQ(server_file("MATH.DAT"), "old data");
}

TEST_F(update_run, SpaceIsRefusedByTheDriveField) {
    const std::vector<step> steps = {
        {"Identify Program Type", keys::enter}, {apup::text::list_title, keys::f10},
        {"Input from drive", keys::space},      {"Input from drive", keys::esc},
        {apup::text::list_title, keys::esc},    {"Identify Program Type", keys::esc}};
    EXPECT_EQ(run(steps), 0);
    EXPECT_EQ(tones_at(300), 1);
    // flat keeps one blank out of a run, so this text would show up if the field had taken the
    // space ahead of its A:.
    EXPECT_FALSE(saw("[ A:"));
}

}  // namespace
