// The test bed's own program inside each workstation guest: mounts the
// server's volumes with text options (mount(2), as mount.nfs and mount.cifs
// do) and drives the network shell's semaphores for the cases that need
// finer control than the programs give, and the programs' own procedures
// where a program would need a terminal. Semaphores and files use the
// configuration that $ZEPNET names.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "alopt/assign/requests.h"
#include "apup/data/catalogue.h"
#include "apup/update/update_program.h"
#include "apup/update/volume_table.h"
#include "host/config/config.h"
#include "host/dos/dos_file.h"
#include "host/shell/shell.h"
#include "sys/access_check.h"
#include "sys/autolog_files.h"
#include "sys/replace_text.h"
#include "sys/semaphore_guard.h"

namespace {

using clock_type = std::chrono::steady_clock;

long long milliseconds(clock_type::duration d) {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

int usage() {
    std::fputs(
        "usage: zepbed mount TYPE SOURCE TARGET OPTIONS\n"
        "       zepbed count NAME COUNTER-FILE ROUNDS\n"
        "       zepbed recount NAME COUNTER-FILE ROUNDS SECONDS\n"
        "       zepbed hold NAME INITIAL UNITS READY-FILE\n"
        "       zepbed examine NAME INITIAL\n"
        "       zepbed take NAME INITIAL TIMEOUT-SECONDS\n"
        "       zepbed seclog COUNT LOGIN-NAME\n"
        "       zepbed write DOS-PATH\n"
        "       zepbed request TEACHER FIRST LAST ROUNDS\n"
        "       zepbed classlogin TEACHER CLASS FIRST COUNT STOP-FILE\n"
        "       zepbed readreq TEACHER CLASS STATION PAUSE-MS STOP-FILE\n"
        "       zepbed loginnow TEACHER CLASS MINUTES STATION...\n"
        "       zepbed slots FIRST LAST\n"
        "       zepbed update ID DESCRIPTION NEW-DISKETTE CATALOGUE-DIR REWRITES\n"
        "       zepbed readcat CATALOGUE ENTRIES STOP-FILE\n"
        "       zepbed pty SECONDS TEXT[|TEXT...] PROGRAM [ARGUMENT...]\n",
        stderr);
    return 2;
}

bool load_config() {
    std::string error;
    if (host::load_network_config(error)) return true;
    std::fprintf(stderr, "zepbed: %s\n", error.c_str());
    return false;
}

int open_semaphore(const char* name, int initial, std::uint32_t& handle) {
    if (!load_config()) return 3;
    if (host::semaphore_open(name, initial, handle) != host::shell_ok) {
        std::fprintf(stderr, "zepbed: cannot open semaphore %s\n", name);
        return 4;
    }
    return 0;
}

int do_mount(const char* type, const char* source, const char* target, const char* options) {
    if (mount(source, target, type, 0, options) == 0) return 0;
    std::fprintf(stderr, "zepbed: mount %s on %s: %s\n", source, target, std::strerror(errno));
    return 1;
}

// The counter is decimal text in a shared file, opened, read and rewritten
// under the semaphore each round, as the programs open their data files: a
// network client revalidates its cache of a file when it opens it, not when
// a lock is taken on another file. A lost update shows as a final count
// below the rounds run.
int count(const char* name, const char* counter, int rounds) {
    std::uint32_t h = 0;
    if (const int rc = open_semaphore(name, 1, h)) return rc;
    const auto start = clock_type::now();
    for (int round = 0; round < rounds; ++round) {
        if (host::semaphore_wait(h, 0xFFFF) != host::shell_ok) return 6;
        const int fd = open(counter, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return 5;
        char text[32] = {};
        const ssize_t n = pread(fd, text, sizeof text - 1, 0);
        const long value = n > 0 ? std::strtol(text, nullptr, 10) : 0;
        const std::string next = std::to_string(value + 1) + "\n";
        const bool written =
            pwrite(fd, next.data(), next.size(), 0) == static_cast<ssize_t>(next.size());
        if (close(fd) != 0 || !written) return 7;
        if (host::semaphore_signal(h) != host::shell_ok) return 8;
    }
    std::printf("rounds %d in %lld ms\n", rounds, milliseconds(clock_type::now() - start));
    return host::semaphore_close(h) == host::shell_ok ? 0 : 9;
}

// One round of `count` once the unit is held: true when the new value was
// written (the server has it, whatever the close then says).
bool add_one(const char* counter) {
    const int fd = open(counter, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    char text[32] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    const std::string next = std::to_string(n > 0 ? std::strtol(text, nullptr, 10) + 1 : 1) + "\n";
    const bool written =
        n > 0 && pwrite(fd, next.data(), next.size(), 0) == static_cast<ssize_t>(next.size());
    static_cast<void>(close(fd));
    return written;
}

// The rounds of `count` through a restart of the file server: a round whose
// semaphore call or file access fails is tried again, all within SECONDS.
// Prints the rounds done, the failed tries and the units lost (given back
// refused: the server forgot them while they were held).
int recount(const char* name, const char* counter, int rounds, int seconds) {
    if (!load_config()) return 3;
    const auto deadline = clock_type::now() + std::chrono::seconds(seconds);
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); };
    std::uint32_t h = 0;
    while (host::semaphore_open(name, 1, h) != host::shell_ok) {
        if (clock_type::now() >= deadline) return 4;
        pause();
    }
    int done = 0, failed = 0, lost = 0;
    while (done < rounds && clock_type::now() < deadline) {
        const host::shell_code rc = host::semaphore_wait(h, 18);
        if (rc == host::shell_timeout) continue;
        if (rc != host::shell_ok) {
            ++failed;
            pause();
            continue;
        }
        const bool written = add_one(counter);
        if (host::semaphore_signal(h) != host::shell_ok) ++lost;
        if (written) {
            ++done;
        } else {
            ++failed;
            pause();
        }
    }
    std::printf("rounds %d failed %d lost %d\n", done, failed, lost);
    static_cast<void>(host::semaphore_close(h));
    return done == rounds ? 0 : 1;
}

// Takes UNITS units, creates READY-FILE and sleeps until killed.
int hold(const char* name, int initial, int units, const char* ready) {
    std::uint32_t h = 0;
    if (const int rc = open_semaphore(name, initial, h)) return rc;
    for (int i = 0; i < units; ++i)
        if (host::semaphore_wait(h, 0) != host::shell_ok) return 6;
    const int fd = open(ready, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return 5;
    close(fd);
    for (;;) pause();
}

int examine(const char* name, int initial) {
    std::uint32_t h = 0;
    if (const int rc = open_semaphore(name, initial, h)) return rc;
    int value = -1, opens = -1;
    if (host::semaphore_examine(h, value, opens) != host::shell_ok) return 6;
    std::printf("value %d opens %d\n", value, opens);
    return host::semaphore_close(h) == host::shell_ok ? 0 : 9;
}

// Waits for a unit up to TIMEOUT-SECONDS; prints the milliseconds it took.
int take(const char* name, int initial, int seconds) {
    std::uint32_t h = 0;
    if (const int rc = open_semaphore(name, initial, h)) return rc;
    const auto start = clock_type::now();
    const auto deadline = start + std::chrono::seconds(seconds);
    while (host::semaphore_wait(h, 18) != host::shell_ok) {
        if (clock_type::now() >= deadline) {
            std::puts("timeout");
            return 1;
        }
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start).count();
    std::printf("taken after %lld ms\n", static_cast<long long>(ms));
    return host::semaphore_close(h) == host::shell_ok ? 0 : 9;
}

// COUNT refusals of LOGIN-NAME appended to the security log, as the update
// utility logs a user it refuses.
int seclog(int count, const char* login) {
    if (!load_config()) return 3;
    for (int i = 0; i < count; ++i) sys::log_refusal("Network Test Bed", login);
    return 0;
}

// Opens a file for writing as the programs do; prints "opened" or the DOS
// error code.
int write_open(const char* dos_path) {
    if (!load_config()) return 3;
    int handle = -1;
    const host::dos_error err = host::open_file(dos_path, host::open_access::write, handle);
    if (err != host::dos_ok) {
        std::printf("error %d\n", static_cast<int>(err));
        return 0;
    }
    std::puts("opened");
    return host::close_file(handle) == host::dos_ok ? 0 : 9;
}

constexpr char request_folder[] = "SYS:\\LOGIN\\AUTOLOG";
constexpr int bed_station_count = sys::default_station_count;
constexpr auto busy_limit = std::chrono::seconds(60);

// Opens the request file as zepalopt does, trying again while another
// teacher holds its semaphore: a teacher told it is busy tries again.
sys::autolog_result open_requests(sys::request_file& file, long& busy) {
    const auto deadline = clock_type::now() + busy_limit;
    for (;;) {
        const sys::autolog_result rc = file.open(sys::request_file_path(request_folder));
        if (rc != sys::autolog_busy || clock_type::now() >= deadline) return rc;
        ++busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string field(std::span<const char> slots, std::size_t at, std::size_t width) {
    std::string text(slots.data() + at, width);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

std::string slot_class(std::span<const char> slots, int station) {
    return field(slots, sys::request_slot_offset(station) + sys::request_class_offset, 8);
}

// A teacher's read-modify-write of the request file, ROUNDS times: stations
// FIRST..LAST get requests of class "R<round>". Before each write the
// teacher's own slots must still hold the previous round: another
// teacher's write of a stale copy would have put them back. Prints the
// rounds, how often the file was busy and how many rounds found their
// slots put back.
int request_rounds(const char* teacher, int first, int last, int rounds) {
    if (!load_config()) return 3;
    long busy = 0;
    int stale = 0;
    std::vector<char> slots(sys::request_file_size(bed_station_count));
    for (int round = 0; round < rounds; ++round) {
        sys::request_file file;
        if (open_requests(file, busy) != sys::autolog_ok) return 4;
        std::fill(slots.begin(), slots.end(), '\0');
        if (file.read_slots(slots) != sys::autolog_ok) return 5;
        const std::string previous = "R" + std::to_string(round - 1);
        for (int station = first; round > 0 && station <= last; ++station)
            if (slot_class(slots, station) != previous) {
                ++stale;
                break;
            }
        std::array<char, sys::request_slot_size> request{};
        if (sys::fill_request_template(request, teacher, "R" + std::to_string(round), 25, 12,
                                       600) != sys::autolog_ok)
            return 2;
        for (int station = first; station <= last; ++station)
            std::copy(
                request.begin(), request.end(),
                slots.begin() + static_cast<std::ptrdiff_t>(sys::request_slot_offset(station)));
        if (file.write_slots(slots) != sys::autolog_ok) return 7;
        if (file.close() != sys::autolog_ok) return 9;
    }
    std::printf("rounds %d busy %ld stale %d\n", rounds, busy, stale);
    return stale == 0 ? 0 : 1;
}

// A roster record of student "S<station>" at that station.
alopt::raw_record student(int station) {
    alopt::raw_record record;
    record.fill(' ');
    const std::string name = "STUDENT, S" + std::to_string(station);
    const std::string login = "S" + std::to_string(station);
    std::copy(name.begin(), name.end(), record.begin() + sys::roster_name_offset);
    std::copy(login.begin(), login.end(), record.begin() + sys::roster_login_offset);
    sys::set_roster_station(record, station);
    record[sys::roster_line_end_offset] = '\r';
    record[sys::roster_line_end_offset + 1] = '\n';
    return record;
}

// Class logins of CLASS, students at stations FIRST..FIRST+COUNT-1, each the
// login's whole update of the request file under its semaphore, one after
// another until STOP-FILE exists (at most five minutes). Prints the logins,
// how often the file was busy and a login's mean and longest time.
int class_login(const char* teacher, const char* class_name, int first, int count,
                const char* stop) {
    if (!load_config()) return 3;
    std::vector<alopt::raw_record> records;
    for (int station = first; station < first + count; ++station)
        records.push_back(student(station));
    std::array<char, sys::request_slot_size> request{};
    if (sys::fill_request_template(request, teacher, class_name, 25, 12, 600) != sys::autolog_ok)
        return 2;
    long busy = 0;
    int rounds = 0;
    clock_type::duration total{}, longest{};
    std::vector<char> slots(sys::request_file_size(bed_station_count));
    const auto deadline = clock_type::now() + std::chrono::minutes(5);
    for (; access(stop, F_OK) != 0 && clock_type::now() < deadline; ++rounds) {
        const auto start = clock_type::now();
        sys::request_file file;
        if (open_requests(file, busy) != sys::autolog_ok) return 4;
        std::fill(slots.begin(), slots.end(), '\0');
        if (file.read_slots(slots) != sys::autolog_ok) return 5;
        std::vector<std::size_t> skipped;
        alopt::fill_requests(records, bed_station_count, request, slots, skipped);
        if (!skipped.empty()) return 6;
        if (file.write_slots(slots) != sys::autolog_ok) return 7;
        if (file.close() != sys::autolog_ok) return 9;
        const auto took = clock_type::now() - start;
        total += took;
        longest = std::max(longest, took);
    }
    std::printf("rounds %d busy %ld mean %lld ms max %lld ms\n", rounds, busy,
                rounds ? milliseconds(total) / rounds : 0, milliseconds(longest));
    return 0;
}

// A workstation's reading of its own request, as the software that logs its
// student in reads the file: without the semaphore, every PAUSE-MS
// milliseconds until STOP-FILE exists (at most five minutes). Every read of station STATION's
// slot must be empty (no request yet) or the class login's request for
// student "S<station>" of TEACHER's CLASS, whole. Prints the reads of each
// kind; a torn or wrong one fails.
int read_request_until(const char* teacher, const char* class_name, int station, int pause_ms,
                       const char* stop) {
    if (!load_config()) return 3;
    std::array<char, sys::request_slot_size> request{};
    if (sys::fill_request_template(request, teacher, class_name, 25, 12, 600) != sys::autolog_ok)
        return 2;
    const std::vector<alopt::raw_record> records{student(station)};
    std::vector<char> expected(sys::request_file_size(bed_station_count));
    std::vector<std::size_t> skipped;
    alopt::fill_requests(records, bed_station_count, request, expected, skipped);
    const std::size_t at = sys::request_slot_offset(station);
    const std::span<const char> want(expected.data() + at, sys::request_slot_size);
    const std::string path = sys::request_file_path(request_folder);
    long reads = 0, empty = 0, requested = 0, wrong = 0;
    const auto deadline = clock_type::now() + std::chrono::minutes(5);
    while (access(stop, F_OK) != 0 && clock_type::now() < deadline) {
        std::array<char, sys::request_slot_size> slot{};
        std::size_t got = 0;
        int handle = -1;
        ++reads;
        if (host::open_file(path, host::open_access::read, handle) == host::dos_ok) {
            std::uint32_t position = 0;
            if (host::seek_file(handle, static_cast<std::uint32_t>(at), host::seek_origin::start,
                                position) == host::dos_ok)
                static_cast<void>(
                    host::read_file(handle, std::as_writable_bytes(std::span(slot)), got));
            static_cast<void>(host::close_file(handle));
        }
        if (got == 0 || std::all_of(slot.begin(), slot.end(), [](char c) { return c == 0; }))
            ++empty;
        else if (got == slot.size() && std::equal(slot.begin(), slot.end(), want.begin()))
            ++requested;
        else if (++wrong <= 3)
            std::printf("read %ld: %zu bytes '%.*s'\n", reads, got, static_cast<int>(got),
                        slot.data());
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    }
    std::printf("reads %ld empty %ld requested %ld wrong %ld\n", reads, empty, requested, wrong);
    return wrong == 0 ? 0 : 1;
}

// One class login of CLASS made now, as zepalopt's login screen makes it:
// today's date, the end MINUTES from now, student "S<station>" at each
// STATION (1..N the first session's slots, N+1..2N the second's).
int login_now(const char* teacher, const char* class_name, int minutes,
              std::span<char* const> stations) {
    if (!load_config()) return 3;
    std::vector<alopt::raw_record> records;
    for (const char* station : stations) records.push_back(student(std::atoi(station)));
    const host::dos_date_time now = host::local_date_time();
    std::array<char, sys::request_slot_size> request{};
    if (sys::fill_request_template(request, teacher, class_name, now.day, now.month,
                                   alopt::login_end_minutes(now.hour, now.minute, minutes)) !=
        sys::autolog_ok)
        return 2;
    long busy = 0;
    sys::request_file file;
    if (open_requests(file, busy) != sys::autolog_ok) return 4;
    std::vector<char> slots(sys::request_file_size(bed_station_count));
    if (file.read_slots(slots) != sys::autolog_ok) return 5;
    std::vector<std::size_t> skipped;
    alopt::fill_requests(records, bed_station_count, request, slots, skipped);
    if (!skipped.empty()) return 6;
    if (file.write_slots(slots) != sys::autolog_ok) return 7;
    return file.close() == sys::autolog_ok ? 0 : 9;
}

// The requests of stations FIRST..LAST as zepalopt reads the file: one line
// each, "station teacher class login".
int show_slots(int first, int last) {
    if (!load_config()) return 3;
    long busy = 0;
    sys::request_file file;
    if (open_requests(file, busy) != sys::autolog_ok) return 4;
    std::vector<char> slots(sys::request_file_size(bed_station_count));
    if (file.read_slots(slots) != sys::autolog_ok) return 5;
    for (int station = first; station <= last; ++station) {
        const std::size_t at = sys::request_slot_offset(station);
        std::printf("%d %s %s %s\n", station,
                    field(slots, at + sys::request_teacher_offset, 10).c_str(),
                    field(slots, at + sys::request_class_offset, 8).c_str(),
                    field(slots, at + sys::request_login_offset, 10).c_str());
    }
    return file.close() == sys::autolog_ok ? 0 : 9;
}

// The update utility's dialog without a screen: every prompt answered "go
// on", one diskette per pass in drive A:, whose folder holds the current
// release's files; before the adding pass the new release's folder is put
// in its place, as the administrator changes diskettes. Errors are printed.
class scripted_dialog final : public apup::update_dialog {
  public:
    scripted_dialog(std::string floppy, std::string new_diskette)
        : floppy_(std::move(floppy)), new_diskette_(std::move(new_diskette)) {}
    int errors = 0;

    void show_pass(apup::update_pass, std::string_view) override {}
    apup::prompt_answer ask_to_continue(apup::update_prompt prompt, char, int) override {
        if (prompt == apup::update_prompt::insert_new) {
            std::error_code ec;
            std::filesystem::remove_all(floppy_, ec);
            std::filesystem::rename(new_diskette_, floppy_, ec);
            if (ec) {
                std::printf("diskette not changed: %s\n", ec.message().c_str());
                return apup::prompt_answer::exit;
            }
        }
        return apup::prompt_answer::proceed;
    }
    bool enter_drive_path(std::string& path) override {
        path = "A:";
        return true;
    }
    bool more_diskettes() override { return false; }
    void show_error(apup::update_error error, std::string_view name) override {
        ++errors;
        std::printf("error %d %.*s\n", static_cast<int>(error), static_cast<int>(name.size()),
                    name.data());
    }
    void show_file(std::string_view) override {}
    void close_file_box() override {}
    void pause() override {}

  private:
    std::string floppy_;
    std::string new_diskette_;
};

// The catalogue of the bed: ENTRIES programs "P<n>", every description
// tagged with `version`.
apup::catalogue bed_catalogue(int entries, int version) {
    apup::catalogue out;
    for (int i = 0; i < entries; ++i)
        out.push_back({"P" + std::to_string(i), "  Program " + std::to_string(i) + "^v" +
                                                    std::to_string(version) + "^X:\\APPS\\P" +
                                                    std::to_string(i)});
    return out;
}

// A whole update of program ID (DESCRIPTION) from drive A:, then REWRITES
// replacements of the catalogue in CATALOGUE-DIR, alternating versions 1
// and 2 of the bed's catalogue of as many entries as it holds.
int update(const char* id, const char* description, const char* new_diskette,
           const char* catalogue_dir, int rewrites) {
    if (!load_config()) return 3;
    std::string floppy;
    if (host::resolve_path("A:\\", floppy) != host::dos_ok) return 4;
    const apup::volume_table volumes = apup::read_volume_table();
    const std::vector<std::string> filter;
    const apup::update_request request{id, description, volumes, filter, ""};
    scripted_dialog dialog(floppy, new_diskette);
    apup::update_outcome outcome;
    const auto start = clock_type::now();
    apup::update_program(request, dialog, outcome);
    const auto updated = clock_type::now();
    apup::catalogue entries;
    const std::string path = sys::directory_file(catalogue_dir, "ALLITEMS.ZEP");
    if (apup::read_catalogue(path, apup::catalogue_capacity, entries) != sys::data_ok) return 5;
    const int count = static_cast<int>(entries.size());
    for (int i = 0; i < rewrites; ++i)
        if (apup::write_catalogue(catalogue_dir, bed_catalogue(count, 1 + (i + 1) % 2)) !=
            sys::data_ok)
            return 7;
    const auto ms = [](auto d) {
        return static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    };
    std::printf("update %lld ms, errors %d, %d catalogue rewrites %lld ms\n", ms(updated - start),
                dialog.errors, rewrites, ms(clock_type::now() - updated));
    return dialog.errors == 0 ? 0 : 1;
}

// Reads CATALOGUE until STOP-FILE exists (at most five minutes): every read
// must give ENTRIES entries of one version of the bed's catalogue. Prints
// the reads and the wrong ones.
int read_catalogue_until(const char* path, int entries, const char* stop) {
    if (!load_config()) return 3;
    const apup::catalogue versions[] = {bed_catalogue(entries, 1), bed_catalogue(entries, 2)};
    const auto same = [](const apup::catalogue& a, const apup::catalogue& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
            return x.id == y.id && x.description == y.description;
        });
    };
    int reads = 0, wrong = 0, seen[2] = {};
    const auto deadline = clock_type::now() + std::chrono::minutes(5);
    while (access(stop, F_OK) != 0 && clock_type::now() < deadline) {
        apup::catalogue got;
        const sys::data_result rc = apup::read_catalogue(path, apup::catalogue_capacity, got);
        ++reads;
        if (rc == sys::data_ok && same(got, versions[0]))
            ++seen[0];
        else if (rc == sys::data_ok && same(got, versions[1]))
            ++seen[1];
        else if (++wrong <= 3)
            std::printf("read %d: result %d, %zu entries\n", reads, rc.number(), got.size());
    }
    std::printf("reads %d, version 1 %d, version 2 %d, wrong %d\n", reads, seen[0], seen[1], wrong);
    return wrong == 0 ? 0 : 1;
}

// Runs PROGRAM on a terminal of its own (a pseudo-terminal of 80 x 25) until
// one of the TEXTs ("|" between them) is on its screen, then types Esc and
// waits for its end, all within SECONDS. Prints the text seen and the exit
// code; a program still running at the time limit is killed. With
// ZEP_BED_HOLD naming a file, the text seen is told by a line appended to
// that name followed by ".seen", and Esc waits until the file exists: the
// programs of a classroom stay on their screens until every one has shown.
void tell_seen(const char* hold) {
    const std::string seen_file = std::string(hold) + ".seen";
    const int fd = open(seen_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    static_cast<void>(write(fd, "seen\n", 5));
    close(fd);
}

int on_terminal(int seconds, std::string_view texts, char** program) {
    std::vector<std::string> wanted;
    for (std::size_t from = 0; from <= texts.size();) {
        const std::size_t bar = std::min(texts.find('|', from), texts.size());
        wanted.emplace_back(texts.substr(from, bar - from));
        from = bar + 1;
    }
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 3;
    const std::string slave = ptsname(master);
    const pid_t child = fork();
    if (child < 0) return 4;
    if (child == 0) {
        setsid();
        const int fd = open(slave.c_str(), O_RDWR);
        if (fd < 0) _exit(126);
        ioctl(fd, TIOCSCTTY, 0);
        const winsize size{25, 80, 0, 0};
        ioctl(fd, TIOCSWINSZ, &size);
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        execvp(program[0], program);
        _exit(127);
    }
    const auto deadline = clock_type::now() + std::chrono::seconds(seconds);
    const char* hold = std::getenv("ZEP_BED_HOLD");
    std::string screen, seen;
    int status = 0;
    bool ended = false, typed = false;
    while (!ended && clock_type::now() < deadline) {
        pollfd out{master, POLLIN, 0};
        if (poll(&out, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) screen.append(buffer, static_cast<std::size_t>(n));
        }
        for (const std::string& text : wanted)
            if (seen.empty() && screen.find(text) != std::string::npos) {
                seen = text;
                if (hold) tell_seen(hold);
            }
        if (!seen.empty() && !typed && (!hold || access(hold, F_OK) == 0)) {
            // A lone Esc is told from the start of a key sequence by a pause.
            const char esc = 0x1B;
            if (write(master, &esc, 1) != 1) return 5;
            typed = true;
        }
        ended = waitpid(child, &status, WNOHANG) == child;
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    close(master);
    std::printf("seen %s\n", seen.empty() ? "nothing" : seen.c_str());
    if (!ended) {
        std::puts("killed at the time limit");
        return 1;
    }
    std::printf("exit %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string_view verb = argv[1];
    if (verb == "mount" && argc == 6) return do_mount(argv[2], argv[3], argv[4], argv[5]);
    if (verb == "count" && argc == 5) return count(argv[2], argv[3], std::atoi(argv[4]));
    if (verb == "recount" && argc == 6)
        return recount(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    if (verb == "hold" && argc == 6)
        return hold(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
    if (verb == "examine" && argc == 4) return examine(argv[2], std::atoi(argv[3]));
    if (verb == "take" && argc == 5) return take(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (verb == "seclog" && argc == 4) return seclog(std::atoi(argv[2]), argv[3]);
    if (verb == "write" && argc == 3) return write_open(argv[2]);
    if (verb == "request" && argc == 6)
        return request_rounds(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    if (verb == "classlogin" && argc == 7)
        return class_login(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), argv[6]);
    if (verb == "readreq" && argc == 7)
        return read_request_until(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]),
                                  argv[6]);
    if (verb == "loginnow" && argc >= 6)
        return login_now(argv[2], argv[3], std::atoi(argv[4]), std::span(argv + 5, argv + argc));
    if (verb == "slots" && argc == 4) return show_slots(std::atoi(argv[2]), std::atoi(argv[3]));
    if (verb == "update" && argc == 7)
        return update(argv[2], argv[3], argv[4], argv[5], std::atoi(argv[6]));
    if (verb == "readcat" && argc == 5)
        return read_catalogue_until(argv[2], std::atoi(argv[3]), argv[4]);
    if (verb == "pty" && argc >= 5) return on_terminal(std::atoi(argv[2]), argv[3], argv + 4);
    return usage();
}
