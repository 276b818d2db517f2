/*
 * Checks the shell calls at two levels: raw request and reply bytes, and the typed functions that
 * return the same facts as fields. The helpers build requests and expected replies byte by byte,
 * and the fixture supplies a temporary network whose ADMIN group holds the account running the
 * tests. Expected ids and groups come from the host functions, so each test asks the host first
 * and compares afterwards. Tests that need other groups or another connection number reconfigure
 * the network midway.
 */
#include "sys/netshell.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"
#include "host/shell/shell.h"
#include "kit/temp_network.h"

using namespace sys;

namespace {

using bytes = std::vector<std::uint8_t>;

// Upper-cases only ASCII a to z, so "tester" becomes "TESTER". The same spelling goes into the
// group member lists and is expected back as the connection's object name.
std::string account_name() {
    std::string name = getpwuid(getuid())->pw_name;
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

std::string admin_group() {
    return "[[group]]\nname = \"ADMIN\"\nmembers = [\"" + account_name() + "\"]\n";
}

// Takes the four bytes in stored order without making a number of them, so comparisons also check
// the byte order.
bytes id_bytes(const host::bindery_object& object) {
    return bytes(object.id, object.id + 4);
}

// A reply as the shell leaves it: zeroed, first word 255 (little-endian).
bytes empty_reply(std::size_t size) {
    bytes reply(size, 0);
    reply[0] = 0xFF;
    return reply;
}

// Overwrites in place and never grows the buffer, so `out` must already reach `at` plus the size
// of the part.
void put(bytes& out, std::size_t at, const bytes& part) {
    std::copy(part.begin(), part.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

// Writes neither a length nor a terminator; over a zeroed reply, the bytes after the text stay
// zero and end the name.
void put(bytes& out, std::size_t at, std::string_view text) {
    std::copy(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

// The leading count is low byte first and covers the sub-function and body but not its own two
// bytes: request(0x16, {3}) gives 02 00 16 03.
bytes request(std::uint8_t sub, const bytes& body) {
    const std::size_t count = body.size() + 1;
    // Sized once, then filled: GCC 12 at -O3 misreads an insert after a
    // three-byte initialiser as a write past it (a false -Warray-bounds).
    bytes out(count + 2);
    out[0] = static_cast<std::uint8_t>(count);
    out[1] = static_cast<std::uint8_t>(count >> 8);
    out[2] = sub;
    std::copy(body.begin(), body.end(), out.begin() + 3);
    return out;
}

// Appends a length byte and then the text, so "ADMIN" adds 05 and five characters. The length must
// fit in one byte, which limits the text to 255.
bytes with_text(bytes head, std::string_view text) {
    head.push_back(static_cast<std::uint8_t>(text.size()));
    head.insert(head.end(), text.begin(), text.end());
    return head;
}

// The body is object type 1 with its high byte first, the counted user name, the segment byte and
// the counted property name.
bytes property_request(std::string_view user, int segment, std::string_view property) {
    bytes body = with_text({0x00, 0x01}, user);
    body.push_back(static_cast<std::uint8_t>(segment));
    return request(0x3D, with_text(body, property));
}

struct netshell_test : ::testing::Test {
    temp_network net{admin_group()};
    host::bindery_object user;
    void SetUp() override { ASSERT_EQ(host::current_user(user), host::shell_ok); }
};

TEST_F(netshell_test, open_semaphore_restores_the_callers_buffer) {
    // The array is ten bytes: the name, its terminator, '#' and the literal's own terminator.
    // Copying by sizeof makes the comparison cover the bytes past the first terminator, where a
    // change would not show in a C string.
    char name[] = "ZEPAPPL\0#";
    const std::string before(name, sizeof name);
    semaphore_handle h;
    ASSERT_EQ(open_semaphore(name, 1, h), host::shell_ok);
    EXPECT_EQ(std::string(name, sizeof name), before);
    EXPECT_TRUE(h.high != 0 || h.low != 0);

    // The halves make up the host's handle.
    int value = -1, opens = -1;
    // The semaphore was opened with a value of 1, so this wait succeeds and leaves the 0 expected
    // below.
    ASSERT_EQ(wait_semaphore(h, 0), host::shell_ok);
    ASSERT_EQ(examine_semaphore(h, value, opens), host::shell_ok);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(opens, 1);
    // The high half is widened to 32 bits before the shift: halves 1 and 2 make 0x00010002.
    EXPECT_EQ(host::semaphore_examine(std::uint32_t{h.high} << 16 | h.low, value, opens),
              host::shell_ok);
    EXPECT_EQ(signal_semaphore(h), host::shell_ok);
    EXPECT_EQ(close_semaphore(h), host::shell_ok);
    EXPECT_EQ(close_semaphore(h), host::shell_invalid);

    std::string too_long(128, 'L');
    // Built with a count because appending the literal "\0\0" would add nothing. The two zero
    // bytes are part of the comparison after the refused open.
    too_long += std::string(2, '\0');
    const std::string long_before = too_long;
    EXPECT_EQ(open_semaphore(too_long.data(), 1, h), host::shell_invalid);
    EXPECT_EQ(too_long, long_before);
}

TEST_F(netshell_test, volume_reply_layout) {
    struct volume_case {
        const char* what;
        host::volume_info info;
        bytes raw;
        const char* name;  // decoded
        std::uint32_t total, free;
    };
    bytes small(volume_reply_size, 0);
    // Five words, high byte first: 8 sectors per block, 1000 blocks (0x03E8), 500 free, 2000
    // entries and 100 free.
    put(small, 0, bytes{0x00, 0x08, 0x03, 0xE8, 0x01, 0xF4, 0x07, 0xD0, 0x00, 0x64});
    put(small, 10, "SYS");
    bytes large(volume_reply_size, 0);
    // 0x30000 blocks of 8 sectors become 0xC000 blocks of 32; entries clamp.
    put(large, 0, bytes{0x00, 0x20, 0xC0, 0x00, 0x60, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
    // The 18-character name is cut to 16, filling bytes 10 to 25 with no terminator. Decoding
    // returns only 15, up to 'O', which leaves room for one.
    put(large, 10, "ABCDEFGHIJKLMNOP");
    put(large, 26, bytes{0x00, 0x01});
    // Built by a function: GCC 12 at -O3 takes the strings of an aggregate
    // in an array for uninitialised (a false -Wmaybe-uninitialized).
    const auto volume = [](std::uint32_t total, std::uint32_t free, std::uint32_t entries,
                           std::uint32_t free_entries, const char* name, bool removable) {
        host::volume_info info;
        info.sectors_per_block = 8;
        info.total_blocks = total;
        info.free_blocks = free;
        info.total_entries = entries;
        info.free_entries = free_entries;
        info.name = name;
        info.removable = removable;
        return info;
    };
    // In the large case one halving of 0x30000 gives 0x18000, still too big for a word; a second
    // gives 0xC000. The block size grows fourfold in step, so the capacity is unchanged.
    const volume_case cases[] = {
        {"small", volume(1000, 500, 2000, 100, "SYS", false), small, "SYS", 1000, 500},
        {"large", volume(0x30000, 0x18000, 70000, 0x12345, "ABCDEFGHIJKLMNOPQR", true), large,
         "ABCDEFGHIJKLMNO", 0xC000, 0x6000},
    };
    for (const auto& c : cases) {
        // Left unset, so the comparison holds only if the encoder writes the whole reply, zero
        // padding included.
        std::uint8_t raw[volume_reply_size];
        encode_volume_reply(c.info, raw);
        EXPECT_EQ(bytes(raw, raw + volume_reply_size), c.raw) << c.what;
        volume_reply reply;
        decode_volume_reply(raw, reply);
        EXPECT_STREQ(reply.name, c.name) << c.what;
        EXPECT_EQ(reply.total_blocks, c.total) << c.what;
        EXPECT_EQ(reply.free_blocks, c.free) << c.what;
        EXPECT_EQ(reply.removable, c.info.removable ? 1 : 0) << c.what;
    }

    volume_reply reply;
    ASSERT_EQ(volume_statistics(0, reply), host::shell_ok);
    EXPECT_STREQ(reply.name, "SYS");
    EXPECT_EQ(volume_statistics(2, reply), 0xFF);
}

TEST_F(netshell_test, connection_number_and_information) {
    EXPECT_EQ(connection_number(), 3);
    bytes expected = empty_reply(63);
    put(expected, 2, id_bytes(user));
    put(expected, 6, bytes{0x00, 0x01});
    put(expected, 8, user.name);
    // Filled with 0xAA so that any byte the request fails to write differs from the expected
    // zeros.
    bytes reply(63, 0xAA);
    ASSERT_EQ(bindery_request(request(0x16, {3}), reply), host::shell_ok);
    EXPECT_EQ(reply, expected);

    connection_info info;
    ASSERT_EQ(connection_information(3, info), host::shell_ok);
    EXPECT_EQ(bytes(info.object_id, info.object_id + 4), id_bytes(user));
    EXPECT_EQ(info.object_type, 1);
    EXPECT_EQ(std::string(info.object_name), account_name());
    EXPECT_NE(connection_information(4, info), host::shell_ok);

    // With connection number 0 the lookup of connection 3, which worked above, must fail as well.
    net.reconfigure(admin_group(), 0);
    EXPECT_EQ(connection_number(), 0);
    EXPECT_NE(connection_information(3, info), host::shell_ok);
}

TEST_F(netshell_test, object_id_and_groups_property) {
    host::bindery_object admin;
    ASSERT_EQ(host::find_object("ADMIN", 2, admin), host::shell_ok);
    bytes expected = empty_reply(56);
    put(expected, 2, id_bytes(admin));
    put(expected, 6, bytes{0x00, 0x02});
    put(expected, 8, "ADMIN");
    bytes reply(56);
    // The name is asked for in lower case but expected back as "ADMIN", so the lookup ignores
    // case.
    ASSERT_EQ(bindery_request(request(0x35, with_text({0x00, 0x02}, "admin")), reply), 0);
    EXPECT_EQ(reply, expected);
    std::uint8_t id[4] = {};
    ASSERT_EQ(bindery_object_id(2, "ADMIN", id), host::shell_ok);
    EXPECT_EQ(bytes(id, id + 4), id_bytes(admin));

    std::vector<host::bindery_object> groups;
    ASSERT_EQ(host::groups_of(user, groups), host::shell_ok);
    // The 132 bytes are the first word, 128 bytes of value and two closing bytes, the last of
    // which is 0x02. Group g has its id at 2 + 4 * g, so the second starts at byte 6.
    expected = empty_reply(132);
    for (std::size_t g = 0; g < groups.size(); ++g) put(expected, 2 + 4 * g, id_bytes(groups[g]));
    expected[131] = 0x02;
    reply.assign(132, 0);
    ASSERT_EQ(bindery_request(property_request(user.name, 1, "groups_i'm_in"), reply), 0);
    EXPECT_EQ(reply, expected);

    std::uint8_t value[128];
    // Starts at 9 so that the zero checked below must have been written by the call.
    std::uint8_t more = 9, flags = 0;
    ASSERT_EQ(read_property_value(1, user.name.c_str(), 1, "GROUPS_I'M_IN", value, more, flags),
              host::shell_ok);
    EXPECT_EQ(bytes(value, value + 128), bytes(expected.begin() + 2, expected.begin() + 130));
    EXPECT_EQ(more, 0);
}

TEST_F(netshell_test, groups_property_in_segments_of_32) {
    std::string config;
    for (int g = 0; g < 40; ++g)
        config += "[[group]]\nname = \"CLASS" + std::to_string(g) + "\"\nmembers = [\"" +
                  account_name() + "\"]\n";
    net.reconfigure(config);
    std::vector<host::bindery_object> groups;
    ASSERT_EQ(host::groups_of(user, groups), host::shell_ok);
    // Must stop the test on failure, because groups[32] is read further down.
    ASSERT_GT(groups.size(), 32u);
    std::uint8_t value[128];
    std::uint8_t more = 0, flags = 0;
    const char* name = user.name.c_str();
    ASSERT_EQ(read_property_value(1, name, 1, "GROUPS_I'M_IN", value, more, flags), 0);
    EXPECT_EQ(more, 0xFF);
    // A segment holds 32 ids of 4 bytes, so bytes 124 to 127 are the last id of segment 1 and the
    // next group opens segment 2. Segments count from 1, and one past the end is an error rather
    // than an empty value.
    EXPECT_EQ(bytes(value + 124, value + 128), id_bytes(groups[31]));
    ASSERT_EQ(read_property_value(1, name, 2, "GROUPS_I'M_IN", value, more, flags), 0);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(bytes(value, value + 4), id_bytes(groups[32]));
    EXPECT_EQ(read_property_value(1, name, 3, "GROUPS_I'M_IN", value, more, flags),
              host::shell_no_object);
}

TEST_F(netshell_test, failed_requests_leave_the_reply_empty) {
    struct failing {
        const char* what;
        bytes request;
        std::size_t reply_size;
        int code;
    };
    bytes short_count = request(0x35, with_text({0x00, 0x02}, "ADMIN"));
    // The real count is 9: the sub-function, two type bytes, the length byte and five letters.
    // Claiming 40 points past the 11-byte request.
    short_count[0] = 40;
    const failing cases[] = {
        {"count beyond the request", short_count, 56, host::shell_invalid},
        {"name cut short", bytes{0x05, 0x00, 0x35, 0x00, 0x02, 0x09, 'A'}, 56, host::shell_invalid},
        {"no sub-function", bytes{0x00, 0x00, 0x35}, 56, host::shell_invalid},
        {"unknown sub-function", request(0x99, {}), 56, host::shell_invalid},
        {"reply too short", request(0x16, {3}), 20, host::shell_invalid},
        {"no such group", request(0x35, with_text({0x00, 0x02}, "NOBODY_ZEP")), 56,
         host::shell_no_object},
        {"no such property", property_request(user.name, 1, "SECURITY_EQUALS"), 132,
         host::shell_no_object},
        {"segment 0", property_request(user.name, 0, "GROUPS_I'M_IN"), 132, host::shell_no_object},
    };
    for (const auto& c : cases) {
        // The 0x55 fill shows that a failed request still rewrites the whole reply, even one of
        // only 20 bytes.
        bytes reply(c.reply_size, 0x55);
        EXPECT_EQ(bindery_request(c.request, reply), c.code) << c.what;
        EXPECT_EQ(reply, empty_reply(c.reply_size)) << c.what;
    }
}

TEST_F(netshell_test, make_shareable_results) {
    write_host_file(net.at("sys/DATA.ZEP"), "x");
    struct shareable_case {
        const char* path;
        int result;
    };
    const shareable_case cases[] = {
        {"F:\\DATA.ZEP", 0},
        {"F:\\MISSING.ZEP", host::dos_file_not_found},
        {"F:\\NODIR\\DATA.ZEP", host::dos_path_not_found},
        {"Q:\\DATA.ZEP", 0},  // invalid drive: not passed on
    };
    for (const auto& c : cases) EXPECT_EQ(make_shareable(c.path), c.result) << c.path;
    // Reads the attribute back because a result of 0 alone proves nothing: the invalid drive
    // returns 0 too.
    std::uint8_t attributes = 0;
    ASSERT_EQ(file_attributes("F:\\DATA.ZEP", attributes), 0);
    EXPECT_NE(attributes & host::attr_shareable, 0);
}

}  // namespace
