#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/dos_error.h"
#include "host/dos_file.h"
#include "kit/temp_network.h"

namespace {

std::string xattr_text(const std::string& path, const char* name) {
    char buf[64];
    const ssize_t n = getxattr(path.c_str(), name, buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
}

struct attr_fixture : ::testing::Test {
    temp_network net;
    std::string file = net.at("sys/DATA/FILE.DAT");
    void SetUp() override {
        write_host_file(file, "data");
        std::filesystem::create_directories(net.at("sys/DATA/SUB"));
    }
};

TEST_F(attr_fixture, KeptInExtendedAttributesAndSurviveCopies) {
    std::uint8_t attributes = 0xff;
    ASSERT_EQ(host::get_file_attributes("F:\\DATA\\FILE.DAT", attributes), 0);
    EXPECT_EQ(attributes, 0);

    const std::uint8_t all = host::attr_read_only | host::attr_hidden | host::attr_system |
                             host::attr_archive | host::attr_shareable;
    ASSERT_EQ(host::set_file_attributes("f:\\data\\file.dat", all), 0);
    EXPECT_EQ(xattr_text(file, "user.DOSATTRIB"), "0x27");  // the form Samba reads
    EXPECT_EQ(xattr_text(file, "user.zep.shareable"), "1");

    // Read back through a fresh look-up, then from a copy made with cp -a.
    ASSERT_EQ(host::get_file_attributes("SYS:\\DATA\\FILE.DAT", attributes), 0);
    EXPECT_EQ(attributes, all);
    const std::string copy = "cp -a '" + file + "' '" + net.at("sys/DATA/COPY.DAT") + "'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    ASSERT_EQ(host::get_file_attributes("F:\\DATA\\COPY.DAT", attributes), 0);
    EXPECT_EQ(attributes, all);

    ASSERT_EQ(host::set_file_attributes("F:\\DATA\\COPY.DAT", host::attr_archive), 0);
    ASSERT_EQ(host::get_file_attributes("F:\\DATA\\COPY.DAT", attributes), 0);
    EXPECT_EQ(attributes, host::attr_archive);
    EXPECT_EQ(xattr_text(net.at("sys/DATA/COPY.DAT"), "user.zep.shareable"), "");
}

TEST_F(attr_fixture, DerivedBitsAreRefused) {
    struct refuse_case {
        const char* path;
        std::uint8_t attributes;
        int error;
    };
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
    std::uint8_t attributes = 0;
    ASSERT_EQ(host::get_file_attributes("F:\\DATA\\SUB", attributes), 0);
    EXPECT_EQ(attributes, host::attr_directory);
}

TEST_F(attr_fixture, ReadOnlyBlocksWritingDeletingAndRenaming) {
    ASSERT_EQ(host::set_file_attributes("F:\\DATA\\FILE.DAT", host::attr_read_only), 0);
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
    EXPECT_EQ(read_host_file(file), "data");

    ASSERT_EQ(host::open_file("F:\\DATA\\FILE.DAT", host::open_access::read, handle), 0);
    EXPECT_EQ(host::close_file(handle), 0);
    ASSERT_EQ(host::set_file_attributes("F:\\DATA\\FILE.DAT", 0), 0);
    EXPECT_EQ(host::replace_file("F:\\DATA\\NEW.TMP", "F:\\DATA\\FILE.DAT"), 0);
    EXPECT_EQ(read_host_file(file), "new");
    EXPECT_EQ(host::delete_file("F:\\DATA\\FILE.DAT"), 0);
    EXPECT_FALSE(host_file_exists(file));
}

}  // namespace
