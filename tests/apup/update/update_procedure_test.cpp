// The update procedure without screens: a recording dialog answers the
// prompts, and the server's files show what each pass did.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "apup/update/dos_name.h"
#include "apup/update/update_program.h"
#include "apup/update/volume_table.h"
#include "host/dos/dos_file.h"
#include "kit/temp_network.h"

using namespace apup;

namespace {

// Answers every prompt with "go on" and one diskette per pass, and writes
// down the errors it was shown.
class recording_dialog final : public update_dialog {
  public:
    // Kept in the order shown. The name is copied into a string, since show_error receives only a
    // view of it.
    std::vector<std::pair<update_error, std::string>> errors;
    std::function<void()> on_first_new_diskette;
    // Diskettes of the adding pass after the first: each is put in the drive
    // at its prompt.
    std::vector<std::function<void()>> next_new_diskettes;
    // Tells the passes apart: 1 during the removal pass, 2 during the adding pass.
    int first_diskettes = 0;

    void show_pass(update_pass, std::string_view) override {}
    prompt_answer ask_to_continue(update_prompt prompt, char, int number) override {
        // The order of the conditions matters: the counter moves only at a first-diskette prompt.
        // The second such prompt opens the adding pass, so files put in by the callback were not
        // there for the removal pass.
        if (prompt == update_prompt::first_diskette && ++first_diskettes == 2 &&
            on_first_new_diskette)
            on_first_new_diskette();
        // The second diskette is number 2 and uses entry 0. A prompt for a diskette the test did
        // not supply makes at() throw instead of passing unnoticed.
        if (prompt == update_prompt::next_diskette) next_new_diskettes.at(number - 2)();
        return prompt_answer::proceed;
    }
    bool enter_drive_path(std::string& path) override {
        path = "A:";
        return true;
    }
    bool more_diskettes() override {
        // During the removal pass the left side is false, so next_asked does not move. With one
        // further diskette the adding pass gets 0 < 1, yes, then 1 < 1, no.
        return first_diskettes == 2 && next_asked++ < next_new_diskettes.size();
    }
    std::size_t next_asked = 0;
    void show_error(update_error error, std::string_view name) override {
        errors.emplace_back(error, name);
    }
    void show_file(std::string_view) override {}
    void close_file_box() override {}
    void pause() override {}
};

class update_procedure : public ::testing::Test {
  protected:
    temp_network net;
    // Must stay below net: members are initialised in order of declaration, and the table is read
    // from the network that net sets up.
    volume_table volumes = read_volume_table();
    std::string at(const std::string& relative) const { return net.at(relative); }
    void update(recording_dialog& dialog, update_outcome& outcome) {
        const std::vector<std::string> filter;
        // The location is the part after the second ^. Its drive W: leads to VOL1, which is why
        // the tests look in vol1/APPS/MATH.
        const update_request request{"MATH1", "  Math^x^W:\\APPS\\MATH", volumes, filter, ""};
        update_program(request, dialog, outcome);
    }
};

TEST_F(update_procedure, FullExtrasTableFailsThePassNamingTheFile) {
    std::string fifty;
    // Fifty entries fill the table exactly. KEPT.DAT is on the server but not among them, so
    // adding it would need a fifty-first.
    for (int i = 0; i < 50; ++i) fifty += "F" + std::to_string(i) + ".DLL\r\n1\r\n";
    write_host_file(at("vol1/APPS/MATH/EXTRAS.ZEP"), fifty);
    write_host_file(at("vol1/APPS/MATH/KEPT.DAT"), "was here before");
    recording_dialog dialog;
    dialog.on_first_new_diskette = [&] { write_host_file(at("floppy/KEPT.DAT"), "new"); };
    update_outcome outcome;
    update(dialog, outcome);
    // One error names the file and a second reports that the pass failed. The size is asserted
    // because the next lines index into the list.
    ASSERT_EQ(dialog.errors.size(), 2u);
    EXPECT_EQ(dialog.errors[0].first, update_error::extras_table_full);
    EXPECT_EQ(dialog.errors[0].second, "KEPT.DAT");
    EXPECT_EQ(dialog.errors[1].first, update_error::adding_failed);
    // The list is left as it was, so the next removal pass does not delete it.
    EXPECT_EQ(read_host_file(at("vol1/APPS/MATH/EXTRAS.ZEP")), fifty);
}

TEST_F(update_procedure, DisketteNamesTheServerCannotHoldAreRefused) {
    write_host_file(at("vol1/APPS/MATH/EXTRAS.ZEP"), "");
    recording_dialog dialog;
    dialog.on_first_new_diskette = [&] {
        // Breaks both limits of a server name, with 16 characters before the dot and 4 after it.
        write_host_file(at("floppy/a-long-file-name.text"), "x");
    };
    update_outcome outcome;
    update(dialog, outcome);
    ASSERT_EQ(dialog.errors.size(), 2u);
    EXPECT_EQ(dialog.errors[0].first, update_error::name_refused);
    EXPECT_EQ(dialog.errors[0].second, "a-long-file-name.text");
    // The refused file is not stored under a shortened name either.
    EXPECT_EQ(files_in(at("vol1/APPS/MATH")), std::vector<std::string>{"EXTRAS.ZEP"});
}

TEST_F(update_procedure, LinkOutOfTheDisketteIsNotFollowed) {
    write_host_file(at("vol1/APPS/MATH/EXTRAS.ZEP"), "");
    write_host_file(at("secret.txt"), "outside every drive");
    recording_dialog dialog;
    dialog.on_first_new_diskette = [&] {
        // The folder has to be made by hand, as create_symlink does not create missing parents.
        std::filesystem::create_directories(at("floppy"));
        std::filesystem::create_symlink(at("secret.txt"), at("floppy/SECRET.TXT"));
    };
    update_outcome outcome;
    update(dialog, outcome);
    // The diskette's listing passes over a link that leads out of its drive,
    // and says so.
    ASSERT_EQ(dialog.errors.size(), 1u);
    // A single error, because the link appears only for the adding pass. Skipping it does not fail
    // the pass, or adding_failed would follow.
    EXPECT_EQ(dialog.errors[0].first, update_error::links_skipped);
    EXPECT_EQ(dialog.errors[0].second, "SECRET.TXT");
    EXPECT_EQ(files_in(at("vol1/APPS/MATH")), std::vector<std::string>{"EXTRAS.ZEP"});
    EXPECT_EQ(read_host_file(at("secret.txt")), "outside every drive");
}

// A FIFO among a new diskette's files (itself, or a link inside the diskette
// that leads to one) is refused as no program file, without waiting for a
// writer at its other end; nothing changes on the server. A watchdog opens
// the other end should the copy wait after all, and the test says so.
TEST_F(update_procedure, FifoOnADisketteIsRefusedWithoutWaiting) {
    const struct {
        const char* name;
        bool through_link;
    } cases[] = {{"PIPE.DAT", false}, {"LINK.DAT", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(at("vol1/APPS/MATH"));
        write_host_file(at("vol1/APPS/MATH/EXTRAS.ZEP"), "");
        write_host_file(at("vol1/APPS/MATH/MATH.EXE"), "old exe");
        std::filesystem::remove_all(at("floppy"));
        std::filesystem::create_directories(at("floppy/FIFOS"));
        const std::string fifo = at("floppy/FIFOS/PIPE");
        recording_dialog dialog;
        dialog.on_first_new_diskette = [&] {
            if (c.through_link) {
                ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
                std::filesystem::create_symlink("FIFOS/PIPE", at("floppy/LINK.DAT"));
            } else {
                ASSERT_EQ(mkfifo(at("floppy/PIPE.DAT").c_str(), 0644), 0);
            }
        };
        std::atomic<bool> done{false};
        std::atomic<bool> had_to_open_the_other_end{false};
        std::thread watchdog([&] {
            for (int waited = 0; waited < 100 && !done; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (done) return;
            had_to_open_the_other_end = true;
            const std::string end = c.through_link ? fifo : at("floppy/PIPE.DAT");
            const int writer = open(end.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) close(writer);
        });
        update_outcome outcome;
        update(dialog, outcome);
        done = true;
        watchdog.join();
        EXPECT_FALSE(had_to_open_the_other_end);
        const std::vector<std::pair<update_error, std::string>> refused = {
            {update_error::file_not_copied, c.name}, {update_error::adding_failed, ""}};
        EXPECT_EQ(dialog.errors, refused);
        EXPECT_EQ(files_in(at("vol1/APPS/MATH")),
                  (std::vector<std::string>{"EXTRAS.ZEP", "MATH.EXE"}));
        EXPECT_EQ(read_host_file(at("vol1/APPS/MATH/MATH.EXE")), "old exe");
    }
}

// Links out of the drive and links to nothing are named, in both passes;
// a link inside the diskette is followed and copied like a file.
TEST_F(update_procedure, SkippedLinksAreNamed) {
    write_host_file(at("vol1/APPS/MATH/EXTRAS.ZEP"), "");
    write_host_file(at("secret.txt"), "outside every drive");
    // The diskette is filled before the update starts, so both passes meet the same links and two
    // errors are expected.
    write_host_file(at("floppy/GOOD.TXT"), "good");
    std::filesystem::create_symlink(at("floppy/GOOD.TXT"), at("floppy/IN.TXT"));
    std::filesystem::create_symlink(at("secret.txt"), at("floppy/OUT.TXT"));
    // The target would lie inside the drive but is never created, so this link is skipped for
    // leading nowhere.
    std::filesystem::create_symlink(at("floppy/MISSING.TXT"), at("floppy/GONE.TXT"));
    recording_dialog dialog;
    update_outcome outcome;
    update(dialog, outcome);
    ASSERT_EQ(dialog.errors.size(), 2u);
    for (const auto& [error, names] : dialog.errors) {
        EXPECT_EQ(error, update_error::links_skipped);
        // One message carries all the skipped names of a pass, sorted: GONE.TXT comes first
        // although OUT.TXT was created earlier.
        EXPECT_EQ(names, "GONE.TXT, OUT.TXT");
    }
    EXPECT_EQ(files_in(at("vol1/APPS/MATH")),
              (std::vector<std::string>{"EXTRAS.ZEP", "GOOD.TXT", "IN.TXT"}));
    EXPECT_EQ(read_host_file(at("vol1/APPS/MATH/IN.TXT")), "good");
}

// Each diskette's files come from that diskette: one put in the drive in
// place of another (the folder itself replaced) is listed and read anew.
TEST_F(update_procedure, EachDisketteIsReadFromTheOneInTheDrive) {
    write_host_file(at("vol1/APPS/MATH/EXTRAS.ZEP"), "");
    recording_dialog dialog;
    dialog.on_first_new_diskette = [&] {
        write_host_file(at("floppy/ONE.DAT"), "first diskette");
        write_host_file(at("floppy/BOTH.DAT"), "first diskette");
    };
    dialog.next_new_diskettes.push_back([&] {
        // The folder is moved aside, not emptied. A folder handle kept open from the first
        // diskette would still reach ONE.DAT and miss TWO.DAT.
        std::filesystem::rename(at("floppy"), at("floppy-1"));
        write_host_file(at("floppy/TWO.DAT"), "second diskette");
        write_host_file(at("floppy/BOTH.DAT"), "second diskette");
    });
    update_outcome outcome;
    update(dialog, outcome);
    EXPECT_TRUE(dialog.errors.empty());
    EXPECT_EQ(files_in(at("vol1/APPS/MATH")),
              (std::vector<std::string>{"BOTH.DAT", "EXTRAS.ZEP", "ONE.DAT", "TWO.DAT"}));
    EXPECT_EQ(read_host_file(at("vol1/APPS/MATH/ONE.DAT")), "first diskette");
    EXPECT_EQ(read_host_file(at("vol1/APPS/MATH/TWO.DAT")), "second diskette");
    // Both diskettes carry this name, and the later one wins.
    EXPECT_EQ(read_host_file(at("vol1/APPS/MATH/BOTH.DAT")), "second diskette");
}

TEST(dos_name, ServerNameRule) {
    // A name has one to eight characters, then optionally one dot and one to three more.
    // ABCDEFGH.IJK just fits, ABCDEFGHI.TXT is one too long in front and A.TEXT one too long
    // behind. Lower case is accepted, and so are bytes above 127, as the last row shows.
    const std::pair<const char*, bool> cases[] = {
        {"MATH.EXE", true},    {"readme.txt", true},    {"A", true},
        {"$SETUP$.{1}", true}, {"ABCDEFGH.IJK", true},  {"ABCDEFGHI.TXT", false},
        {"A.TEXT", false},     {"A.B.C", false},        {".PROFILE", false},
        {"NAME.", false},      {"WITH SPACE", false},   {"A+B.TXT", false},
        {"", false},           {"\x82T\x82.TXT", true},
    };
    for (const auto& [name, fits] : cases) EXPECT_EQ(is_dos_file_name(name), fits) << name;
}

TEST(volume_table, DriveToVolume) {
    volume_table table;
    table.entries[0].volume_name = "SYS:";
    table.entries[1].volume_name = "VOL1:";
    table.entries[2].volume_name = "VOL2:";
    table.count = 3;
    // Several letters can share an entry: P and X give the first, W the second, V and R the third.
    // Case is ignored, and a letter without an entry or an empty drive gives an empty prefix.
    const std::pair<const char*, const char*> cases[] = {
        {"W:", "VOL1:"}, {"w:", "VOL1:"}, {"P:", "SYS:"}, {"X:", "SYS:"},
        {"V:", "VOL2:"}, {"R:", "VOL2:"}, {"Z:", ""},     {"", ""},
    };
    for (const auto& [drive, volume] : cases)
        EXPECT_EQ(volume_prefix(table, drive), volume) << drive;
    // The second entry still holds VOL1: but now lies beyond count, so W: must no longer find it.
    table.count = 1;
    EXPECT_EQ(volume_prefix(table, "W:"), "");
}

}  // namespace
