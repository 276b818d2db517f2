// The real zepapup killed (SIGKILL) at random moments of an update: the
// removal pass, the copies, the commit. After each kill a fresh start
// settles the update before its menu; the program folder is then exactly
// the old release or exactly the new one (names, contents, DOS dates,
// attributes, extras file), nothing of the update's own is left, and
// "ZEPAPPL" is free. ZEP_CRASH_KILLS sets the number of kills (20 by
// default). A network runs one copy at a time and each start shows its
// progress boxes for seconds, so the kills are shared among worker
// processes, each with a network of its own.
//
// Off a terminal the program reads its keys from a pipe and shows nothing:
// the driver tells where it stands from the program folder (the extras file
// opened, the files held, the first new file) and types keys ahead, which
// the prompts take in turn; a screen that drops keys typed before it gets
// its key again until the program folder shows it was taken.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <random>
#include <thread>

#include "host/dos/dos_file.h"
#include "host/shell/shell.h"
#include "kit/folder_snapshot.h"
#include "kit/temp_network.h"
#include "sys/semaphore_guard.h"

namespace {

namespace fs = std::filesystem;
using steady = std::chrono::steady_clock;

constexpr int default_kills = 20;
constexpr int most_workers = 20;
constexpr unsigned first_seed = 4242;  // worker i draws its moments from first_seed + i
// Between the workers' starts, so that their first updates do not all
// meet on the disk.
constexpr auto worker_stagger = std::chrono::milliseconds(150);
constexpr int files_of_each_kind = 150;  // kept, taken away, added: 450 names
constexpr std::string_view f10 = "\x1b[21~";
constexpr std::string_view esc = "\x1b";
constexpr const char* work_folder = "ZEPUPD.$$$";
constexpr auto stuck = std::chrono::seconds(60);
// Keys sent again until the program takes one: the start's progress boxes
// stand for 50 ticks each, and the program list drops keys typed before it.
constexpr auto key_repeat = std::chrono::milliseconds(200);
// The same at a prompt of the update, which answers at once.
constexpr auto prompt_repeat = std::chrono::milliseconds(20);

// Where an update stood when it was killed.
enum phase { before_begin, removal, between_passes, copies, commit, after_end, phases };
constexpr std::array<const char*, phases> phase_names = {
    "before the removal", "removal pass", "between the passes", "copies", "commit", "after it"};

// What a worker did, sent whole to the test over a pipe.
struct tally {
    int kills = 0;
    int olds = 0;
    int news = 0;
    int finished = 0;  // recoveries that finished a commit
    int undone = 0;    // recoveries that undid an update
    std::array<int, phases> at{};
    long long update_us = 0;  // the whole update, the fastest seen
};

std::string name_of(const char* stem, int i) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%03d.DAT", stem, i);
    return name;
}

// The program with its keyboard on a pipe, killed if it still runs at the end.
class piped_program {
  public:
    explicit piped_program(const std::string& config) {
        int in[2];
        if (pipe2(in, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            signal(SIGPIPE, SIG_DFL);
            setenv("ZEPNET", config.c_str(), 1);
            execl(ZEP_BIN_ZEPAPUP, ZEP_BIN_ZEPAPUP, "SYS:\\CAT", "SYS:\\CAT", "SYS:\\CAT", nullptr);
            _exit(127);
        }
        close(in[0]);
        input_ = in[1];
    }
    ~piped_program() {
        if (running()) kill_now();
        if (input_ >= 0) close(input_);
    }
    piped_program(const piped_program&) = delete;
    piped_program& operator=(const piped_program&) = delete;

    // Keys typed to a program that has ended are lost, as at a terminal.
    void type(std::string_view keys) const {
        static_cast<void>(write(input_, keys.data(), keys.size()));
    }
    bool running() {
        if (pid_ <= 0 || status_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
        status_ = status;
        return false;
    }
    void kill_now() {
        kill(pid_, SIGKILL);
        int status = 0;
        if (waitpid(pid_, &status, 0) == pid_) status_ = status;
    }
    // The exit code, or -1 while it runs.
    int exit_code() {
        if (running() || !status_) return -1;
        return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_);
    }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    std::optional<int> status_;
};

// One worker's network: the program MATH1 on W:, its old release installed
// afresh before each update, the current release's diskette in drive A: and
// the new release's beside it, swapped in between the passes.
class release_network {
  public:
    explicit release_network(const std::string& supervisor)
        : net("[bindery]\nsupervisor = \"" + supervisor + "\"\n") {
        write_host_file(net.at("sys/CAT/ZEPITEMS.ITM"), "");
        write_host_file(net.at("sys/CAT/ALLITEMS.ZEP"),
                        "MATH1\r\n  Math Skills^grade 3^W:\\APPS\\MATH\r\n");
        fs::create_directories(net.at("sys/SYSTEM/SEMAPHOR"));
        fs::remove_all(net.at("floppy"));
        for (int i = 0; i < files_of_each_kind; ++i) {
            write_host_file(net.at("floppy/" + name_of("F", i)), "x");
            write_host_file(net.at("floppy/" + name_of("OLD", i)), "x");
            write_host_file(net.at("new-diskette/" + name_of("F", i)),
                            std::string(8192 + i, static_cast<char>('a' + i % 26)));
            write_host_file(net.at("new-diskette/" + name_of("NEW", i)),
                            std::string(4096 + 7 * i, 'n'));
        }
        write_host_file(net.at("floppy/COMMON.DLL"), "x");
        write_host_file(net.at("new-diskette/COMMON.DLL"), "new common");
        write_host_file(net.at("new-diskette/NOTES.TXT"), "new notes");
        stamp(net.at("floppy"), 1577934246);
        stamp(net.at("new-diskette"), 1609556682);
    }

    // The old release: two files of each kind, a shared file that another
    // program uses as well, and the administrator's hidden notes.
    void install_old_release() {
        if (new_in_drive_) swap_diskettes();
        fs::remove_all(folder);
        for (int i = 0; i < files_of_each_kind; ++i) {
            write_host_file(folder + "/" + name_of("F", i), std::string(6000 + i, 'o'));
            write_host_file(folder + "/" + name_of("OLD", i), "old part " + std::to_string(i));
        }
        write_host_file(folder + "/COMMON.DLL", "old common");
        write_host_file(folder + "/NOTES.TXT", "the administrator's notes");
        write_host_file(folder + "/EXTRAS.ZEP", "COMMON.DLL\r\n2\r\n");
        stamp(folder, 1546398246);
        if (host::set_file_attributes("W:\\APPS\\MATH\\NOTES.TXT", host::attr_hidden) !=
                host::dos_ok ||
            host::set_file_attributes("W:\\APPS\\MATH\\COMMON.DLL", host::attr_archive) !=
                host::dos_ok)
            failures += "attributes not set; ";
    }
    void swap_diskettes() {
        if (renameat2(AT_FDCWD, net.at("floppy").c_str(), AT_FDCWD, net.at("new-diskette").c_str(),
                      RENAME_EXCHANGE) != 0)
            failures += "diskettes not swapped; ";
        new_in_drive_ = !new_in_drive_;
    }
    folder_snapshot state() const { return snapshot_folder(folder, "W:\\APPS\\MATH"); }
    std::string work(const char* relative = "") const {
        return folder + "/" + work_folder + (*relative ? "/" : "") + relative;
    }
    // The files the removal pass has listed in the journal so far.
    int held_count() const {
        const std::string listed = journal();
        const auto lines = std::count(listed.begin(), listed.end(), '\n');
        return lines > 0 ? static_cast<int>(lines) - 1 : 0;
    }
    bool has_new_files() const {
        std::error_code ec;
        return !fs::is_empty(work("NEW"), ec) && !ec;
    }
    std::string journal() const { return read_host_file(work("JOURNAL")); }
    bool committing() const { return journal().starts_with("commit\r\n"); }

    temp_network net;
    const std::string folder = net.at("vol1/APPS/MATH");
    std::string failures;

  private:
    static void stamp(const std::string& dir, std::time_t when) {
        const struct timespec times[2] = {{when, 0}, {when, 0}};
        for (const auto& entry : fs::directory_iterator(dir))
            if (utimensat(AT_FDCWD, entry.path().c_str(), times, 0) != 0) std::abort();
    }
    bool new_in_drive_ = false;
};

// Held by the removal pass: every file of the current diskette but the
// shared one, which the extras file keeps.
constexpr int held_by_removal = 2 * files_of_each_kind;

// Drives one whole update from the start of the program to its exit, or
// kills it `kill_after` after the update began (the extras file read).
class update_driver {
  public:
    update_driver(release_network& network, std::optional<steady::duration> kill_after)
        : network_(network), kill_after_(kill_after) {}

    // False when the program was killed, or failed (`failure` says how).
    bool run(steady::duration& took, std::string& failure) {
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch < 0 || inotify_add_watch(watch, network_.folder.c_str(), IN_OPEN) < 0) {
            failure = "no inotify";
            return false;
        }
        piped_program program(network_.net.config_path);
        const steady::time_point give_up = steady::now() + stuck;
        while (!extras_opened(watch)) {
            if (!program.running() || steady::now() > give_up) {
                close(watch);
                failure = "the update never began";
                return false;
            }
            program.type(f10);
        }
        close(watch);
        const steady::time_point begun = steady::now();
        kill_at_ = kill_after_ ? begun + *kill_after_ : steady::time_point::max();
        // The drive, "insert current", its first diskette, no more diskettes.
        program.type(std::string(f10) + std::string(f10) + std::string(f10) + "n");
        if (!wait_for(
                program, [&] { return network_.held_count() == held_by_removal; }, failure))
            return false;
        network_.swap_diskettes();
        // "Insert new" and its first diskette. The adding pass's screen drops
        // keys typed before it, so F10 goes again until the copies begin; one
        // that comes after them only sounds a tone at the next prompt.
        steady::time_point typed{};
        if (!wait_for(
                program,
                [&] {
                    if (network_.has_new_files()) return true;
                    if (steady::now() - typed >= prompt_repeat) {
                        program.type(f10);
                        typed = steady::now();
                    }
                    return false;
                },
                failure))
            return false;
        // No more diskettes; then the commit.
        program.type("n");
        if (!wait_for(
                program, [&] { return !fs::exists(network_.work()); }, failure))
            return false;
        took = steady::now() - begun;
        // A moment this update outlasted falls after its end: killed there.
        if (kill_after_)
            return wait_for(
                program, [] { return false; }, failure);
        // Back at the program list, then the menu: Esc leaves each.
        while (program.running() && steady::now() < give_up) {
            program.type(esc);
            std::this_thread::sleep_for(key_repeat);
        }
        if (program.exit_code() != 0) failure = "exit " + std::to_string(program.exit_code());
        return failure.empty();
    }

  private:
    // Waits a little for the program to open the extras file.
    static bool extras_opened(int watch) {
        const steady::time_point until = steady::now() + key_repeat;
        alignas(inotify_event) char events[4096];
        while (steady::now() < until) {
            const ssize_t got = read(watch, events, sizeof events);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->len > 0 && std::string_view(event->name) == "EXTRAS.ZEP") return true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Waits until `done`, killing the program at the chosen moment.
    template <typename Done>
    bool wait_for(piped_program& program, Done done, std::string& failure) {
        const steady::time_point give_up = steady::now() + stuck;
        for (;;) {
            if (steady::now() >= kill_at_) {
                program.kill_now();
                return false;
            }
            if (done()) return true;
            if (!program.running()) {
                failure = "the program ended during the update, exit " +
                          std::to_string(program.exit_code());
                return false;
            }
            if (steady::now() > give_up) {
                failure = "stuck during the update (" + std::to_string(network_.held_count()) +
                          " files listed" + (network_.has_new_files() ? ", new files" : "") + ")";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }

    release_network& network_;
    std::optional<steady::duration> kill_after_;
    steady::time_point kill_at_ = steady::time_point::max();
};

phase phase_at_kill(const release_network& network) {
    if (!fs::exists(network.work()))
        return fs::exists(network.folder + "/" + name_of("OLD", 0)) ? before_begin : after_end;
    if (network.committing()) return commit;
    if (network.has_new_files()) return copies;
    return network.held_count() < held_by_removal ? removal : between_passes;
}

// A fresh start after a kill: it settles the update before its menu, and
// Esc leaves the notice and the menu.
std::string fresh_start(release_network& network) {
    piped_program program(network.net.config_path);
    const steady::time_point give_up = steady::now() + stuck;
    while (program.running() && steady::now() < give_up) {
        program.type(esc);
        std::this_thread::sleep_for(key_repeat);
    }
    const int code = program.exit_code();
    return code == 0 ? "" : "the fresh start ended with " + std::to_string(code);
}

bool single_copy_free() {
    sys::open_semaphore_guard probe;
    int value = -1;
    int open_count = -1;
    return probe.open("ZEPAPPL", 1) == host::shell_ok &&
           probe.examine(value, open_count) == host::shell_ok && value == 1 && open_count == 1;
}

// The extras file is written at the commit: the new release's is dated from
// the update, at the earliest.
bool is_release(folder_snapshot seen, const folder_snapshot& release, std::time_t written_after) {
    const auto extras = seen.find("EXTRAS.ZEP");
    const auto expected = release.find("EXTRAS.ZEP");
    if (written_after > 0 && extras != seen.end() && expected != release.end() &&
        extras->second.mtime >= written_after)
        extras->second.mtime = expected->second.mtime;
    return seen == release;
}

// One worker: the whole update measured once, then `kills` updates killed
// at moments drawn uniformly in its duration, each followed by a fresh start.
// An update that ends before its kill is timed too, and the fastest whole
// update sets the moments: the first one, while every worker starts at
// once, is slower than the rest.
void work(int kills, unsigned seed, tally& done, std::string& failures) {
    const auto me = host::current_user();
    if (!me) {
        failures = "no current user";
        return;
    }
    release_network network(me->name);
    network.install_old_release();
    std::this_thread::sleep_for(worker_stagger * (seed - first_seed));
    const folder_snapshot old_release = network.state();
    steady::duration whole{};
    std::string failure;
    if (!update_driver(network, std::nullopt).run(whole, failure)) {
        failures = "the whole update: " + failure;
        return;
    }
    const folder_snapshot new_release = network.state();
    done.update_us = std::chrono::duration_cast<std::chrono::microseconds>(whole).count();
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> moment(0, done.update_us);
    const auto timed = [&](steady::duration took) {
        const long long us = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
        if (us <= 0 || us >= done.update_us) return;
        done.update_us = us;
        moment = std::uniform_int_distribution<long long>(0, us);
    };
    for (int kill_number = 0; kill_number < kills && failures.empty(); ++kill_number) {
        const std::string which = "kill " + std::to_string(kill_number) + ": ";
        network.install_old_release();
        const std::time_t started = std::time(nullptr);
        steady::duration took{};
        if (update_driver(network, std::chrono::microseconds(moment(random))).run(took, failure)) {
            failures += which + "not killed; ";
            continue;
        }
        if (!failure.empty()) {
            failures += which + failure + "; ";
            continue;
        }
        ++done.kills;
        timed(took);
        const phase at = phase_at_kill(network);
        ++done.at[at];
        const bool journal = fs::exists(network.work());
        const bool committing = network.committing();
        if (const std::string start = fresh_start(network); !start.empty()) {
            failures += which + start + "; ";
            continue;
        }
        const folder_snapshot now = network.state();
        const bool is_old = is_release(now, old_release, 0);
        const bool is_new = is_release(now, new_release, started);
        if (is_old) ++done.olds;
        if (is_new) ++done.news;
        if (journal) ++(committing ? done.finished : done.undone);
        if (!is_old && !is_new) {
            failures +=
                which + "killed in the " + std::string(phase_names[at]) +
                ", neither release; against the old: " + snapshot_difference(now, old_release) +
                "; against the new: " + snapshot_difference(now, new_release) + "; ";
        } else if (journal && committing != is_new) {
            failures += which + "the journal said " + (committing ? "commit" : "undo") +
                        ", the start gave the other release; ";
        }
        if (!single_copy_free()) failures += which + "\"ZEPAPPL\" is held; ";
    }
    failures += network.failures;
}

// Runs `work` in a process of its own (the host layer holds one network's
// configuration) and reads back what it did.
pid_t start_worker(int kills, unsigned seed, int& result) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        signal(SIGPIPE, SIG_IGN);  // a key typed after the program ended
        tally done;
        std::string failures;
        work(kills, seed, done, failures);
        [[maybe_unused]] ssize_t put = write(out[1], &done, sizeof done);
        put = write(out[1], failures.data(), failures.size());
        _exit(0);
    }
    close(out[1]);
    result = out[0];
    return pid;
}

TEST(update_kill_process, KilledUpdateIsOldOrNewReleaseAfterAFreshStart) {
    int kills = default_kills;
    if (const char* count = std::getenv("ZEP_CRASH_KILLS")) kills = std::atoi(count);
    ASSERT_GT(kills, 0);
    const int workers = std::min(kills, most_workers);
    const steady::time_point start = steady::now();
    std::vector<std::pair<pid_t, int>> running;
    for (int i = 0; i < workers; ++i) {
        int result = -1;
        const pid_t pid = start_worker(kills / workers + (i < kills % workers ? 1 : 0),
                                       first_seed + static_cast<unsigned>(i), result);
        ASSERT_GT(pid, 0);
        running.emplace_back(pid, result);
    }
    tally all;
    long long fastest_update = std::numeric_limits<long long>::max();
    long long slowest_update = 0;
    for (const auto& [pid, result] : running) {
        std::string bytes;
        char buf[4096];
        for (ssize_t n; (n = read(result, buf, sizeof buf)) > 0;)
            bytes.append(buf, static_cast<std::size_t>(n));
        close(result);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && bytes.size() >= sizeof(tally)) << "a worker died";
        tally done;
        std::memcpy(&done, bytes.data(), sizeof done);
        EXPECT_EQ(bytes.substr(sizeof done), "");
        all.kills += done.kills;
        all.olds += done.olds;
        all.news += done.news;
        all.finished += done.finished;
        all.undone += done.undone;
        for (int p = 0; p < phases; ++p) all.at[p] += done.at[p];
        fastest_update = std::min(fastest_update, done.update_us);
        slowest_update = std::max(slowest_update, done.update_us);
    }
    EXPECT_EQ(all.kills, kills);
    EXPECT_EQ(all.olds + all.news, all.kills);
    const double seconds = std::chrono::duration<double>(steady::now() - start).count();
    std::cout << all.kills << " kills in " << seconds << " s (" << workers
              << " workers; a whole update " << fastest_update / 1000 << " to "
              << slowest_update / 1000 << " ms): " << all.olds << " old releases, " << all.news
              << " new ones; " << all.undone << " updates undone, " << all.finished
              << " finished at the fresh start\n  killed:";
    for (int p = 0; p < phases; ++p) std::cout << ' ' << phase_names[p] << ' ' << all.at[p] << ';';
    std::cout << '\n';
    RecordProperty("old", all.olds);
    RecordProperty("new", all.news);
}

}  // namespace
