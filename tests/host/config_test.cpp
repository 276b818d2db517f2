/*
 * Checks how the network configuration is read from TOML text: the settings it yields, and the
 * one-line error it gives for a fault. A test hands its text to the fixture's load, which writes
 * it to a temporary file, points ZEPNET at that file and runs the file loader, then parses the
 * same text from memory and compares the two outcomes. The settings are then read back through
 * host::config(), which the next load changes, so a check has to follow the load it belongs to.
 * The tests for a missing file and for odd kinds of file set ZEPNET themselves and call the loader
 * directly.
 */
#include "host/config/config.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "kit/temp_network.h"

namespace {

struct config_fixture : ::testing::Test {
    temp_network net;
    // Has to stay below net: members are initialised in the order they are declared, and this one
    // calls net.at().
    std::string path = net.at("test.toml");

    // Loads `text` as the configuration; returns the error line ("" when none).
    std::string load(const std::string& text) {
        write_host_file(path, text);
        // The 1 lets setenv replace the value an earlier load left behind.
        setenv("ZEPNET", path.c_str(), 1);
        std::string error;
        const bool ok = host::load_network_config(error);
        // Success and an empty message must go together, so the tests can judge the outcome by the
        // returned string alone.
        EXPECT_EQ(ok, error.empty()) << error;
        // The same text in memory reads as the file does.
        host::network_config parsed;
        std::string parse_error;
        // The file's path is passed as the source name, so that both messages begin alike and can
        // be compared whole.
        EXPECT_EQ(host::parse_network_config(path, text, parsed, parse_error), ok) << text;
        EXPECT_EQ(parse_error, error) << text;
        return error;
    }
};

TEST_F(config_fixture, ReadsEverySetting) {
    ASSERT_EQ(load("[[volume]]\nname = \"sys\"\npath = \"/srv/sys\"\n"
                   "[[volume]]\nname = \"VOL1\"\npath = \"/srv/vol1\"\n"
                   "[drives]\nf = 'SYS:\\'\nA = \"/media/floppy\"\n"
                   "[workstation]\nconnection = 255\nadapter = \"mono\"\nbell = false\n"
                   "[bindery]\nsupervisor = \"boss\"\n"
                   "[[group]]\nname = \"admin\"\nmembers = [\"alice\", \"Bob\"]\n"
                   "[shell]\nsemaphores = 'SYS:\\SEM'\n"),
              "");
    const host::network_config& cfg = host::config();
    EXPECT_EQ(cfg.source, path);
    ASSERT_EQ(cfg.volumes.size(), 2u);
    EXPECT_EQ(cfg.volumes[0].name, "SYS");
    EXPECT_EQ(cfg.volumes[1].path, "/srv/vol1");
    EXPECT_EQ(cfg.drives.at('F'), "SYS:\\");
    EXPECT_EQ(cfg.drives.at('A'), "/media/floppy");
    // 255 is the highest number taken; the fault table below refuses 0 and 256.
    EXPECT_EQ(cfg.connection, 255);
    EXPECT_TRUE(cfg.mono);
    EXPECT_FALSE(cfg.bell);
    EXPECT_EQ(cfg.supervisor, "BOSS");
    ASSERT_EQ(cfg.groups.size(), 1u);
    EXPECT_EQ(cfg.groups[0].name, "ADMIN");
    EXPECT_EQ(cfg.groups[0].members, (std::vector<std::string>{"ALICE", "BOB"}));
    EXPECT_EQ(cfg.semaphore_dir, "SYS:\\SEM");
}

TEST_F(config_fixture, MissingFileIsEmpty) {
    // A ZEPNET that names no existing file is not a fault: the load succeeds and leaves nothing
    // configured. After another test in the same process, the checks also show that its settings
    // are gone.
    setenv("ZEPNET", net.at("none.toml").c_str(), 1);
    std::string error;
    ASSERT_TRUE(host::load_network_config(error));
    EXPECT_TRUE(host::config().volumes.empty());
    EXPECT_TRUE(host::config().drives.empty());
    EXPECT_FALSE(host::config().connection.has_value());
}

TEST_F(config_fixture, FaultsAreOneLineWithFileAndLine) {
    struct fault_case {
        const char* text;
        int line;
        // An empty string is found in every message, so such a case checks only the file, the line
        // number and the single line.
        const char* fault;  // part of the message
    };
    const std::string vol = "[[volume]]\nname = \"SYS\"\npath = \"/srv\"\n";  // lines 1-3
    const fault_case cases[] = {
        {"[drives\nF = 1\n", 1, ""},
        {"a = \"unterminated\n", 1, ""},
        {"\n\n[workstation]\nconnection = 0\n", 4, "connection"},
        {"[workstation]\nconnection = 256\n", 2, "connection"},
        {"[workstation]\nconnection = \"3\"\n", 2, "connection"},
        {"[workstation]\nadapter = \"vga\"\n", 2, "adapter"},
        {"[workstation]\nbell = 1\n", 2, "bell"},
        {"[drives]\nFF = \"/x\"\n", 2, "single letter"},
        {"[drives]\n1 = \"/x\"\n", 2, "single letter"},
        {"[drives]\nF = 3\n", 2, "drive F"},
        {"[drives]\nF = 'NOVOL:\\'\n", 2, "unknown volume"},
        {"[drives]\nF = \"relative/dir\"\n", 2, "drive F"},
        {"[[volume]]\nname = \"SYS\"\n", 1, "volume path missing"},
        {"[[volume]]\nname = \"SYS\"\npath = \"\"\n", 3, "volume path missing"},
        {"[[volume]]\npath = \"/x\"\n", 1, "volume name missing"},
        {"[[volume]]\nname = \"S\"\npath = \"/x\"\n", 2, "volume name"},
        {"[[volume]]\nname = 5\npath = \"/x\"\n", 2, "volume name"},
        {"volume = 3\n", 1, "volume"},
        {"[[group]]\nname = \"G\"\nmembers = \"ALICE\"\n", 3, "members"},
        {"[bindery]\nsupervisor = 1\n", 2, "supervisor"},
        {"[shell]\nsemaphores = true\n", 2, "semaphores"},
        // Misspelt settings and tables are faults, not silently ignored.
        {"[workstation]\nconection = 3\n", 2, "unknown key 'conection' in [workstation]"},
        {"[workstation]\nconnection = 3\n\n[workstaton]\nconnection = 4\n", 4,
         "unknown table [workstaton]"},
        {"[[volumes]]\nname = \"SYS\"\npath = \"/srv\"\n", 1, "unknown table [[volumes]]"},
        {"\nconnection = 3\n", 2, "unknown key 'connection'"},
        {"[[volume]]\nname = \"SYS\"\npath = \"/srv\"\nlabel = \"x\"\n", 4,
         "unknown key 'label' in [[volume]]"},
        {"[[group]]\nname = \"G\"\nmember = [\"A\"]\n", 3, "unknown key 'member' in [[group]]"},
        {"[bindery]\nsupervisr = \"X\"\n", 2, "unknown key 'supervisr' in [bindery]"},
        {"[shell]\nsemaphore = \"/x\"\n", 2, "unknown key 'semaphore' in [shell]"},
        // One drive in both cases: neither silently wins.
        {"[drives]\nf = \"/a\"\nG = \"/g\"\nF = \"/b\"\n", 4, "drive F given twice"},
        {"[drives]\nF = \"/b\"\nf = \"/a\"\n", 3, "drive F given twice"},
        // Text that is not UTF-8 never reaches the TOML parser.
        {"a = 1\n\xc9\x59\x3a\n", 2, "not valid UTF-8"},
        {"# \xac lone continuation\n", 1, "not valid UTF-8"},
        // Well-formed, but where the TOML parser tests for whitespace it must
        // never meet a character such as U+026C (here before "Y:").
        {"\xc9\xac\x59\x3a", 1, "non-ASCII character outside a string or comment"},
        {"[drives]\nF = [\xc3\xa9]\n", 2, "non-ASCII character outside"},
        {"[\xc3\xa9]\n", 1, "non-ASCII character outside"},
        {"[bindery]\nsupervisor = \"\"\"A \\\n  \xc3\xa9\"\"\"\n", 3, "non-ASCII"},
        {"[bindery]\nsupervisor = \"\"\"A\\\xc3\xa9\"\"\"\n", 2, "non-ASCII"},
    };
    for (const auto& c : cases) {
        const std::string error = load(c.text);
        EXPECT_EQ(error.rfind(path + ":" + std::to_string(c.line) + ": ", 0), 0u)
            << c.text << " gave: " << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.text << " gave: " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    // Non-ASCII text is taken in comments and strings of every kind.
    EXPECT_EQ(load("# \xe2\x94\x80 box, \xc9\xac\n" + vol +
                   "[bindery] # \xc3\xa9\nsupervisor = \"\"\"\xc9\xac\\\\\xc3\xa9 \\\n \"\"\"\n"
                   "[[group]]\nname = 'G\xc3\xa9'\nmembers = [\"\xc9\xac\", '''\xc3\xa9''']\n"),
              "");
    // The doubled backslash in the TOML text becomes one. The backslash at the line's end drops
    // the line break and the blank after it, but not the blank before it, so one trailing blank
    // stays.
    EXPECT_EQ(host::config().supervisor, "\xc9\xac\\\xc3\xa9 ");
    EXPECT_EQ(host::config().groups.at(0).members.size(), 2u);
    const std::string dup = load(vol + "[[volume]]\nname = \"sys\"\npath = \"/other\"\n");
    EXPECT_EQ(dup, path + ":5: duplicate volume name 'SYS'");
}

// Only a regular file is a configuration: a directory, a device or a FIFO
// named by ZEPNET is a one-line fault, and the FIFO must not block the open.
TEST_F(config_fixture, ConfigurationMustBeARegularFile) {
    const std::string fifo = net.at("fifo.toml");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct odd_case {
        std::string path;
        const char* fault;
    };
    const odd_case cases[] = {
        {net.root, "is a directory"},
        {"/dev/null", "is a device"},
        {fifo, "is a FIFO"},
    };
    for (const odd_case& c : cases) {
        setenv("ZEPNET", c.path.c_str(), 1);
        // Should the open wait for a writer, the watchdog gives it one after
        // a while, so the test fails instead of hanging.
        std::mutex lock;
        std::condition_variable done_signal;
        bool done = false;
        std::atomic<bool> unblocked{false};
        // Opening a FIFO to read normally waits for a writer. If the load is not done within three
        // seconds, this thread opens the write end to release it and records that in unblocked.
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> guard(lock);
            // The predicate is tested before the first wait too, so a load that ended before this
            // thread got here is not missed.
            if (done_signal.wait_for(guard, std::chrono::seconds(3), [&] { return done; })) return;
            // With O_NONBLOCK the open fails at once when nobody is reading, so the watchdog
            // cannot get stuck itself.
            const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) close(writer);
            unblocked = true;
        });
        std::string error;
        const bool ok = host::load_network_config(error);
        {
            // Setting done under the lock keeps it from changing between the watchdog's test and
            // its sleep, where the notification would be lost.
            std::lock_guard<std::mutex> guard(lock);
            done = true;
        }
        done_signal.notify_one();
        // The thread uses this round's locals by reference, so it must end before they go out of
        // scope, and before unblocked is judged.
        watchdog.join();
        EXPECT_FALSE(unblocked) << c.path << ": the open waited";
        EXPECT_FALSE(ok) << c.path;
        EXPECT_EQ(error.rfind(c.path + ":0: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }
}

// A server folder is mapped once, through its volume: a drive folder that is
// a volume's folder, or one inside it, by any path, would name its files and
// semaphores differently from the volume path.
TEST_F(config_fixture, DriveFolderInsideAVolumeIsRefused) {
    std::filesystem::create_directories(net.at("sys/APPS/MATH"));
    std::filesystem::create_directory_symlink(net.at("sys/APPS"), net.at("apps-link"));
    struct drive_case {
        std::string folder;
        bool refused;
    };
    // The refused folders reach SYS directly, with a trailing slash, through "..", or through a
    // link whose own path lies outside the volume. The last one only shares its first letters with
    // "sys", so comparing the paths as plain text would wrongly refuse it.
    const drive_case cases[] = {
        {net.at("sys"), true},
        {net.at("sys/"), true},
        {net.at("sys/APPS/MATH"), true},
        {net.at("vol1/../sys/APPS"), true},
        {net.at("apps-link/MATH"), true},
        {net.at("floppy"), false},
        {net.at("sys-not-there"), false},
    };
    const std::string volumes = "[[volume]]\nname = \"SYS\"\npath = \"" + net.at("sys") +
                                "\"\n[[volume]]\nname = \"VOL1\"\npath = \"" + net.at("vol1") +
                                "\"\n";  // lines 1-6
    for (const drive_case& c : cases) {
        const std::string error =
            load(volumes + "[drives]\nF = 'SYS:\\'\nA = \"" + c.folder + "\"\n");
        if (c.refused) {
            EXPECT_EQ(error, path + ":9: drive A is a folder of volume SYS: map it as 'SYS:\\dir'")
                << c.folder;
        } else {
            EXPECT_EQ(error, "") << c.folder;
        }
    }
}

}  // namespace
