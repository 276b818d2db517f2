// The bindery's answers from the host's identity services: who is logged in
// on a connection, the ID of a named object and the groups an object is in.

#include <string_view>
#include <vector>

#include "sys/netshell.h"

namespace sys {

namespace {

constexpr int last_connection = 255;
constexpr std::size_t object_name_field = 48;
constexpr std::size_t max_object_name = 47;

bool askable_name(std::string_view name) {
    return !name.empty() && name.size() <= max_object_name;
}

}  // namespace

host::result<host::bindery_object, host::shell_code> connection_information(int connection) {
    if (connection < 1 || connection > last_connection) return host::shell_invalid;
    const auto own = host::connection_number();
    if (!own) return own.code();
    if (connection != *own) return host::shell_invalid;
    auto user = host::current_user();
    // A name that does not fit the bindery's field is refused rather than cut.
    if (user && user->name.size() > object_name_field) return host::shell_invalid;
    return user;
}

host::result<host::object_id, host::shell_code> bindery_object_id(std::uint16_t type,
                                                                  std::string_view name) {
    if (!askable_name(name)) return host::shell_invalid;
    const auto object = host::find_object(name, type);
    if (!object) return object.code();
    if (object->name.size() > object_name_field) return host::shell_invalid;
    return object->id;
}

host::result<std::vector<host::object_id>, host::shell_code> group_ids(std::uint16_t type,
                                                                       std::string_view name) {
    if (!askable_name(name)) return host::shell_invalid;
    const auto object = host::find_object(name, type);
    if (!object) return object.code();
    const auto groups = host::groups_of(*object);
    if (!groups) return groups.code();
    std::vector<host::object_id> ids;
    ids.reserve(groups->size());
    for (const host::bindery_object& group : *groups) ids.push_back(group.id);
    return ids;
}

}  // namespace sys
