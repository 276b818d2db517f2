// Whole runs around the update: start-up failures, an empty catalogue, the
// special re-installation stop and the faults an update refuses.

#include <gtest/gtest.h>

#include <filesystem>

#include "apup/screens/main_flow.h"
#include "apup/screens/texts.h"
#include "host/shell/shell.h"
#include "sys/semaphore_guard.h"
#include "ui/screen.h"
#include "utility_fixture.h"

using namespace apup_test;

namespace {

// Each test starts from a network with one catalogue program, MATH1, and then gives run() a list
// of steps: a text expected on the screen, the key that answers it and, where needed, an action
// such as inserting a diskette. The result of run() is the program's exit code.
class start_run : public utility_run {
  protected:
    void SetUp() override {
        make_network("[bindery]\nsupervisor = \"" + login_name() + "\"\n");
        write_item_file("FILTER\r\nSETUP.TXT\r\n");
        // An entry is the program ID on one line, then an indented line whose fields are parted by
        // carets, the last being the location. W:\APPS\MATH is the host folder vol1/APPS/MATH
        // filled below.
        write_catalogue_file("MATH1\r\n  Math Skills^grade 3^W:\\APPS\\MATH\r\n");
        // Empty but present: an update of a program without this file stops with "Error reading".
        write_host_file(host("vol1/APPS/MATH/EXTRAS.ZEP"), "");
        write_host_file(host("vol1/APPS/MATH/MATH.EXE"), "old exe");
    }
    // True when "ZEPAPPL" can be taken, i.e. no run holds it.
    static bool single_copy_free() {
        // A wait of 0 does not block, so a semaphore still held gives false instead of hanging the
        // test.
        sys::open_semaphore_guard probe;
        return probe.open("ZEPAPPL", 1) == host::shell_ok && probe.wait(0) == host::shell_ok;
    }
};

TEST_F(start_run, SecondCopyIsTurnedAway) {
    // Stays in scope to the end of the test, so the semaphore is taken before run() starts and for
    // as long as it lasts.
    sys::open_semaphore_guard other_copy;
    ASSERT_EQ(other_copy.open("ZEPAPPL", 1), host::shell_ok);
    ASSERT_EQ(other_copy.wait(0), host::shell_ok);
    EXPECT_EQ(run({{apup::text::second_copy, keys::esc}}), 0);
    // The text ends in a space, as the box shows it before its legend.
    EXPECT_TRUE(saw(std::string(apup::text::second_copy) + " [Esc]=Continue"));
    EXPECT_FALSE(saw("Identify Program Type"));
}

TEST_F(start_run, UnusableItemFileEndsTheRun) {
    std::filesystem::remove(host("sys/ITEMS/ZEPITEMS.ITM"));
    EXPECT_EQ(run({{apup::text::item_file_unusable, keys::esc}}), 0);
    EXPECT_FALSE(saw("Identify Program Type"));
    // The early end has to give the semaphore back as well, or the next start would be turned away
    // as a second copy.
    EXPECT_TRUE(single_copy_free());
}

TEST_F(start_run, EmptyCatalogueOffersNoUpdate) {
    // The file exists but lists nothing, so the list screen still opens. After F10 the next step
    // expects the list title again, not the drive prompt.
    write_catalogue_file("");
    EXPECT_EQ(run({{"Identify Program Type", keys::enter},
                   {apup::text::list_title, keys::f10},
                   {apup::text::list_title, keys::esc},
                   {"Identify Program Type", keys::esc}}),
              0);
    EXPECT_TRUE(saw("[F1]=Help [Esc]=Exit"));
    EXPECT_FALSE(saw(apup::text::legend_update));
    EXPECT_FALSE(saw("Input from drive"));
    EXPECT_EQ(tones_at(300), 1);  // F10 only beeps
}

TEST_F(start_run, OfficeCatalogueIsTheSecondChoice) {
    // WORD is only in this catalogue, so seeing it proves that the second menu choice reads
    // another file than the first.
    write_host_file(host("sys/CATALOG/ALLOFFIC.ZEP"), "WORD\r\n  Word Processor^x^W:\\OFFICE\r\n");
    EXPECT_EQ(run({{"Identify Program Type", keys::down},
                   {"Identify Program Type", keys::enter},
                   {"WORD : Word Processor", keys::esc},
                   {"Identify Program Type", keys::esc}}),
              0);
    EXPECT_TRUE(saw("Office Applications"));
}

TEST_F(start_run, SpecialFileStopsWithSixteen) {
    // The diskette prompts come round twice: the first time with an empty diskette, the second
    // with the files to be copied.
    const std::vector<step> steps = {
        {"Identify Program Type", keys::enter},
        {apup::text::list_title, keys::f10},
        {"Input from drive", keys::f10},
        {"Prepare to insert", keys::f10},
        {"Insert first program diskette", keys::f10, [this] { insert({}); }},
        {"More program diskettes ?", 'N'},
        {"Prepare to insert", keys::f10},
        {"Insert first program diskette", keys::f10,
         [this] {
             // The diskette has the name in lower case and the run is given SETUP.BAT, so the
             // special file must be found in either case.
             insert({{"setup.bat", "run me"}, {"MATH.EXE", "new exe"}});
         }},
        {"More program diskettes ?", 'N'},
        {"requires special re-installation", keys::esc},
    };
    // A shape chosen for the test, so that the check at the end can tell whether the run put it
    // back: 6 in the high byte and 7 in the low one give 0x0607.
    ui::set_cursor_shape(6, 7);
    EXPECT_EQ(run(steps, "SETUP.BAT"), apup::exit_special_reinstallation);
    // The run leaves the program's directory here as a host path with a line feed. The checks
    // below show that the files were copied before the stop.
    EXPECT_EQ(read_host_file(directory_file), host("vol1/APPS/MATH") + "\n");
    EXPECT_EQ(read_host_file(host("vol1/APPS/MATH/setup.bat")), "run me");
    EXPECT_EQ(read_host_file(host("vol1/APPS/MATH/MATH.EXE")), "new exe");
    EXPECT_TRUE(single_copy_free());
    EXPECT_EQ(ui::get_cursor_shape(), 0x0607);
}

// F1 shows the help file of the screen from the help directory.
TEST_F(start_run, HelpOfEachScreen) {
    // The help files come from the source tree, found relative to this source file, so the phrases
    // expected below must match their real wording.
    const std::filesystem::path shipped =
        std::filesystem::path(__FILE__).parent_path() / "../../share";
    for (const char* name : {"ZEPAPUP0.HLP", "ZEPAPUP1.HLP", "ZEPAPUP2.HLP"})
        std::filesystem::copy_file(shipped / name, host(std::string("sys/HELP/") + name));
    // Esc closes the help and returns to the screen it was called from, which is why each title is
    // expected again after it.
    EXPECT_EQ(run({{"Identify Program Type", ui::key::f1},
                   {"Choose which catalogue", keys::esc},
                   {"Identify Program Type", keys::enter},
                   {apup::text::list_title, ui::key::f1},
                   {"every program of the type you chose", keys::esc},
                   {apup::text::list_title, keys::f10},
                   {"Input from drive", ui::key::f1},
                   {"Type the drive that holds", keys::esc},
                   {"Input from drive", keys::esc},
                   {apup::text::list_title, keys::esc},
                   {"Identify Program Type", keys::esc}}),
              0);
}

// Faults an update refuses before it changes anything.
TEST_F(start_run, UpdatesThatChangeNothing) {
    struct refusal_case {
        const char* name;
        std::string catalogue;
        // Written to APPS/MATH in every case, even where the catalogue names another location.
        std::string extras;
        const char* message;  // a part of the message that fits one row
    };
    // One entry more than the 50 that the table holds.
    std::string fifty_one;
    for (int i = 0; i < 51; ++i) fifty_one += "F" + std::to_string(i) + ".DLL\r\n1\r\n";
    const refusal_case cases[] = {
        {"extras list longer than the table", "MATH1\r\n  Math^x^W:\\APPS\\MATH\r\n", fifty_one,
         "Error reading"},
        {"no extras file", "MATH1\r\n  Math^x^W:\\APPS\\NONE\r\n", "", "Error reading"},
        {"location at a volume's root", "MATH1\r\n  Math^x^W:\\\r\n", "", "names no directory"},
        {"location without a directory", "MATH1\r\n  Math^x^W:\r\n", "", "names no directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework calls SetUp once for a test, so it is called again here to lay the files
        // out afresh for each case.
        SetUp();
        write_catalogue_file(c.catalogue);
        write_host_file(host("vol1/APPS/MATH/EXTRAS.ZEP"), c.extras);
        // Would show if a location that names no directory were taken for the root of the volume.
        write_host_file(host("vol1/ROOT.DAT"), "at the root");
        EXPECT_EQ(run({{"Identify Program Type", keys::enter},
                       {apup::text::list_title, keys::f10},
                       {c.message, keys::esc},
                       {apup::text::list_title, keys::esc},
                       {"Identify Program Type", keys::esc}}),
                  0);
        // The refusal comes before the drive is asked for, so no diskette is needed in these runs.
        EXPECT_FALSE(saw("Input from drive"));
        EXPECT_EQ(read_host_file(host("vol1/APPS/MATH/EXTRAS.ZEP")), c.extras);
        EXPECT_EQ(read_host_file(host("vol1/ROOT.DAT")), "at the root");
    }
}

}  // namespace
