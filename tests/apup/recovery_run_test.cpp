// The start of the utility settles updates a crash left: one finished at
// its commit, one undone, told in one box before the menu.

#include <gtest/gtest.h>

#include <filesystem>

#include "apup/screens/texts.h"
#include "host/update/update_folder.h"
#include "utility_fixture.h"

using namespace apup_test;

namespace {

// Sets up three programs: one stopped while committing, one stopped while its files were still
// being added, and one with no work folder, which recovery must leave out of its notice.
class recovery_run : public utility_run {
  protected:
    void SetUp() override {
        make_network("[bindery]\nsupervisor = \"" + login_name() + "\"\n");
        write_item_file("");
        write_catalogue_file(
            "MATH1\r\n  Math Skills^x^W:\\APPS\\MATH\r\nART\r\n  Art Studio^x^W:\\APPS\\ART\r\n"
            "PLAIN\r\n  Plain^x^W:\\APPS\\PLAIN\r\n");
        write_host_file(host("vol1/APPS/PLAIN/PLAIN.EXE"), "untouched");
        // Math Skills: killed after its commit began; one file is in place.
        write_host_file(host("vol1/APPS/MATH/MATH.EXE"), "new exe");
        // The journal's word decides the direction. With commit, the files in NEW move into the
        // program's directory and those in HELD are given up; with undo, HELD goes back and NEW is
        // thrown away.
        write_host_file(work("MATH") + "/JOURNAL", "commit\r\n");
        write_host_file(work("MATH") + "/NEW/MATH.DAT", "new data");
        write_host_file(work("MATH") + "/NEW/EXTRAS.ZEP", "");
        // This file must not come back, since its update is carried through to the end.
        write_host_file(work("MATH") + "/HELD/OLD.DAT", "old only");
        // Art Studio: killed in its adding pass.
        write_host_file(host("vol1/APPS/ART/EXTRAS.ZEP"), "PAINT.DLL\r\n2\r\n");
        write_host_file(work("ART") + "/JOURNAL", "undo\r\n");
        // The program's directory has no ART.EXE of its own at this point, so the old one can come
        // only from here.
        write_host_file(work("ART") + "/HELD/ART.EXE", "old exe");
        write_host_file(work("ART") + "/NEW/ART.EXE", "half a new ex");
    }
    std::string work(const std::string& program) const {
        return host("vol1/APPS/" + program + "/" + std::string(host::update_work_folder));
    }
};

TEST_F(recovery_run, InterruptedUpdatesAreSettledAndTold) {
    // Each step pairs a text to wait for on the screen with the key to press there. The notice has
    // to come before the menu.
    EXPECT_EQ(run({{"An earlier update was interrupted", keys::esc},
                   {"Identify Program Type", keys::esc}}),
              0);
    const std::string notice = flat(screen_with("An earlier update was interrupted"));
    EXPECT_NE(notice.find("finished the update of Math Skills"), std::string::npos) << notice;
    EXPECT_NE(notice.find("undid the update of Art Studio (nothing of it was changed)"),
              std::string::npos)
        << notice;
    EXPECT_EQ(notice.find("Plain"), std::string::npos) << notice;
    // The exact listing shows three things at once: MATH.DAT arrived from NEW, MATH.EXE stayed in
    // place, and OLD.DAT was not restored.
    EXPECT_EQ(files_in(host("vol1/APPS/MATH")),
              (std::vector<std::string>{"EXTRAS.ZEP", "MATH.DAT", "MATH.EXE"}));
    EXPECT_EQ(read_host_file(host("vol1/APPS/MATH/MATH.DAT")), "new data");
    EXPECT_EQ(files_in(host("vol1/APPS/ART")), (std::vector<std::string>{"ART.EXE", "EXTRAS.ZEP"}));
    EXPECT_EQ(read_host_file(host("vol1/APPS/ART/ART.EXE")), "old exe");
    EXPECT_EQ(read_host_file(host("vol1/APPS/ART/EXTRAS.ZEP")), "PAINT.DLL\r\n2\r\n");
    for (const char* program : {"MATH", "ART"})
        EXPECT_FALSE(std::filesystem::exists(work(program))) << program;
}

// Nothing to settle: no box, the menu comes up at once.
TEST_F(recovery_run, NothingToSettleShowsNoBox) {
    // Without the work folders there is no journal to find, although the program directories
    // themselves are still incomplete.
    std::filesystem::remove_all(work("MATH"));
    std::filesystem::remove_all(work("ART"));
    EXPECT_EQ(run({{"Identify Program Type", keys::esc}}), 0);
    EXPECT_FALSE(saw("An earlier update was interrupted"));
}

}  // namespace
