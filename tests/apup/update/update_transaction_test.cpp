// An update as one transaction: a failure of each kind of step, a process
// killed at random moments, and a failed update run again, each leaving the
// program's folder exactly the old release or exactly the new one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "apup/update/recovery.h"
#include "apup/update/update_program.h"
#include "apup/update/volume_table.h"
#include "host/dos/dos_file.h"
#include "kit/folder_snapshot.h"
#include "kit/temp_network.h"

using namespace apup;
namespace fs = std::filesystem;

namespace {

// Answers every prompt with "go on", one diskette per pass; the diskette of
// the adding pass goes in at its first prompt.
class scripted_dialog final : public update_dialog {
  public:
    std::vector<update_error> errors;
    std::function<void()> insert_new;
    std::function<void()> at_diskette_end;  // after each diskette's files
    int first_diskettes = 0;

    void show_pass(update_pass, std::string_view) override {}
    prompt_answer ask_to_continue(update_prompt prompt, char, int) override {
        if (prompt == update_prompt::first_diskette && ++first_diskettes == 2) insert_new();
        return prompt_answer::proceed;
    }
    bool enter_drive_path(std::string& path) override {
        path = "A:";
        return true;
    }
    bool more_diskettes() override {
        if (at_diskette_end) at_diskette_end();
        return false;
    }
    void show_error(update_error error, std::string_view) override { errors.push_back(error); }
    void show_file(std::string_view) override {}
    void close_file_box() override {}
    void pause() override {}
};

class update_transaction : public ::testing::Test {
  protected:
    temp_network net{"[[group]]\nname = \"X\"\nmembers = []\n"};
    volume_table volumes;
    const std::string folder = net.at("vol1/APPS/MATH");
    int part_count = 40;  // numbered files of each release

    void SetUp() override {
        unsetenv("ZEP_FAULT");
        volumes = read_volume_table();
        write_host_file(net.at("sys/CATALOG/ALLITEMS.ZEP"),
                        "MATH1\r\n  Math Skills^x^W:\\APPS\\MATH\r\n");
    }
    void TearDown() override { unsetenv("ZEP_FAULT"); }

    // The old release on the server: COMMON.DLL shared with another program.
    void install_old_release() {
        fs::remove_all(folder);
        write_host_file(folder + "/MATH.EXE", "old exe");
        write_host_file(folder + "/MATH.DAT", std::string(300000, 'o'));
        write_host_file(folder + "/COMMON.DLL", "old common");
        write_host_file(folder + "/NOTES.TXT", "the administrator's notes");
        for (int i = 0; i < part_count; ++i)
            write_host_file(folder + "/OLD" + std::to_string(i) + ".DAT", "old part");
        write_host_file(folder + "/EXTRAS.ZEP", "COMMON.DLL\r\n2\r\n");
        if (host::set_file_attributes("W:\\APPS\\MATH\\NOTES.TXT", host::attr_hidden) !=
            host::dos_ok)
            std::abort();
        stamp(folder);
        put_current_release();
    }
    void put_current_release() {
        put_diskette({{"MATH.EXE", "x"}, {"MATH.DAT", "x"}, {"COMMON.DLL", "x"}}, "OLD");
    }
    // The diskette drive's folder holds these files (and `parts` numbered ones).
    void put_diskette(const std::map<std::string, std::string>& files, const std::string& parts) {
        fs::remove_all(net.at("floppy"));
        fs::create_directories(net.at("floppy"));
        for (const auto& [name, contents] : files)
            write_host_file(net.at("floppy/" + name), contents);
        for (int i = 0; i < part_count; ++i)
            write_host_file(net.at("floppy/" + parts + std::to_string(i) + ".DAT"),
                            parts + " part");
        stamp(net.at("floppy"));
    }
    // Every file of a folder dated alike, so that releases compare equal.
    static void stamp(const std::string& dir) {
        const struct timespec times[2] = {{1577934246, 0}, {1577934246, 0}};
        for (const auto& entry : fs::directory_iterator(dir))
            if (utimensat(AT_FDCWD, entry.path().c_str(), times, 0) != 0) std::abort();
    }
    void put_new_release() {
        put_diskette({{"MATH.EXE", "new exe"},
                      {"MATH.DAT", std::string(300000, 'n')},
                      {"COMMON.DLL", "new common"},
                      {"NOTES.TXT", "new notes"}},
                     "NEW");
    }
    // One update from the old release's diskette to the new one's.
    std::vector<update_error> update() {
        scripted_dialog dialog;
        dialog.insert_new = [this] { put_new_release(); };
        update_outcome outcome;
        const std::vector<std::string> filter;
        const update_request request{"MATH1", "  Math Skills^x^W:\\APPS\\MATH", volumes, filter,
                                     ""};
        update_program(request, dialog, outcome);
        return dialog.errors;
    }
    folder_snapshot state() const {
        folder_snapshot seen = snapshot_folder(folder, "W:\\APPS\\MATH");
        // The extras file is written at the commit, the others keep their dates.
        const auto extras = seen.find("EXTRAS.ZEP");
        if (extras != seen.end()) extras->second.mtime = 0;
        return seen;
    }
    folder_snapshot old_release() {
        install_old_release();
        return state();
    }
    folder_snapshot new_release() {
        install_old_release();
        EXPECT_TRUE(update().empty());
        return state();
    }
};

TEST_F(update_transaction, SuccessfulUpdateGivesTheNewRelease) {
    const folder_snapshot after = new_release();
    EXPECT_EQ(after.at("MATH.EXE").contents, "new exe");
    EXPECT_EQ(after.at("EXTRAS.ZEP").contents, "COMMON.DLL\r\n2\r\nNOTES.TXT\r\n1\r\n");
    EXPECT_EQ(after.at("NOTES.TXT").attributes, host::attr_hidden | host::attr_shareable);
    EXPECT_EQ(after.count("OLD0.DAT"), 0u);
    EXPECT_EQ(after.count("NEW39.DAT"), 1u);
    EXPECT_EQ(after.count(std::string(host::update_work_folder)), 0u);
}

// A reader of the folder sees the old release whole while the update runs
// (after the removal pass's diskette, after the adding pass's), and the new
// one after the commit.
TEST_F(update_transaction, OldReleaseStaysWholeUntilTheCommit) {
    const folder_snapshot after = new_release();
    const folder_snapshot before = old_release();
    const auto seen_by_a_reader = [this] {
        folder_snapshot seen = state();
        std::erase_if(seen, [](const auto& entry) {
            return entry.first.starts_with(host::update_work_folder);
        });
        return seen;
    };
    std::vector<folder_snapshot> during;
    scripted_dialog dialog;
    dialog.insert_new = [this] { put_new_release(); };
    dialog.at_diskette_end = [&] { during.push_back(seen_by_a_reader()); };
    update_outcome outcome;
    const std::vector<std::string> filter;
    update_program({"MATH1", "  Math Skills^x^W:\\APPS\\MATH", volumes, filter, ""}, dialog,
                   outcome);
    EXPECT_TRUE(dialog.errors.empty());
    ASSERT_EQ(during.size(), 2u);
    for (const folder_snapshot& seen : during)
        EXPECT_EQ(seen, before) << snapshot_difference(seen, before);
    EXPECT_EQ(state(), after);
}

// Each new file is dated as on the diskette in DOS's two-second steps; a
// date before the DOS years becomes their first day.
TEST_F(update_transaction, NewFilesCarryTheirDatesInTwoSecondSteps) {
    install_old_release();
    std::tm first_day{};
    first_day.tm_year = 1980 - 1900;
    first_day.tm_mday = 1;
    first_day.tm_isdst = -1;
    const std::time_t first_dos_day = std::mktime(&first_day);
    constexpr std::time_t odd = 1577934247;
    struct dated {
        const char* name;
        std::time_t on_diskette;
        std::time_t carried;
    };
    const dated cases[] = {{"MATH.EXE", odd, odd - 1},
                           {"COMMON.DLL", odd - 1, odd - 1},
                           {"NOTES.TXT", 86400, first_dos_day}};
    scripted_dialog dialog;
    dialog.insert_new = [&] {
        put_new_release();
        for (const dated& c : cases) {
            const struct timespec times[2] = {{c.on_diskette, 0}, {c.on_diskette, 0}};
            ASSERT_EQ(
                utimensat(AT_FDCWD, net.at(std::string("floppy/") + c.name).c_str(), times, 0), 0);
        }
    };
    update_outcome outcome;
    const std::vector<std::string> filter;
    update_program({"MATH1", "  Math Skills^x^W:\\APPS\\MATH", volumes, filter, ""}, dialog,
                   outcome);
    EXPECT_TRUE(dialog.errors.empty());
    for (const dated& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat st {};
        ASSERT_EQ(stat((fs::path(folder) / c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, c.carried);
    }
}

// Each kind of step failing in turn leaves the old release whole, with the
// message of the step that failed.
TEST_F(update_transaction, FailureOfEachStepLeavesTheOldRelease) {
    const struct {
        const char* fault;
        std::vector<update_error> shown;
    } cases[] = {
        {"read:1", {update_error::file_not_copied, update_error::adding_failed}},
        {"read:30", {update_error::file_not_copied, update_error::adding_failed}},
        {"write:1", {update_error::file_not_copied, update_error::adding_failed}},
        {"write:44", {update_error::file_not_copied, update_error::adding_failed}},
        {"flush:1", {update_error::removal_failed}},  // the journal's
        {"flush:3", {update_error::removal_failed}},
        {"flush:4", {update_error::adding_failed}},  // the flush before the commit
        {"flush:5", {update_error::adding_failed}},  // the journal's "finish"
        {"extras:1", {update_error::extras_not_written}},
    };
    const folder_snapshot before = old_release();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        install_old_release();
        setenv("ZEP_FAULT", c.fault, 1);
        EXPECT_EQ(update(), c.shown);
        unsetenv("ZEP_FAULT");
        EXPECT_EQ(state(), before);
    }
}

// Hundreds of files to drop, removed several at a time: after a failure
// every new one is gone, after a success every held one.
TEST_F(update_transaction, LargeReleaseIsKeptOrReplacedWhole) {
    part_count = 700;
    const folder_snapshot before = old_release();
    setenv("ZEP_FAULT", "write:650", 1);
    EXPECT_EQ(update(), (std::vector<update_error>{update_error::file_not_copied,
                                                   update_error::adding_failed}));
    unsetenv("ZEP_FAULT");
    EXPECT_EQ(state(), before);

    const folder_snapshot after = new_release();
    EXPECT_EQ(after.count("OLD0.DAT") + after.count("OLD699.DAT"), 0u);
    EXPECT_EQ(after.at("NEW699.DAT").contents, "NEW part");
    EXPECT_EQ(after.count(std::string(host::update_work_folder)), 0u);
    EXPECT_EQ(after.size(), before.size());  // each OLD part gave way to a NEW one
}

// The old files stay in the folder until the commit, which removes them
// next to the renames of the new ones: a step failing there (the first of
// the 40 old files taken away, the first of the 45 new files, one half-way)
// leaves the commit to the next start, which finishes it.
TEST_F(update_transaction, CommitStoppedHalfWayIsFinishedAtTheNextStart) {
    const folder_snapshot after = new_release();
    for (const char* fault : {"rename:1", "rename:41", "rename:60"}) {
        SCOPED_TRACE(fault);
        install_old_release();
        setenv("ZEP_FAULT", fault, 1);
        EXPECT_EQ(update(), std::vector<update_error>{update_error::commit_unfinished});
        unsetenv("ZEP_FAULT");
        const std::vector<recovered_update> done = recover_updates("SYS:\\CATALOG", volumes);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].title, "Math Skills");
        EXPECT_TRUE(done[0].finished);
        EXPECT_EQ(state(), after);
    }
}

// A failed adding pass, then the same update again: the shared file is
// counted as one successful update counts it, and stays on the server.
TEST_F(update_transaction, FailedUpdateRunAgainCountsSharedFilesOnce) {
    const folder_snapshot once = new_release();
    const folder_snapshot old_state = old_release();
    setenv("ZEP_FAULT", "write:10", 1);
    EXPECT_EQ(update().size(), 2u);
    unsetenv("ZEP_FAULT");
    EXPECT_EQ(state(), old_state);
    put_current_release();
    EXPECT_TRUE(update().empty());
    const folder_snapshot twice = state();
    EXPECT_EQ(twice.at("EXTRAS.ZEP").contents, once.at("EXTRAS.ZEP").contents);
    EXPECT_EQ(twice.at("COMMON.DLL").contents, "new common");
    EXPECT_EQ(twice, once);
}

// Updates killed at random moments (removal pass, copies, commit), each
// followed by a fresh start's recovery: the old release or the new one,
// exactly, and nothing of the update's own left. ZEP_CRASH_KILLS sets the
// number of kills (30 by default).
TEST_F(update_transaction, KilledUpdateIsOldOrNewRelease) {
    const folder_snapshot after = new_release();
    const folder_snapshot before = old_release();
    int kills = 30;
    if (const char* count = std::getenv("ZEP_CRASH_KILLS")) kills = std::atoi(count);
    // How long a whole update takes (the fastest of three), to spread the
    // kills over it.
    auto whole = std::chrono::microseconds::max();
    for (int round = 0; round < 3; ++round) {
        install_old_release();
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(update().empty());
        whole = std::min(whole, std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now() - start));
    }
    std::mt19937 random(12345);
    std::uniform_int_distribution<long> moment(0, whole.count());
    int olds = 0;
    int news = 0;
    int finished = 0;  // recoveries that finished a commit
    int undone = 0;
    for (int kill_number = 0; kill_number < kills; ++kill_number) {
        install_old_release();
        const pid_t child = fork();
        if (child == 0) {
            update();
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        for (const recovered_update& done : recover_updates("SYS:\\CATALOG", volumes))
            ++(done.finished ? finished : undone);
        const folder_snapshot now = state();
        if (now == before) {
            ++olds;
        } else {
            ++news;
            ASSERT_EQ(now, after) << "kill " << kill_number;
        }
    }
    RecordProperty("old", olds);
    RecordProperty("new", news);
    std::cout << kills << " kills: " << olds << " old releases, " << news << " new ones; " << undone
              << " updates undone, " << finished << " finished at the next start\n";
}

}  // namespace
