// Bindery requests (E3h) answered from the host's identity services, and the
// three built requests the programs use. The request starts with a
// little-endian count of the bytes after it and the sub-function; numbers
// inside are big-endian and object IDs stay 4 raw bytes.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/dos_text.h"
#include "sys/netshell.h"

namespace sys {

namespace {

constexpr std::uint8_t sub_connection_information = 0x16;
constexpr std::uint8_t sub_object_id = 0x35;
constexpr std::uint8_t sub_read_property = 0x3D;

// Stored low byte first, so an answered reply starts with FF 00 whatever its real size is.
constexpr std::uint16_t reply_length_word = 255;
constexpr std::size_t object_name_field = 48;
constexpr std::size_t max_object_name = 47;
constexpr std::size_t value_segment = 128;
constexpr std::size_t id_size = 4;
constexpr std::uint8_t more_segments = 0xFF;
constexpr std::uint8_t set_property = 0x02;
constexpr std::string_view groups_property = "GROUPS_I'M_IN";

// Reply offsets.
constexpr std::size_t at_id = 2;
constexpr std::size_t at_type = 6;
constexpr std::size_t at_name = 8;
constexpr std::size_t object_reply_size = at_name + object_name_field;
// 8 + 48 + 7 = 63 bytes, with the login time in the last seven.
constexpr std::size_t connection_reply_size = object_reply_size + 7;  // and the login time
constexpr std::size_t at_value = 2;
constexpr std::size_t at_more = at_value + value_segment;
constexpr std::size_t at_flags = at_more + 1;
// The value takes offsets 2 to 129, the more-segments byte is at 130 and the flags at 131, 132
// bytes in all.
constexpr std::size_t property_reply_size = at_flags + 1;

// Reads the request's fields in order; any read past the end fails.
struct request_reader {
    // A view only: the request must outlive the reader and the texts it returns, which point into
    // the same bytes.
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    // Nothing sets this back to true, so a caller may read all its fields first and test it once
    // before using them.
    bool ok = true;

    std::uint8_t byte() {
        if (at >= bytes.size()) {
            ok = false;
            return 0;
        }
        return bytes[at++];
    }
    std::uint16_t word() {
        // The high byte is read in a statement of its own because the operands of | have no fixed
        // order of evaluation. Bytes 01 02 must give 0x0102.
        const std::uint8_t high = byte();
        return static_cast<std::uint16_t>(high << 8 | byte());
    }
    std::string_view text() {
        const std::size_t length = byte();
        // `at` never passes the size, so the subtraction cannot wrap. A length of 0 is valid and
        // gives an empty text.
        if (!ok || bytes.size() - at < length) {
            ok = false;
            return {};
        }
        const auto* start = reinterpret_cast<const char*>(bytes.data() + at);
        at += length;
        return {start, length};
    }
};

// Does no bounds check: the caller must have made sure that `at + 1` lies inside `out`.
void put_word(std::span<std::uint8_t> out, std::size_t at, std::uint16_t value) {
    out[at] = static_cast<std::uint8_t>(value >> 8);
    out[at + 1] = static_cast<std::uint8_t>(value);
}

// ID, type and name of an object at offsets 2, 6 and 8; a name that does not
// fit its field is refused rather than cut.
host::shell_code put_object(const host::bindery_object& object, std::span<std::uint8_t> reply) {
    if (reply.size() < object_reply_size) return host::shell_invalid;
    if (object.name.size() > object_name_field) return host::shell_invalid;
    // Only the bytes of the name itself are copied below. The rest of its field is zero because
    // bindery_request cleared the reply beforehand.
    std::copy_n(object.id, id_size, reply.begin() + at_id);
    put_word(reply, at_type, object.type);
    std::copy(object.name.begin(), object.name.end(), reply.begin() + at_name);
    return host::shell_ok;
}

host::shell_code answer_connection_information(request_reader& in, std::span<std::uint8_t> reply) {
    const int connection = in.byte();
    if (!in.ok) return host::shell_invalid;
    // The larger size is checked here, since put_object asks only for its own 56 bytes and not for
    // the login time after them.
    if (reply.size() < connection_reply_size) return host::shell_invalid;
    int own = 0;
    if (host::shell_code rc = host::connection_number(own)) return rc;
    // Only the caller's own connection is answered, which is why the current user is the right
    // object to report.
    if (connection != own) return host::shell_invalid;
    host::bindery_object user;
    if (host::shell_code rc = host::current_user(user)) return rc;
    // The login time (7 bytes at offset 56) is not kept: it stays zero.
    return put_object(user, reply);
}

host::shell_code answer_object_id(request_reader& in, std::span<std::uint8_t> reply) {
    const std::uint16_t type = in.word();
    const std::string_view name = in.text();
    if (!in.ok) return host::shell_invalid;
    host::bindery_object object;
    if (host::shell_code rc = host::find_object(name, type, object)) return rc;
    return put_object(object, reply);
}

host::shell_code answer_read_property(request_reader& in, std::span<std::uint8_t> reply) {
    const std::uint16_t type = in.word();
    const std::string_view name = in.text();
    const int segment = in.byte();
    const std::string_view property = in.text();
    if (!in.ok || reply.size() < property_reply_size) return host::shell_invalid;
    // The property is checked before the object is looked up, so another property gives
    // shell_no_object even for a name that does not exist.
    if (!host::dos_names_equal(property, groups_property)) return host::shell_no_object;
    host::bindery_object object;
    if (host::shell_code rc = host::find_object(name, type, object)) return rc;
    std::vector<host::bindery_object> groups;
    if (host::shell_code rc = host::groups_of(object, groups)) return rc;
    // Segment n (from 1) holds the IDs of groups 32(n-1) to 32n-1; segment 1
    // exists even when the list is empty.
    constexpr std::size_t per_segment = value_segment / id_size;
    // Segment 0 wraps to a huge unsigned value here, which is harmless because the next line
    // refuses it before `first` is used.
    const std::size_t first = static_cast<std::size_t>(segment - 1) * per_segment;
    // With 32 groups segment 2 starts at 32 and is refused; with 33 it exists and holds one ID.
    if (segment < 1 || (segment > 1 && first >= groups.size())) return host::shell_no_object;
    // With 40 groups segment 2 runs from 32 to 40: eight IDs, and the other 96 bytes of the value
    // stay zero.
    const std::size_t end = std::min(groups.size(), first + per_segment);
    for (std::size_t g = first; g < end; ++g)
        std::copy_n(groups[g].id, id_size, reply.begin() + at_value + (g - first) * id_size);
    // Exactly 32 groups leave `end` equal to the size, so a full last segment still reports that
    // nothing follows.
    reply[at_more] = end < groups.size() ? more_segments : 0;
    reply[at_flags] = set_property;
    return host::shell_ok;
}

// Builds a request: little-endian count, sub-function, then `body`.
std::vector<std::uint8_t> make_request(std::uint8_t sub, std::span<const std::uint8_t> body) {
    // The count covers the sub-function and the body but not its own two bytes: a one-byte body
    // gives 02 00, the sub-function and the byte.
    const std::size_t count = 1 + body.size();
    std::vector<std::uint8_t> request(2 + count);
    request[0] = static_cast<std::uint8_t>(count);
    // The high byte is needed: the longest property request has a body of 2 + 48 + 1 + 256 = 307
    // bytes, so its count is 308, stored as 34 01.
    request[1] = static_cast<std::uint8_t>(count >> 8);
    request[2] = sub;
    std::copy(body.begin(), body.end(), request.begin() + 3);
    return request;
}

void append_word(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// Appends a length byte and the text without its ending zero. Null, empty and too long texts are
// refused with `out` unchanged. `limit` must not exceed 255, or the length byte would be cut.
bool append_text(std::vector<std::uint8_t>& out, const char* text, std::size_t limit) {
    if (!text) return false;
    const std::size_t length = std::strlen(text);
    if (length == 0 || length > limit) return false;
    out.push_back(static_cast<std::uint8_t>(length));
    out.insert(out.end(), text, text + length);
    return true;
}

}  // namespace

host::shell_code bindery_request(std::span<const std::uint8_t> request,
                                 std::span<std::uint8_t> reply) {
    // Cleared before anything can fail, so the answer functions need to write only the bytes that
    // are not zero, and a refused request leaves no old data behind.
    std::fill(reply.begin(), reply.end(), std::uint8_t{0});
    if (reply.size() < 2) return host::shell_invalid;
    reply[0] = static_cast<std::uint8_t>(reply_length_word);
    reply[1] = static_cast<std::uint8_t>(reply_length_word >> 8);
    if (request.size() < 3) return host::shell_invalid;
    const std::size_t count = request[0] | std::size_t{request[1]} << 8;
    // Bytes after the counted ones are tolerated and ignored, but a count reaching past the
    // request is refused. The size is at least 3 here, so the subtraction cannot wrap.
    if (count < 1 || count > request.size() - 2) return host::shell_invalid;
    // The count includes the sub-function, so the fields are the `count - 1` bytes from offset 3.
    request_reader in{request.subspan(3, count - 1)};
    switch (request[2]) {
        case sub_connection_information:
            return answer_connection_information(in, reply);
        case sub_object_id:
            return answer_object_id(in, reply);
        case sub_read_property:
            return answer_read_property(in, reply);
        default:
            return host::shell_invalid;
    }
}

host::shell_code connection_information(int connection, connection_info& info) {
    // Checked before the cast to one byte, which would turn 257 into connection 1.
    if (connection < 1 || connection > 255) return host::shell_invalid;
    const std::uint8_t body[] = {static_cast<std::uint8_t>(connection)};
    std::uint8_t reply[connection_reply_size];
    if (host::shell_code rc =
            bindery_request(make_request(sub_connection_information, body), reply))
        return rc;
    // Reached only on success, so a failed call leaves the caller's `info` as it was.
    info = {};
    std::copy_n(reply + at_id, id_size, info.object_id);
    info.object_type = static_cast<std::uint16_t>(reply[at_type] << 8 | reply[at_type + 1]);
    std::memcpy(info.object_name, reply + at_name, object_name_field);
    return host::shell_ok;
}

host::shell_code bindery_object_id(std::uint16_t type, const char* name, std::uint8_t id[4]) {
    std::vector<std::uint8_t> body;
    append_word(body, type);
    if (!append_text(body, name, max_object_name)) return host::shell_invalid;
    std::uint8_t reply[object_reply_size];
    if (host::shell_code rc = bindery_request(make_request(sub_object_id, body), reply)) return rc;
    std::copy_n(reply + at_id, id_size, id);
    return host::shell_ok;
}

host::shell_code read_property_value(std::uint16_t type, const char* name, int segment,
                                     const char* property, std::uint8_t value[128],
                                     std::uint8_t& more, std::uint8_t& flags) {
    // The same code as for a segment past the end, so a caller counting segments upwards sees one
    // kind of ending.
    if (segment < 1 || segment > 255) return host::shell_no_object;
    std::vector<std::uint8_t> body;
    append_word(body, type);
    if (!append_text(body, name, max_object_name)) return host::shell_invalid;
    // The order type, name, segment, property must match the reads in answer_read_property.
    body.push_back(static_cast<std::uint8_t>(segment));
    if (!append_text(body, property, 255)) return host::shell_invalid;
    std::uint8_t reply[property_reply_size];
    if (host::shell_code rc = bindery_request(make_request(sub_read_property, body), reply))
        return rc;
    std::copy_n(reply + at_value, value_segment, value);
    more = reply[at_more];
    flags = reply[at_flags];
    return host::shell_ok;
}

}  // namespace sys
