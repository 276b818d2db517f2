// The bindery objects of this workstation's user: the OS account of the real
// user ID and its groups, beside the groups the configuration keeps. Only the
// real user ID, as the machine sees it outside any user namespace, decides
// who the user is; no setting or environment can.

#include <grp.h>
#include <pwd.h>

#include <string>
#include <vector>

#include "host/base/dos_text.h"
#include "host/config/config.h"
#include "host/proc/account.h"
#include "host/shell/shell.h"

namespace host {
namespace {

constexpr std::uint16_t type_user = 1;
constexpr std::uint16_t type_group = 2;
// OS groups carry their gid (below 2^31); configured groups have the high bit.
constexpr std::uint32_t configured_group_bit = 0x80000000u;

void put_id(std::uint32_t value, object_id& id) {
    id[0] = static_cast<std::uint8_t>(value >> 24);
    id[1] = static_cast<std::uint8_t>(value >> 16);
    id[2] = static_cast<std::uint8_t>(value >> 8);
    id[3] = static_cast<std::uint8_t>(value);
}

// FNV-1a of the upper-cased name: the same ID on every workstation.
std::uint32_t name_hash(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (char c : dos_upper_case(name)) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

// The current user's own account first (its name may have any case), then
// the name lower-cased (the usual form of OS accounts) and as given.
const passwd* find_account(std::string_view name) {
    if (const passwd* me = getpwuid(this_account().uid);
        me && dos_upper_case(me->pw_name) == dos_upper_case(name))
        return me;
    const std::string as_lower = dos_lower_case(name);
    if (const passwd* pw = getpwnam(as_lower.c_str())) return pw;
    return getpwnam(std::string(name).c_str());
}

const group* find_os_group(std::string_view name) {
    const std::string as_lower = dos_lower_case(name);
    if (const group* gr = getgrnam(as_lower.c_str())) return gr;
    return getgrnam(std::string(name).c_str());
}

// The account a user object stands for: the one whose user ID its object ID
// holds, when that account bears the object's name; else found by name.
const passwd* account_of(const bindery_object& user) {
    const auto uid =
        static_cast<uid_t>(std::uint32_t{user.id[0]} << 24 | std::uint32_t{user.id[1]} << 16 |
                           std::uint32_t{user.id[2]} << 8 | user.id[3]);
    if (const passwd* pw = getpwuid(uid);
        pw && dos_upper_case(pw->pw_name) == dos_upper_case(user.name))
        return pw;
    return find_account(user.name);
}

bindery_object user_object(const passwd& pw) {
    bindery_object user;
    user.type = type_user;
    user.name = dos_upper_case(pw.pw_name);
    put_id(static_cast<std::uint32_t>(pw.pw_uid), user.id);
    return user;
}

bindery_object os_group_object(const group& gr) {
    bindery_object object;
    object.type = type_group;
    object.name = dos_upper_case(gr.gr_name);
    put_id(static_cast<std::uint32_t>(gr.gr_gid) & ~configured_group_bit, object.id);
    return object;
}

// A group name names one object: an OS group of that name wins over a
// configured one, so the ID of a name never depends on where it was found.
bindery_object group_object(std::string_view name) {
    if (const group* gr = find_os_group(name)) return os_group_object(*gr);
    bindery_object object;
    object.type = type_group;
    object.name = dos_upper_case(name);
    put_id(name_hash(name) | configured_group_bit, object.id);
    return object;
}

bool listed(const std::vector<bindery_object>& groups, const std::string& name) {
    for (const bindery_object& g : groups)
        if (g.name == name) return true;
    return false;
}

void add_os_groups(const passwd& pw, std::vector<bindery_object>& groups) {
    int count = 32;
    std::vector<gid_t> gids;
    for (;;) {
        gids.resize(static_cast<std::size_t>(count));
        const int previous = count;
        if (getgrouplist(pw.pw_name, pw.pw_gid, gids.data(), &count) >= 0) break;
        if (count <= previous) count = previous * 2;
    }
    gids.resize(static_cast<std::size_t>(count));
    for (gid_t gid : gids) {
        const group* gr = getgrgid(gid);
        if (!gr) continue;
        bindery_object object = os_group_object(*gr);
        if (!listed(groups, object.name)) groups.push_back(std::move(object));
    }
}

}  // namespace

result<bindery_object, shell_code> current_user() {
    const passwd* pw = getpwuid(this_account().uid);
    if (!pw) return shell_no_object;
    return user_object(*pw);
}

std::string supervisor_name() {
    return config().supervisor;
}

result<bindery_object, shell_code> find_object(std::string_view name, std::uint16_t type) {
    if (name.empty()) return shell_no_object;
    if (type == type_user) {
        const passwd* pw = find_account(name);
        if (!pw) return shell_no_object;
        return user_object(*pw);
    }
    if (type == type_group) {
        const std::string wanted = dos_upper_case(name);
        bool known = find_os_group(name) != nullptr;
        for (const group_config& g : config().groups) known = known || g.name == wanted;
        if (!known) return shell_no_object;
        return group_object(name);
    }
    return shell_no_object;
}

result<std::vector<bindery_object>, shell_code> groups_of(const bindery_object& user) {
    if (user.type != type_user) return shell_no_object;
    std::vector<bindery_object> groups;
    if (const passwd* pw = account_of(user)) add_os_groups(*pw, groups);
    const std::string name = dos_upper_case(user.name);
    for (const group_config& g : config().groups) {
        bool member = false;
        for (const std::string& m : g.members) member = member || dos_upper_case(m) == name;
        if (member && !listed(groups, g.name)) groups.push_back(group_object(g.name));
    }
    return groups;
}

}  // namespace host
