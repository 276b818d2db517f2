#include "host/update/update_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "host/base/dos_text.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_internal.h"
#include "host/proc/signals.h"

namespace host {

namespace {

constexpr const char* held_folder = "HELD";
constexpr const char* new_folder = "NEW";
constexpr const char* journal_name = "JOURNAL";
constexpr const char* journal_draft = "JOURNAL.NEW";
constexpr std::string_view undo_state = "undo\r\n";
constexpr std::string_view commit_state = "commit\r\n";
// The lines of a commit's list: an old file to take away. A line of the
// other mark, an old file a new one replaces, is an earlier release's: it
// kept a second name of that file in the holding folder.
constexpr char remove_mark = '-';
constexpr char replaced_mark = '=';
constexpr std::string_view line_end = "\r\n";
constexpr std::size_t fallback_chunk = std::size_t{1} << 20;
// Large files are copied in steps of this size, the writeback of each step
// started at once, so the disk writes while the next step is copied.
constexpr std::uint64_t kernel_chunk = std::uint64_t{64} << 20;
// A held file at least this large gives up its cached pages at once: the new
// files are copied into memory freed just before, not into memory the
// system has to find.
constexpr off_t large_file = off_t{1} << 20;
constexpr std::uint8_t stored_attributes =
    attr_read_only | attr_hidden | attr_system | attr_archive | attr_shareable;

dos_error last_error() {
    return dos_error_from_errno(errno);
}

// The names of a folder, "." and ".." left out; empty when it is gone.
std::vector<std::string> names_of(int dir) {
    std::vector<std::string> names;
    const int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return names;
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(fdopendir(fd), closedir);
    if (!listing) {
        close(fd);
        return names;
    }
    while (const dirent* entry = readdir(listing.get())) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    return names;
}

// Runs `step` (0 or an errno) on each of `names`, a few at a time: each
// removal, and each rename over an old file, waits while the file system
// frees (and trims) that file's blocks, and a few at once let those waits
// overlap. After a failure no further name is begun; the first failure is
// the answer.
template <typename Step>
dos_error for_each_name(std::span<const std::string> names, const Step& step) {
    constexpr std::size_t files_per_helper = 256;
    constexpr std::size_t most_helpers = 3;
    std::atomic<std::size_t> next{0};
    std::atomic<int> failure{0};
    const auto run_some = [&] {
        for (std::size_t i = next++; i < names.size() && failure == 0; i = next++) {
            if (const int err = step(names[i]); err != 0) {
                int none = 0;
                failure.compare_exchange_strong(none, err);
            }
        }
    };
    std::vector<std::jthread> helpers;
    const std::size_t wanted = std::min(names.size() / files_per_helper, most_helpers);
    for (std::size_t i = 0; i < wanted; ++i) {
        try {
            helpers.emplace_back(run_some);
        } catch (const std::system_error&) {
            break;  // fewer helpers only take longer
        }
    }
    run_some();
    helpers.clear();
    return failure != 0 ? dos_error_from_errno(failure) : dos_ok;
}

// Removes the files `names` of `dir`, one gone already being no failure.
dos_error remove_files(int dir, std::span<const std::string> names) {
    return for_each_name(names, [dir](const std::string& name) {
        return unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT ? 0 : errno;
    });
}

int open_folder(int dir, const char* name) {
    return openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A folder that is gone already is no failure: the step was done before.
dos_error remove_folder(int dir, const char* name) {
    if (unlinkat(dir, name, AT_REMOVEDIR) == 0 || errno == ENOENT) return dos_ok;
    return last_error();
}

dos_error write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t put = write(fd, text.data(), text.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return put < 0 ? last_error() : dos_write_fault;
        text.remove_prefix(static_cast<std::size_t>(put));
    }
    return dos_ok;
}

// The source's DOS date and time (two-second steps) on the target, as DOS
// carries them from one file to the other.
// Within the DOS years that is the same instant less its odd second, found
// without the calendar lookup (and time-zone check) of a conversion back;
// only a date the DOS years clamp is converted back.
dos_error carry_time(const struct stat& source, int target) {
    constexpr int first_dos_year = 1980;
    constexpr int last_dos_year = 2107;
    std::tm local{};
    std::time_t when = static_cast<std::time_t>(-1);
    const int year = localtime_r(&source.st_mtime, &local) ? local.tm_year + 1900 : 0;
    if (year >= first_dos_year && year <= last_dos_year) {
        when = source.st_mtime - local.tm_sec % 2;
    } else {
        std::uint16_t date = 0;
        std::uint16_t time = 0;
        pack_dos_time(source.st_mtime, date, time);
        when = unpack_dos_time(date, time);
    }
    if (when == static_cast<std::time_t>(-1)) return dos_access_denied;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    return futimens(target, times) == 0 ? dos_ok : last_error();
}

}  // namespace

update_folder::update_folder(fault_seam seam) : seam_(seam) {}

dos_error update_folder::open(std::string_view dos_directory) {
    host_target target;
    if (dos_error err = resolve_dos_target(dos_directory, false, target); err != dos_ok) return err;
    if (int err = open_beneath(target.root, target.relative, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0,
                               folder_))
        return beneath_error(err);
    // The update's folders lie inside the program folder, on its volume.
    on_smb_ = xattr_place{folder_.get()}.smb_mount();
    return dos_ok;
}

void update_folder::read_names() {
    by_folded_.clear();
    in_folder_.clear();
    staged_.clear();
    for (std::string& name : names_of(folder_.get())) {
        if (name == update_work_folder) continue;
        by_folded_.try_emplace(dos_upper_case(name), name);
        in_folder_.insert(std::move(name));
    }
}

xattr_place update_folder::place(int dir, const char* name) const {
    return {dir, name, nullptr, on_smb_ ? smb_hint::yes : smb_hint::no};
}

std::string update_folder::final_name(std::string_view name) const {
    const std::string exact(name);
    if (in_folder_.count(exact) != 0 || staged_.count(exact) != 0) return exact;
    const auto found = by_folded_.find(dos_upper_case(name));
    return found != by_folded_.end() ? found->second : exact;
}

dos_error update_folder::flush(int fd) {
    if (seam_.fails(fault_step::flush)) return dos_write_fault;
    return fsync(fd) == 0 ? dos_ok : last_error();
}

namespace {

// Moves `name` to `to_dir` where no entry of that name may be. An NFS client
// takes no rename flags (EINVAL): there a hard link, which refuses an
// existing name as RENAME_NOREPLACE does, is made first and the old name
// removed after it. A move cut between the two leaves both names on one
// file, and the same move run again finishes it. A file system without hard
// links gets a look for the name before a plain rename; only the update that
// holds the program's lock moves these files.
dos_error move_without_replacing(int from_dir, const char* name, int to_dir) {
    if (renameat2(from_dir, name, to_dir, name, RENAME_NOREPLACE) == 0) return dos_ok;
    if (errno != EINVAL) return last_error();
    if (linkat(from_dir, name, to_dir, name, 0) != 0) {
        const int link_error = errno;
        struct stat from {};
        struct stat to {};
        const bool one_file = fstatat(from_dir, name, &from, AT_SYMLINK_NOFOLLOW) == 0 &&
                              fstatat(to_dir, name, &to, AT_SYMLINK_NOFOLLOW) == 0 &&
                              from.st_dev == to.st_dev && from.st_ino == to.st_ino;
        if (link_error == EPERM || link_error == EOPNOTSUPP || link_error == EMLINK) {
            if (fstatat(to_dir, name, &to, AT_SYMLINK_NOFOLLOW) == 0) {
                errno = EEXIST;
                return last_error();
            }
            return renameat(from_dir, name, to_dir, name) == 0 ? dos_ok : last_error();
        }
        if (!(link_error == EEXIST && one_file)) {
            errno = link_error;
            return last_error();
        }
    }
    return unlinkat(from_dir, name, 0) == 0 ? dos_ok : last_error();
}

}  // namespace

dos_error update_folder::move_back(int from_dir, const std::string& name, int to_dir) {
    if (seam_.fails(fault_step::rename)) return dos_general_failure;
    return move_without_replacing(from_dir, name.c_str(), to_dir);
}

std::size_t update_folder::steps_before_fault(std::size_t steps) {
    for (std::size_t i = 0; i < steps; ++i)
        if (seam_.fails(fault_step::rename)) return i;
    return steps;
}

dos_error update_folder::open_work(bool create) {
    const std::string work(update_work_folder);
    if (create) {
        if (mkdirat(folder_.get(), work.c_str(), 0777) != 0)
            return errno == EEXIST ? dos_file_exists : last_error();
        struct stat st {};
        const xattr_place entry = place(folder_.get(), work.c_str());
        if (entry.stat(st) == 0) {
            static_cast<void>(  // the folder only hides better with the bit
                store_place_attributes(entry, st, attr_hidden));
        }
    }
    work_.reset(open_folder(folder_.get(), work.c_str()));
    if (!work_) return last_error();
    if (create && mkdirat(work_.get(), new_folder, 0777) != 0) return last_error();
    held_.reset(open_folder(work_.get(), held_folder));
    new_.reset(open_folder(work_.get(), new_folder));
    return dos_ok;
}

// The journal replaced whole: a draft flushed, renamed over it, the rename flushed.
dos_error update_folder::write_journal(std::string_view state) {
    unique_fd draft(
        openat(work_.get(), journal_draft, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!draft) return last_error();
    if (dos_error err = write_all(draft.get(), state); err != dos_ok) return err;
    if (dos_error err = flush(draft.get()); err != dos_ok) return err;
    if (renameat(work_.get(), journal_draft, work_.get(), journal_name) != 0) return last_error();
    return flush(work_.get());
}

dos_error update_folder::begin() {
    committed_ = false;
    held_names_.clear();
    read_names();
    if (dos_error err = open_work(true); err != dos_ok) return err;
    if (dos_error err = write_journal(undo_state); err != dos_ok) return err;
    journal_.reset(openat(work_.get(), journal_name, O_WRONLY | O_APPEND | O_CLOEXEC));
    if (!journal_) return last_error();
    return flush(folder_.get());
}

dos_error update_folder::hold(std::string_view name) {
    const std::string final = final_name(name);
    if (in_folder_.count(final) == 0) return dos_file_not_found;
    const xattr_place entry = place(folder_.get(), final.c_str());
    struct stat st {};
    if (entry.stat(st) != 0) return last_error();
    if (S_ISDIR(st.st_mode) || place_read_only(entry, st)) return dos_access_denied;
    // The list only needs to be durable at the commit, which writes it again
    // and flushes it; an undo ignores it.
    if (dos_error err = write_all(journal_.get(), final + "\r\n"); err != dos_ok) return err;
    held_names_.push_back(final);
    if (st.st_size >= large_file) drop_cache(final);
    in_folder_.erase(final);
    if (staged_.count(final) == 0) {
        const auto found = by_folded_.find(dos_upper_case(final));
        if (found != by_folded_.end() && found->second == final) by_folded_.erase(found);
    }
    return dos_ok;
}

// Its data stays on the disk for readers and an undo; only the copy in
// memory goes.
void update_folder::drop_cache(const std::string& name) const {
    const unique_fd file(openat(folder_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file)
        static_cast<void>(  // the cache is only given back sooner
            posix_fadvise(file.get(), 0, 0, POSIX_FADV_DONTNEED));
}

// In the kernel where it can copy between the two files, else through a buffer.
dos_error update_folder::copy_bytes(int source, int target, std::uint64_t length) {
    bool in_kernel = true;
    std::unique_ptr<char[]> buffer;
    off_t written = 0;
    while (length > 0) {
        // A program asked to end stops a long copy, so that its undo runs
        // without first waiting for the rest of the file.
        if (termination_pending()) return dos_general_failure;
        if (seam_.fails(fault_step::read)) return dos_read_fault;
        if (seam_.fails(fault_step::write)) return dos_write_fault;
        ssize_t moved = -1;
        if (in_kernel) {
            moved = copy_file_range(source, nullptr, target, nullptr,
                                    std::min(length, kernel_chunk), 0);
            if (moved < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP ||
                              errno == EINVAL || errno == EPERM)) {
                in_kernel = false;
                continue;
            }
            if (moved < 0 && errno == EINTR) continue;
            if (moved < 0) return last_error();
        } else {
            if (!buffer) buffer.reset(new (std::nothrow) char[fallback_chunk]);
            if (!buffer) return dos_not_enough_memory;
            const std::size_t chunk =
                static_cast<std::size_t>(std::min<std::uint64_t>(length, fallback_chunk));
            moved = read(source, buffer.get(), chunk);
            if (moved < 0 && errno == EINTR) continue;
            if (moved < 0) return last_error();
            if (dos_error err = write_all(target, {buffer.get(), static_cast<std::size_t>(moved)});
                err != dos_ok)
                return err;
        }
        if (moved == 0) return dos_read_fault;  // the source ended early
        length -= static_cast<std::uint64_t>(moved);
        if (static_cast<std::uint64_t>(moved) == kernel_chunk)
            static_cast<void>(  // the commit's flush still makes it durable
                sync_file_range(target, written, moved, SYNC_FILE_RANGE_WRITE));
        written += moved;
    }
    return dos_ok;
}

dos_error update_folder::stage_copy(const find_area& source, bool& replaced) {
    replaced = false;
    const std::string final = final_name(source.name);
    std::uint8_t attributes = 0;
    if (in_folder_.count(final) != 0) {
        const xattr_place entry = place(folder_.get(), final.c_str());
        struct stat st {};
        if (entry.stat(st) != 0) return last_error();
        if (dos_error err = place_attributes(entry, st, attributes); err != dos_ok) return err;
        if (attributes & (attr_directory | attr_read_only)) return dos_access_denied;
        replaced = true;
    } else if (const auto found = staged_.find(final); found != staged_.end()) {
        attributes = found->second;
        replaced = true;
    }
    attributes = static_cast<std::uint8_t>((attributes & stored_attributes) | attr_shareable);

    // The file the diskette's listing found, not its name looked up again:
    // every file costs no more than cp's opens.
    unique_fd input;
    if (dos_error err = open_found(source, input); err != dos_ok) return err;
    struct stat source_st {};
    if (fstat(input.get(), &source_st) != 0) return last_error();
    if (!S_ISREG(source_st.st_mode)) return dos_access_denied;

    unique_fd output(openat(new_.get(), final.c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!output) return last_error();
    staged_[final] = attributes;
    by_folded_.try_emplace(dos_upper_case(final), final);
    if (dos_error err =
            copy_bytes(input.get(), output.get(), static_cast<std::uint64_t>(source_st.st_size));
        err != dos_ok)
        return err;
    if (dos_error err = carry_time(source_st, output.get()); err != dos_ok) return err;
    return store_new_file_attributes(place(output.get()), attributes);
}

dos_error update_folder::stage_text(std::string_view name, std::string_view text) {
    const std::string final = final_name(name);
    struct stat old {};
    std::uint8_t attributes = 0;
    const bool had_old = in_folder_.count(final) != 0;
    if (had_old) {
        const xattr_place entry = place(folder_.get(), final.c_str());
        if (entry.stat(old) != 0) return last_error();
        if (dos_error err = place_attributes(entry, old, attributes); err != dos_ok) return err;
        if (attributes & (attr_directory | attr_read_only)) return dos_access_denied;
    }
    unique_fd output(openat(new_.get(), final.c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!output) return last_error();
    staged_[final] = attributes;
    if (seam_.fails(fault_step::extras_write)) return dos_write_fault;
    if (dos_error err = write_all(output.get(), text); err != dos_ok) return err;
    if (!had_old) return dos_ok;
    if (fchmod(output.get(), old.st_mode & 07777) != 0) return last_error();
    // Another owner's group cannot always be given; the mode and attributes can.
    static_cast<void>(fchown(output.get(), static_cast<uid_t>(-1), old.st_gid));
    struct stat st {};
    if (fstat(output.get(), &st) != 0) return last_error();
    return store_place_attributes(place(output.get()), st,
                                  static_cast<std::uint8_t>(attributes & stored_attributes));
}

dos_error update_folder::commit() {
    // One flush of the volume makes every new file, its date and its
    // attributes durable before the journal says "finish".
    if (seam_.fails(fault_step::flush)) return dos_write_fault;
    if (syncfs(new_.get()) != 0) return last_error();
    // An old file a new one replaces goes with the rename of the new one.
    to_remove_.clear();
    std::string journal(commit_state);
    for (const std::string& name : held_names_) {
        if (staged_.count(name) != 0) continue;
        to_remove_.push_back(name);
        journal += remove_mark;
        journal += name;
        journal += line_end;
    }
    journal_.reset();
    if (dos_error err = write_journal(journal); err != dos_ok) return err;
    committed_ = true;
    return finish();
}

dos_error update_folder::read_commit_list(std::string_view list) {
    to_remove_.clear();
    while (!list.empty()) {
        const std::size_t end = list.find(line_end);
        if (end == list.npos || end < 2) return dos_general_failure;
        const std::string name(list.substr(1, end - 1));
        if (list.front() == remove_mark) {
            to_remove_.push_back(name);
        } else if (list.front() != replaced_mark) {
            return dos_general_failure;
        }
        list.remove_prefix(end + line_end.size());
    }
    return dos_ok;
}

// Past the commit point: the old files no new file replaces go, every new
// file is renamed into place (over the old file it replaces), then the
// files an earlier release's commit set aside in the holding folder go, and
// the journal. Each step repeated after a crash finds its own work done: a
// removed file is gone, a renamed one is no longer in the new files' folder.
dos_error update_folder::finish() {
    const std::span<const std::string> old_files(to_remove_);
    const std::size_t removable = steps_before_fault(old_files.size());
    if (dos_error err = remove_files(folder_.get(), old_files.first(removable)); err != dos_ok)
        return err;
    if (removable < old_files.size()) return dos_general_failure;

    const std::vector<std::string> new_files = names_of(new_.get());
    const std::size_t renamable = steps_before_fault(new_files.size());
    const int from = new_.get();
    const int to = folder_.get();
    if (dos_error err = for_each_name(std::span(new_files).first(renamable),
                                      [from, to](const std::string& name) {
                                          return renameat(from, name.c_str(), to, name.c_str()) == 0
                                                     ? 0
                                                     : errno;
                                      });
        err != dos_ok)
        return err;
    if (renamable < new_files.size()) return dos_general_failure;
    if (dos_error err = flush(folder_.get()); err != dos_ok) return err;
    if (dos_error err = remove_files(held_.get(), names_of(held_.get())); err != dos_ok) return err;
    return drop_work();
}

// The empty folders and the journal go, the journal last but for its folder.
dos_error update_folder::drop_work() {
    for (const char* name : {held_folder, new_folder})
        if (dos_error err = remove_folder(work_.get(), name); err != dos_ok) return err;
    for (const char* name : {journal_draft, journal_name})
        if (unlinkat(work_.get(), name, 0) != 0 && errno != ENOENT) return last_error();
    if (dos_error err = remove_folder(folder_.get(), std::string(update_work_folder).c_str());
        err != dos_ok)
        return err;
    return flush(folder_.get());
}

dos_error update_folder::undo() {
    if (committed_) return dos_access_denied;
    journal_.reset();
    // The journal goes first, so an undo cut short is an undo again at the
    // next start even where the journal said "commit" (its flush failed).
    if (unlinkat(work_.get(), journal_name, 0) != 0 && errno != ENOENT) return last_error();
    if (dos_error err = flush(work_.get()); err != dos_ok) return err;
    // An update of an earlier release of this program moved the old files
    // aside at once; they go back.
    for (const std::string& name : names_of(held_.get()))
        if (dos_error err = move_back(held_.get(), name, folder_.get()); err != dos_ok) return err;
    if (dos_error err = flush(folder_.get()); err != dos_ok) return err;
    if (dos_error err = remove_files(new_.get(), names_of(new_.get())); err != dos_ok) return err;
    return drop_work();
}

dos_error update_folder::recover(recovery& done) {
    done = recovery::nothing;
    const std::string work(update_work_folder);
    struct stat st {};
    if (fstatat(folder_.get(), work.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? dos_ok : last_error();
    if (dos_error err = open_work(false); err != dos_ok) return err;
    std::string journal;
    if (const unique_fd file(openat(work_.get(), journal_name, O_RDONLY | O_CLOEXEC)); file) {
        char chunk[4096];
        for (ssize_t got = 0; (got = read(file.get(), chunk, sizeof chunk)) != 0;) {
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return last_error();
            journal.append(chunk, static_cast<std::size_t>(got));
        }
    }
    const bool commit = journal.starts_with(commit_state);
    const bool anything =
        !journal.empty() || !names_of(held_.get()).empty() || !names_of(new_.get()).empty();
    if (commit) {
        if (dos_error err = read_commit_list(std::string_view(journal).substr(commit_state.size()));
            err != dos_ok)
            return err;
        committed_ = true;
        if (dos_error err = finish(); err != dos_ok) return err;
        done = recovery::finished;
        return dos_ok;
    }
    if (dos_error err = undo(); err != dos_ok) return err;
    if (anything) done = recovery::undone;
    return dos_ok;
}

}  // namespace host
