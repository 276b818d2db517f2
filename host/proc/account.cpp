#include "host/proc/account.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>

#include "host/base/unique_fd.h"

namespace host {

namespace {

// The initial namespace maps every ID but (uid_t)-1, which is no ID.
constexpr unsigned long long all_ids = 4294967295ULL;

struct extent {
    unsigned long long inside = 0;
    unsigned long long outside = 0;
    unsigned long long count = 0;
};

// Reads the next number of `text` from `at`, skipping blanks; false at the
// end of the line or on anything but digits.
bool next_number(std::string_view text, std::size_t& at, unsigned long long& value) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    const char* begin = text.data() + at;
    const auto [end, fault] = std::from_chars(begin, text.data() + text.size(), value);
    if (fault != std::errc{} || end == begin) return false;
    at += static_cast<std::size_t>(end - begin);
    return true;
}

// Calls `each` for every well-formed line of the map; false when a line is
// not three numbers.
template <typename Each>
bool for_each_extent(std::string_view uid_map, Each each) {
    std::size_t at = 0;
    while (at < uid_map.size()) {
        const std::size_t line_end = std::min(uid_map.find('\n', at), uid_map.size());
        const std::string_view line = uid_map.substr(at, line_end - at);
        at = line_end + 1;
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        extent e;
        std::size_t pos = 0;
        if (!next_number(line, pos, e.inside) || !next_number(line, pos, e.outside) ||
            !next_number(line, pos, e.count))
            return false;
        if (line.substr(pos).find_first_not_of(" \t") != std::string_view::npos) return false;
        each(e);
    }
    return true;
}

// The map of this process, or nullopt when it cannot be told: /proc is not
// the kernel's (a process that may chroot could plant its own) or unreadable.
// A kernel without user namespaces has no map: every ID is its own.
std::optional<std::string> own_uid_map() {
    const unique_fd fd(open("/proc/self/uid_map", O_RDONLY | O_CLOEXEC));
    struct statfs fs {};
    if (!fd) {
        const bool no_namespaces =
            errno == ENOENT && statfs("/proc/self", &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
        if (no_namespaces) return "0 0 " + std::to_string(all_ids) + "\n";
        return std::nullopt;
    }
    if (fstatfs(fd.get(), &fs) != 0 || fs.f_type != PROC_SUPER_MAGIC) return std::nullopt;
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(fd.get(), buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

// The ID stat() gives inside a user namespace for an owner it does not map;
// the kernel's setting, 65534 unless changed.
uid_t overflow_uid() {
    const unique_fd fd(open("/proc/sys/kernel/overflowuid", O_RDONLY | O_CLOEXEC));
    char buf[32];
    const ssize_t n = fd ? read(fd.get(), buf, sizeof buf) : -1;
    unsigned long value = 0;
    if (n <= 0 || std::from_chars(buf, buf + n, value).ec != std::errc{}) return 65534;
    return static_cast<uid_t>(value);
}

struct namespace_view {
    std::optional<std::string> map;
    bool initial = false;
    uid_t overflow = 0;
    account who;
};

namespace_view read_view() {
    namespace_view view{own_uid_map(), false, overflow_uid(), {}};
    const uid_t inside = getuid();
    view.who.uid = inside;
    if (!view.map) return view;  // unknown: never root
    if (const auto outside = map_uid_out(*view.map, inside)) view.who.uid = *outside;
    view.initial = is_initial_uid_map(*view.map);
    view.who.root = inside == 0 && view.initial;
    return view;
}

const namespace_view& this_view() {
    static const namespace_view view = read_view();
    return view;
}

}  // namespace

std::optional<uid_t> map_uid_out(std::string_view uid_map, uid_t inside) {
    std::optional<uid_t> found;
    const unsigned long long id = inside;
    const bool well_formed = for_each_extent(uid_map, [&](const extent& e) {
        if (!found && id >= e.inside && id - e.inside < e.count)
            found = static_cast<uid_t>(e.outside + (id - e.inside));
    });
    return well_formed ? found : std::nullopt;
}

bool is_initial_uid_map(std::string_view uid_map) {
    int extents = 0;
    bool identity = false;
    const bool well_formed = for_each_extent(uid_map, [&](const extent& e) {
        ++extents;
        identity = e.inside == 0 && e.outside == 0 && e.count == all_ids;
    });
    return well_formed && extents == 1 && identity;
}

const account& this_account() {
    return this_view().who;
}

uid_t owner_outside(uid_t seen) {
    const namespace_view& view = this_view();
    // Outside the initial namespace the overflow ID stands for every owner
    // the namespace cannot name, root among them, even when the namespace
    // maps that ID to someone.
    if (!view.map || (!view.initial && seen == view.overflow)) return static_cast<uid_t>(-1);
    return map_uid_out(*view.map, seen).value_or(static_cast<uid_t>(-1));
}

}  // namespace host
