/*
 * Checks how DOS file attributes are stored in a host file's extended attributes, which operations
 * they forbid, and how they follow a file through copying and replacing. The fixture's tests set
 * and read them through DOS paths and look at the stored value beside that, so the temporary
 * folder must lie on a file system that takes user attributes. The samba_attributes tests need no
 * file: they build Samba's binary records as strings with le32 and record and pass them straight
 * to the conversion functions. One further test puts such a record on a real file to join the two
 * halves.
 */
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_internal.h"
#include "kit/temp_network.h"

namespace {

// An empty result means the attribute is absent, empty or longer than the 64-byte buffer, for
// which getxattr fails. The longest value read here, a version 5 record, has 24 bytes.
std::string xattr_text(const std::string& path, const char* name) {
    char buf[64];
    const ssize_t n = getxattr(path.c_str(), name, buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
}

struct attr_fixture : ::testing::Test {
    temp_network net;
    // Initialised from net, so it must stay declared after it.
    std::string file = net.at("sys/DATA/FILE.DAT");
    void SetUp() override {
        write_host_file(file, "data");
        std::filesystem::create_directories(net.at("sys/DATA/SUB"));
    }
};

TEST_F(attr_fixture, KeptInExtendedAttributesAndSurviveCopies) {
    // Starts at a value the file cannot have, so the 0 below must have been written by the call.
    std::uint8_t attributes = 0xff;
    ASSERT_EQ(host::get_file_attributes("F:\\DATA\\FILE.DAT", attributes), host::dos_ok);
    EXPECT_EQ(attributes, 0);

    // Read-only 0x01, hidden 0x02, system 0x04 and archive 0x20 make the 0x27 expected below. The
    // shareable bit is not part of that text but has an attribute of its own.
    const std::uint8_t all = host::attr_read_only | host::attr_hidden | host::attr_system |
                             host::attr_archive | host::attr_shareable;
    ASSERT_EQ(host::set_file_attributes("f:\\data\\file.dat", all), host::dos_ok);
    EXPECT_EQ(xattr_text(file, "user.DOSATTRIB"), "0x27");  // the form Samba reads
    EXPECT_EQ(xattr_text(file, "user.zep.shareable"), "1");

    // Read back through a fresh look-up, then from a copy made with cp -a.
    ASSERT_EQ(host::get_file_attributes("SYS:\\DATA\\FILE.DAT", attributes), host::dos_ok);
    EXPECT_EQ(attributes, all);
    // The copy is read back through the DOS calls afterwards, because the exit status of cp alone
    // does not prove that the extended attributes came along.
    const std::string copy = "cp -a '" + file + "' '" + net.at("sys/DATA/COPY.DAT") + "'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    ASSERT_EQ(host::get_file_attributes("F:\\DATA\\COPY.DAT", attributes), host::dos_ok);
    EXPECT_EQ(attributes, all);

    // Setting replaces the whole set: the shareable bit is not among the new ones, so its
    // attribute must no longer read as "1".
    ASSERT_EQ(host::set_file_attributes("F:\\DATA\\COPY.DAT", host::attr_archive), host::dos_ok);
    ASSERT_EQ(host::get_file_attributes("F:\\DATA\\COPY.DAT", attributes), host::dos_ok);
    EXPECT_EQ(attributes, host::attr_archive);
    EXPECT_EQ(xattr_text(net.at("sys/DATA/COPY.DAT"), "user.zep.shareable"), "");
}

TEST_F(attr_fixture, DerivedBitsAreRefused) {
    struct refuse_case {
        const char* path;
        std::uint8_t attributes;
        host::dos_error error;
    };
    // The volume and directory bits cannot be set by a caller, and a folder refuses the hidden bit
    // even alone. The last two cases pass 0, so their errors can come only from the path: a
    // missing name and a missing folder are told apart.
    const refuse_case cases[] = {
        {"F:\\DATA\\FILE.DAT", host::attr_volume, host::dos_access_denied},
        {"F:\\DATA\\FILE.DAT", host::attr_directory, host::dos_access_denied},
        {"F:\\DATA\\SUB", host::attr_directory | host::attr_hidden, host::dos_access_denied},
        {"F:\\DATA\\SUB", host::attr_hidden, host::dos_access_denied},
        {"F:\\DATA\\MISSING", 0, host::dos_file_not_found},
        {"F:\\NONE\\FILE", 0, host::dos_path_not_found},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::set_file_attributes(c.path, c.attributes), c.error) << c.path;
    // A refused call must leave nothing behind: the folder still shows the directory bit alone,
    // without the hidden bit asked for above.
    std::uint8_t attributes = 0;
    ASSERT_EQ(host::get_file_attributes("F:\\DATA\\SUB", attributes), host::dos_ok);
    EXPECT_EQ(attributes, host::attr_directory);
}

TEST_F(attr_fixture, ReadOnlyBlocksWritingDeletingAndRenaming) {
    ASSERT_EQ(host::set_file_attributes("F:\\DATA\\FILE.DAT", host::attr_read_only), host::dos_ok);
    // Written straight to the host, ready to take the place of the read-only file. It must outlive
    // the refused replace below, since the same call is made again later.
    write_host_file(net.at("sys/DATA/NEW.TMP"), "new");
    int handle = -1;
    EXPECT_EQ(host::open_file("F:\\DATA\\FILE.DAT", host::open_access::write, handle),
              host::dos_access_denied);
    EXPECT_EQ(host::open_file("F:\\DATA\\FILE.DAT", host::open_access::read_write, handle),
              host::dos_access_denied);
    EXPECT_EQ(host::open_append("F:\\DATA\\FILE.DAT", handle), host::dos_access_denied);
    EXPECT_EQ(host::create_file("F:\\DATA\\FILE.DAT", 0, handle), host::dos_access_denied);
    EXPECT_EQ(host::delete_file("F:\\DATA\\FILE.DAT"), host::dos_access_denied);
    EXPECT_EQ(host::rename_file("F:\\DATA\\FILE.DAT", "F:\\DATA\\OTHER.DAT"),
              host::dos_access_denied);
    EXPECT_EQ(host::replace_file("F:\\DATA\\NEW.TMP", "F:\\DATA\\FILE.DAT"),
              host::dos_access_denied);
    // Creating over the file would have emptied it and replacing would have put "new" in it, so
    // the old text shows that neither went partway.
    EXPECT_EQ(read_host_file(file), "data");

    ASSERT_EQ(host::open_file("F:\\DATA\\FILE.DAT", host::open_access::read, handle), host::dos_ok);
    EXPECT_EQ(host::close_file(handle), host::dos_ok);
    // With the bit cleared, the replace and the delete refused above go through, which shows that
    // the bit alone stood in their way.
    ASSERT_EQ(host::set_file_attributes("F:\\DATA\\FILE.DAT", 0), host::dos_ok);
    EXPECT_EQ(host::replace_file("F:\\DATA\\NEW.TMP", "F:\\DATA\\FILE.DAT"), host::dos_ok);
    EXPECT_EQ(read_host_file(file), "new");
    EXPECT_EQ(host::delete_file("F:\\DATA\\FILE.DAT"), host::dos_ok);
    EXPECT_FALSE(host_file_exists(file));
}

// Samba's user.DOSATTRIB records: the hex text and its NUL, the version
// twice, then the record, little-endian, fields aligned to 4.
std::string le32(std::uint32_t x) {
    std::string out;
    // Lowest byte first: 0x821 becomes 21 08 00 00.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((x >> (8 * i)) & 0xFF);
    return out;
}
// None of the eight bytes is zero, so a rewrite that cleared this field would not compare equal.
const std::string creation_time("\x65\x2d\x7e\x48\x16\x93\xdd\x01", 8);
// Offsets count from the start of the value, so the padding depends on the hex text. "0x20" and
// its NUL take 5 bytes, padded to 6; the two versions bring that to 10, padded to 12, where the
// body starts. With no text the body starts at 8. The version is written as one byte and a zero,
// which holds up to 255.
std::string record(std::string hex, std::uint16_t version, std::string body) {
    std::string out = hex + '\0';
    if (out.size() % 2) out += '\0';
    out += static_cast<char>(version);
    out += '\0';
    out += static_cast<char>(version);
    out += '\0';
    while (out.size() % 4) out += '\0';
    return out + body;
}

TEST(samba_attributes, EveryFormSambaWritesIsRead) {
    struct read_case {
        const char* what;
        std::string value;
        std::uint8_t bits;
    };
    const std::string eight(8, '\0');
    // The record wins over the text where both are present: version 3 behind "0x20" gives 0x06. In
    // version 5 the first word says whether the attributes count, as 0x11 does and 0x10 does not.
    // Of 0x8B0 only 0x20 is left, since 0x10, 0x80 and 0x800 are dropped. An unknown version falls
    // back on the text, and a value that cannot be read gives 0.
    const read_case cases[] = {
        {"hex text", "0x27", 0x27},
        {"hex text, capital X, NUL", std::string("0X3\0", 4), 0x03},
        {"version 5", record("", 5, le32(0x11) + le32(0x03) + creation_time), 0x03},
        {"version 5 without a valid attribute", record("", 5, le32(0x10) + le32(0x03) + eight), 0},
        {"version 4", record("", 4, le32(0x51) + le32(0x21) + eight + eight), 0x21},
        {"version 3 behind hex text",
         record("0x20", 3, le32(0x01) + le32(0x06) + le32(0) + eight + eight + eight + eight),
         0x06},
        {"version 2", record("0x1", 2, le32(0) + le32(0x01) + le32(0) + eight + eight), 0x01},
        {"version 1", record("0x24", 1, le32(0x24) + le32(0) + eight + eight + eight + eight),
         0x24},
        {"folder bit and others are not ours", record("", 5, le32(0x11) + le32(0x8B0) + eight),
         0x20},
        {"unknown version: the hex text", record("0x2", 9, le32(0x01) + le32(0x01)), 0x02},
        {"record cut short", record("", 5, le32(0x11)), 0},
        {"no value", "", 0},
        {"not Samba's", "garbage", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(host::samba_attribute_bits(c.value), c.bits) << c.what;
}

TEST(samba_attributes, ChangingThemKeepsTheRestOfTheRecord) {
    // The first word gains 0x01, which makes the attributes count. In the second, 0x880 becomes
    // 0x821: 0x800 is kept, 0x80 goes and the new 0x21 comes in. The creation time stays as it
    // was.
    const std::string v5 = record("", 5, le32(0x10) + le32(0x880) + creation_time);
    const std::string changed = host::samba_attribute_value(v5, 0x21);
    EXPECT_EQ(changed, record("", 5, le32(0x11) + le32(0x821) + creation_time));
    EXPECT_EQ(host::samba_attribute_bits(changed), 0x21);

    // Here the attributes stand twice, in the hex text and in the record, and both must change
    // together. The 32 filler bytes show that the rest is carried over.
    const std::string v3 =
        record("0x20", 3, le32(0x01) + le32(0x20) + le32(0) + std::string(32, '\x07'));
    EXPECT_EQ(host::samba_attribute_value(v3, 0x23),
              record("0x23", 3, le32(0x01) + le32(0x23) + le32(0) + std::string(32, '\x07')));

    // Without a record the plain hex text is written, and no attributes at all still give "0x0",
    // not an empty value.
    EXPECT_EQ(host::samba_attribute_value("", 0x27), "0x27");
    EXPECT_EQ(host::samba_attribute_value("0x1", 0), "0x0");
}

TEST_F(attr_fixture, SambaRecordOnAFileIsReadAndKeptWhenChanged) {
    const std::string v5 = record("", 5, le32(0x11) + le32(0x03) + creation_time);
    ASSERT_EQ(setxattr(file.c_str(), "user.DOSATTRIB", v5.data(), v5.size(), 0), 0);
    std::uint8_t attributes = 0;
    ASSERT_EQ(host::get_file_attributes("F:\\DATA\\FILE.DAT", attributes), host::dos_ok);
    EXPECT_EQ(attributes, host::attr_read_only | host::attr_hidden);
    // Replaces 0x03 by 0x20 inside the record; the plain text "0x20" in its place would lose the
    // creation time.
    ASSERT_EQ(host::set_file_attributes("F:\\DATA\\FILE.DAT", host::attr_archive), host::dos_ok);
    EXPECT_EQ(xattr_text(file, "user.DOSATTRIB"),
              record("", 5, le32(0x11) + le32(0x20) + creation_time));
}

TEST_F(attr_fixture, NewFilesAreMadeExclusivelyWithTheirAttributesAndNeverThroughALink) {
    int handle = -1;
    ASSERT_EQ(host::create_new_file("F:\\DATA\\NEW.TMP", host::attr_shareable, handle),
              host::dos_ok);
    std::size_t count = 0;
    const std::string text = "new";
    ASSERT_EQ(host::write_file(handle, std::as_bytes(std::span(text.data(), text.size())), count),
              host::dos_ok);
    EXPECT_EQ(host::close_file(handle), host::dos_ok);
    std::uint8_t attributes = 0;
    ASSERT_EQ(host::get_file_attributes("F:\\DATA\\NEW.TMP", attributes), host::dos_ok);
    EXPECT_EQ(attributes, host::attr_shareable);  // before any rename
    // The name differs from the existing file's only in case, which is enough for it to count as
    // taken.
    EXPECT_EQ(host::create_new_file("F:\\DATA\\new.tmp", 0, handle), host::dos_file_exists);

    // The name is taken by a link that leads out of the volume, and the answer is access denied,
    // not the "file exists" that a plain file gave above.
    std::filesystem::create_symlink(net.at("outside/planted"), net.at("sys/DATA/PLANT.TMP"));
    EXPECT_EQ(host::create_new_file("F:\\DATA\\PLANT.TMP", 0, handle), host::dos_access_denied);
    EXPECT_FALSE(host_file_exists(net.at("outside/planted")));

    // The attributes come with the file moved in: FILE.DAT had none before and is shareable now.
    ASSERT_EQ(host::replace_file("F:\\DATA\\NEW.TMP", "F:\\DATA\\FILE.DAT"), host::dos_ok);
    EXPECT_EQ(read_host_file(file), "new");
    ASSERT_EQ(host::get_file_attributes("F:\\DATA\\FILE.DAT", attributes), host::dos_ok);
    EXPECT_EQ(attributes, host::attr_shareable);
}

}  // namespace
