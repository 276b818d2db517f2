// zepalopt as processes: Ctrl-Break and its title, roster saves killed at
// random moments, and two teachers writing requests at once through
// differently spelled paths of the same request file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "alopt/screens/texts.h"
#include "alopt/screens/zepalopt.h"
#include "kit/temp_network.h"
#include "run_fixture.h"
#include "sys/autolog_files.h"
#include "ui/screen.h"

#ifndef ZEP_BIN_ZEPALOPT
// A build that does not give the program's path still compiles, and the tests that start it are
// skipped.
#define ZEP_BIN_ZEPALOPT ""
#endif

namespace {

// The program with its standard input a pipe nobody writes to, so it waits
// for a key; its standard error is captured into a file.
struct waiting_program {
    // Stays -1 when the pipe could not be made, which is why the tests check it before sending a
    // signal: kill() with -1 would reach every process it may signal.
    pid_t pid = -1;
    int keys_fd = -1;
    std::string err_path;

    // Starts the program in a child and returns at once. The parent keeps the pipe's writing end
    // open, for otherwise the program would read an end of file instead of waiting for a key.
    waiting_program(const temp_network& net, const std::vector<std::string>& environment) {
        err_path = net.at("stderr.txt");
        int keys[2];
        if (pipe(keys) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(keys[0], 0);
            const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, 2);
            // Standard output shares the open file of standard error, so the two append to one
            // text and do not overwrite each other.
            dup2(err, 1);
            // While the child held a writing end of its own, closing the parent's would not bring
            // it an end of file.
            close(keys[1]);
            // _exit() keeps the child from running the test program's exit handlers and flushing
            // its buffers a second time. 126 means the folder failed, 127 below that the program
            // could not be started.
            if (chdir(net.at("sys").c_str()) != 0) _exit(126);
            setenv("ZEPNET", net.config_path.c_str(), 1);
            // putenv() keeps the pointer and makes no copy, so the strings must last until the
            // program is started; `environment` does.
            for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
            execl(ZEP_BIN_ZEPALOPT, "zepalopt", "SYS:\\LOGIN\\AUTOLOG", nullptr);
            _exit(127);
        }
        close(keys[0]);
        keys_fd = keys[1];
    }
    ~waiting_program() {
        if (keys_fd >= 0) close(keys_fd);
    }
    // Folds both ways of ending into one number, as shells do: an exit gives its own code, a death
    // by signal 128 plus the signal, so SIGTERM (15) gives 143. It also reaps the child, so it is
    // called once.
    int wait_exit() {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

class zepalopt_process : public ::testing::Test {
  protected:
    void SetUp() override {
        // The skip returns from SetUp() at once and the test body does not run.
        if (std::string(ZEP_BIN_ZEPALOPT).empty()) GTEST_SKIP() << "zepalopt is not built";
        write_host_file(net.at("sys/CLASSES/G3/ART/ART.ITM"), "01Art^");
        write_host_file(net.at("sys/CLASSES/G3/ART/ART.USE"), roster_record_line("A", "S1", "001"));
    }
    temp_network net;
};

TEST_F(zepalopt_process, CtrlBreakEndsItWithItsTitle) {
    waiting_program program(net, {"D=G3", "C=ART", "ID=T"});
    ASSERT_GT(program.pid, 0);
    // Gives the program time to start and reach its wait for a key, so the signal finds it there
    // and not halfway through its start.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(program.pid, SIGINT);
    EXPECT_EQ(program.wait_exit(), 3);
    EXPECT_NE(read_host_file(program.err_path)
                  .find(std::string("Break in ") + alopt::text::application_title),
              std::string::npos)
        << read_host_file(program.err_path);
}

TEST_F(zepalopt_process, SigtermEndsItThroughTheExitSteps) {
    waiting_program program(net, {"D=G3", "C=ART", "ID=T"});
    ASSERT_GT(program.pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(program.pid, SIGTERM);
    EXPECT_EQ(program.wait_exit(), 128 + SIGTERM);
    // Ending by the signal must leave the roster as SetUp() wrote it.
    EXPECT_EQ(read_host_file(net.at("sys/CLASSES/G3/ART/ART.USE")),
              roster_record_line("A", "S1", "001"));
}

// A writer of the roster killed at random moments leaves the old or the new
// contents whole, never a mixture or a short file.
TEST(roster_save_killed, LeavesTheOldOrTheNewRosterWhole) {
    temp_network net;
    std::string old_roster, new_roster;
    // The two rosters differ in every record, by name and by station, but have the same length. A
    // mixture could not be told by its size, so the whole contents are compared.
    for (int i = 0; i < 5000; ++i) {
        old_roster +=
            roster_record_line("OLD " + std::to_string(i), "L" + std::to_string(i), "   ");
        new_roster +=
            roster_record_line("NEW " + std::to_string(i), "L" + std::to_string(i), "001");
    }
    const std::string path = net.at("sys/CLASSES/G3/ART/ART.USE");
    write_host_file(path, old_roster);
    // A fixed seed gives the same delays on each run; where in a save they strike still depends on
    // the machine.
    std::mt19937 random(20261223);
    std::uniform_int_distribution<int> delay_us(0, 6000);
    int killed_mid_way = 0;
    for (int trial = 0; trial < 200; ++trial) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child saves without end, the new roster first and then the old in turn. It
            // leaves the loop only when a save fails, so an exit instead of a death by signal
            // below means a failed save.
            for (int round = 0;; ++round) {
                const std::string& contents = round % 2 ? old_roster : new_roster;
                if (sys::save_roster_file("SYS:\\CLASSES\\G3\\ART\\ART.USE", contents) !=
                    sys::autolog_ok) {
                    _exit(1);
                }
            }
        }
        // Up to 6 milliseconds, so that the kill can land before, during or between saves.
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own";
        killed_mid_way += 1;
        const std::string now = read_host_file(path);
        ASSERT_TRUE(now == old_roster || now == new_roster)
            << "trial " << trial << ": " << now.size() << " bytes, neither roster";
    }
    EXPECT_EQ(killed_mid_way, 200);
    // The temporary files of the killed writers were left beside the roster
    // for ever; once they are a minute old the next save removes them.
    const std::string folder = net.at("sys/CLASSES/G3/ART");
    const std::vector<std::string> left = files_in(folder);
    // The first entry leaves the access time alone, the second sets the modification time back an
    // hour, well past the minute after which a leftover may be removed. This spares the test the
    // wait.
    const struct timespec hour_ago[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
    for (const std::string& name : left) {
        ASSERT_EQ(utimensat(AT_FDCWD, (folder + "/" + name).c_str(), hour_ago, 0), 0);
    }
    ASSERT_EQ(sys::save_roster_file("SYS:\\CLASSES\\G3\\ART\\ART.USE", old_roster),
              sys::autolog_ok);
    // The list taken before the save also held the roster itself, hence the minus one in the
    // message.
    EXPECT_EQ(files_in(folder), std::vector<std::string>{"ART.USE"})
        << left.size() - 1 << " temporary files were left";
}

// Two teachers log in two classes at the same moment, one naming the request
// folder "F:\LOGIN\AUTOLOG", the other "sys:\login\autolog". Each either
// writes its class whole or is told the file is busy; no class is lost.
class two_teachers : public alopt_test::zepalopt_run {};

TEST_F(two_teachers, OneRequestFileHoldsBothClassesOrOneWasTold) {
    // The stations of the two classes do not overlap: ART uses slots 0 and 1, MUSIC 9 and 10.
    // Neither login has a reason to overwrite the other, so a class that is gone was lost by the
    // saving.
    write_roster(roster_record_line("A", "ART1", "001") + roster_record_line("B", "ART2", "002"));
    write_host_file(net.at("sys/CLASSES/G3/MUSIC/MUSIC.ITM"), "01Music^");
    write_host_file(
        net.at("sys/CLASSES/G3/MUSIC/MUSIC.USE"),
        roster_record_line("C", "MUS1", "010") + roster_record_line("D", "MUS2", "011"));
    int told_busy = 0;
    for (int round = 0; round < 40; ++round) {
        // Emptied each round, so that requests of the round before are not taken for this one's.
        write_request_file("");
        std::vector<pid_t> children;
        for (const char* teacher : {"ART", "MUSIC"}) {
            // Each child has its own copy of the fixture, with its test machine, keys and boxes.
            // Only the files on the temporary network are shared, as between two real
            // workstations.
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                keys({ui::key::down, ui::key::down, ui::key::enter, ui::key::esc, ui::key::esc});
                const std::string c = std::string("C=") + teacher;
                // The two spellings of the same folder.
                const bool art = c == "C=ART";
                std::vector<std::string> arguments = {
                    "zepalopt", art ? "F:\\LOGIN\\AUTOLOG" : "sys:\\login\\autolog"};
                std::vector<char*> argv = {arguments[0].data(), arguments[1].data(), nullptr};
                std::vector<std::string> environment = {"D=G3", c, "ID=T"};
                std::vector<char*> envp = {environment[0].data(), environment[1].data(),
                                           environment[2].data(), nullptr};
                static_cast<void>(alopt::zepalopt_main(2, argv.data(), envp.data()));
                // The box list dies with the child, so the exit code carries the one fact the
                // parent needs. _exit() also keeps the child from tearing down the fixture and its
                // network, which the parent still uses.
                _exit(saw_box("in use by another teacher") ? 1 : 0);
            }
            children.push_back(child);
        }
        std::vector<bool> busy;
        // Waiting in the order of starting puts ART at busy[0] and MUSIC at busy[1].
        for (const pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            busy.push_back(WEXITSTATUS(status) == 1);
        }
        const std::string file = request_file();
        // Both students must be there: a class written by half counts as not written, and fails
        // the check below unless its teacher was told.
        const bool art_written =
            file.find("ART1") != std::string::npos && file.find("ART2") != std::string::npos;
        const bool music_written =
            file.find("MUS1") != std::string::npos && file.find("MUS2") != std::string::npos;
        EXPECT_EQ(art_written, !busy[0]) << "round " << round;
        EXPECT_EQ(music_written, !busy[1]) << "round " << round;
        // The file can be busy only because the other teacher holds it, so at least one of the two
        // must get through.
        EXPECT_FALSE(busy[0] && busy[1]) << "round " << round;
        told_busy += busy[0] || busy[1];
    }
    // How often the two collide depends on timing, so the count is only put into the test report
    // and not checked.
    RecordProperty("rounds_told_busy", told_busy);
}

}  // namespace
