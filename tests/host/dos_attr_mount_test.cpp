// Attributes on network mounts, through file systems that behave as the
// kernel's SMB client over Samba and as an NFSv4.1 server without extended
// attributes do.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/base/unique_fd.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_internal.h"
#include "kit/temp_network.h"

namespace {

// The first four bits make 0x27, the value expected in the SMB word below; shareable is the one
// bit that travels under its own attribute name.
constexpr std::uint8_t rhsac = host::attr_read_only | host::attr_hidden | host::attr_system |
                               host::attr_archive | host::attr_shareable;

// What a backend was told, once-messages kept once as the system keeps them.
struct told_messages {
    std::vector<std::string> lines;
    std::set<std::string> once;
    void add(const std::string& message, bool once_only) {
        // insert reports false for a text already in the set, so a repeated once-only message is
        // dropped; other messages skip the set and are listed each time, which lets a test count
        // repeats.
        if (once_only && !once.insert(message).second) return;
        lines.push_back(message);
    }
};

// The kernel's SMB client over a Samba share: the server's attribute word is
// user.cifs.dosattrib (4 bytes; a word of 0 changes nothing), Samba's own
// user.DOSATTRIB reads as missing and refuses to be set, other user
// attributes are the server's extended attributes.
class smb_client final : public host::xattr_backend {
  public:
    // The backend's calls are const; the server they stand for changes.
    mutable std::uint32_t server_word = 0x20;  // a new file: archive
    mutable std::map<std::string, std::string> server_xattrs;
    bool magic_known = true;  // false: behind a file system that hides the magic
    int refuse_word = 0;      // the server's answer to a new word
    bool user_xattrs = true;  // false: mounted nouser_xattr
    mutable told_messages told;

    // Follows getxattr: the length on success, or -1 with the reason in errno. set and remove
    // return the error number itself, with 0 for success, so the two styles must not be mixed up.
    ssize_t get(const host::xattr_place&, const char* attr, void* buf,
                std::size_t size) const override {
        const std::string name(attr);
        if (name == "user.cifs.dosattrib") {
            // A buffer below 4 bytes gets ERANGE, and so does a size of 0, which here does not ask
            // for the length.
            if (size < sizeof server_word) return fail(ERANGE);
            std::memcpy(buf, &server_word, sizeof server_word);
            return sizeof server_word;
        }
        // The word is answered above this check, here and in set, so a mount without user
        // attributes still keeps it. The case in which only shareable is refused depends on that
        // order.
        if (!user_xattrs) return fail(EOPNOTSUPP);
        const auto it = server_xattrs.find(name);
        if (name == "user.DOSATTRIB" || it == server_xattrs.end()) return fail(ENODATA);
        if (size < it->second.size()) return fail(ERANGE);
        std::memcpy(buf, it->second.data(), it->second.size());
        return static_cast<ssize_t>(it->second.size());
    }
    int set(const host::xattr_place&, const char* attr, std::string_view value) const override {
        const std::string name(attr);
        if (name == "user.cifs.dosattrib") {
            if (value.size() != sizeof server_word) return ERANGE;
            if (refuse_word) return refuse_word;
            std::uint32_t word = 0;
            std::memcpy(&word, value.data(), sizeof word);
            // A word of 0 is reported as success yet leaves the old word, so a caller that clears
            // all bits by sending 0 would see no error and no change.
            if (word != 0) server_word = word;
            return 0;
        }
        if (!user_xattrs) return EOPNOTSUPP;
        if (name == "user.DOSATTRIB") return EACCES;
        server_xattrs[name] = std::string(value);
        return 0;
    }
    int remove(const host::xattr_place&, const char* attr) const override {
        if (!user_xattrs) return EOPNOTSUPP;
        // Erasing a name that is not there still returns 0, so clearing shareable on a file
        // without it is no error.
        server_xattrs.erase(attr);
        return 0;
    }
    bool smb_mount(const host::xattr_place&) const override { return magic_known; }
    void tell(const std::string& message, bool once) const override { told.add(message, once); }

  private:
    static ssize_t fail(int err) {
        errno = err;
        return -1;
    }
};

// An NFSv4.1 mount of a server that carries no extended attributes.
class nfs_without_xattrs final : public host::xattr_backend {
  public:
    mutable told_messages told;
    ssize_t get(const host::xattr_place&, const char*, void*, std::size_t) const override {
        errno = EOPNOTSUPP;
        return -1;
    }
    int set(const host::xattr_place&, const char*, std::string_view) const override {
        return EOPNOTSUPP;
    }
    int remove(const host::xattr_place&, const char*) const override { return EOPNOTSUPP; }
    bool smb_mount(const host::xattr_place&) const override { return false; }
    void tell(const std::string& message, bool once) const override { told.add(message, once); }
};

// Each test gets a file of its own and an open descriptor. net stands before file because file's
// initializer calls it, and members are built in the order they are declared.
struct mount_fixture : ::testing::Test {
    temp_network net;
    std::string file = net.at("sys/DATA/FILE.DAT");
    host::unique_fd fd;
    void SetUp() override {
        write_host_file(file, "data");
        fd = host::unique_fd(open(file.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(fd);
    }
    // The place borrows the descriptor and points at the backend, so both must outlive it; the
    // tests pass it straight into a call.
    host::xattr_place place(const host::xattr_backend& backend) const {
        return host::xattr_place{fd.get(), nullptr, &backend};
    }
    // The message names the volume that holds the file and its mount point.
    void expect_names_volume(const std::string& message) const {
        // rfind from position 0 tests for a prefix. A failed ASSERT leaves only this helper, not
        // the test that called it.
        ASSERT_EQ(message.rfind("volume SYS (", 0), 0u) << message;
        // Takes the text between the brackets: "volume SYS (/a/b)" gives "/a/b", which must then
        // be the start of the file's path.
        const std::size_t open = message.find('(') + 1;
        const std::string mount = message.substr(open, message.find(')') - open);
        EXPECT_FALSE(mount.empty()) << message;
        EXPECT_EQ(file.rfind(mount, 0), 0u) << message;
    }
};

TEST_F(mount_fixture, SmbAttributesGoToTheClientsWordAndShareableToItsOwnName) {
    struct smb_case {
        const char* what;
        bool magic_known;
        std::uint32_t word_before;
        std::uint8_t attributes;
        std::uint32_t word_after;
    };
    // Only R, H, S, A (0x27) and normal (0x80) change in the word. From 0x2021, hidden gives
    // 0x2000 | 0x02 = 0x2002. Clearing 0x27 has to send 0x80, because the server would ignore a 0
    // and keep the old bits.
    const smb_case cases[] = {
        {"all of them", true, 0x20, rhsac, 0x27},
        {"detected by behaviour", false, 0x20, rhsac, 0x27},
        {"clearing all sends normal, not 0", true, 0x27, 0, 0x80},
        {"normal goes when a bit is set", true, 0x80, host::attr_read_only, 0x01},
        {"the server's other bits stay", true, 0x2021, host::attr_hidden, 0x2002},
    };
    for (const auto& c : cases) {
        smb_client smb;
        // With the magic hidden, smb_mount answers false, so the mount can be told only by how the
        // attribute calls answer.
        smb.magic_known = c.magic_known;
        smb.server_word = c.word_before;
        std::uint8_t stored = 0;
        EXPECT_EQ(host::set_place_attributes(place(smb), c.attributes, stored), host::dos_ok)
            << c.what;
        EXPECT_EQ(smb.server_word, c.word_after) << c.what;
        EXPECT_EQ(smb.server_xattrs.count("user.zep.shareable"),
                  (c.attributes & host::attr_shareable) ? 1u : 0u)
            << c.what;
        EXPECT_EQ(smb.server_xattrs.count("user.DOSATTRIB"), 0u) << c.what;
        if (c.magic_known) {
            EXPECT_EQ(stored, c.attributes) << c.what;
        }
        EXPECT_EQ(smb.told.lines.size(), 0u) << c.what;
    }
}

TEST_F(mount_fixture, AttributesTheServerSetAreListed) {
    smb_client smb;
    smb.server_word = 0x27;  // smbclient setmode +rhsa
    std::uint8_t attributes = 0;
    struct stat st {};
    ASSERT_EQ(fstat(fd.get(), &st), 0);
    ASSERT_EQ(host::place_attributes(place(smb), st, attributes), host::dos_ok);
    EXPECT_EQ(attributes,
              host::attr_read_only | host::attr_hidden | host::attr_system | host::attr_archive);
    // Nothing here changed the mode of the host file, so the answer must come from bit 0x01 of the
    // word.
    EXPECT_TRUE(host::place_read_only(place(smb)));
    smb.server_xattrs["user.zep.shareable"] = "1";
    // This reading takes a file type in place of a stat result, and must add the shareable bit
    // from its own name to the 0x27 of the word.
    ASSERT_EQ(host::place_attributes_of_type(place(smb), S_IFREG, attributes), host::dos_ok);
    EXPECT_EQ(attributes, rhsac);
}

TEST_F(mount_fixture, EveryRefusalOfAnSmbMountIsToldAndKeepsWhatItCan) {
    struct refusal_case {
        const char* what;
        int refuse_word;
        bool user_xattrs;
        std::uint8_t stored;  // what the entry holds afterwards
        const char* told;
    };
    // In the first case the word stays at 0x20, so archive remains and shareable is still written
    // beside it. In the second the word becomes 0x27 and shareable gets EOPNOTSUPP. A refusal of
    // one part must not stop the other.
    const refusal_case cases[] = {
        {"the server refuses the word", EACCES, true, host::attr_archive | host::attr_shareable,
         "the SMB server refused the attributes R, H, S, A"},
        {"the mount keeps no user attributes", 0, false,
         host::attr_read_only | host::attr_hidden | host::attr_system | host::attr_archive,
         "the SMB mount refused the shareable attribute"},
    };
    for (const auto& c : cases) {
        smb_client smb;
        smb.refuse_word = c.refuse_word;
        smb.user_xattrs = c.user_xattrs;
        std::uint8_t stored = 0;
        // The call fails although part of the change was kept, so a caller must read stored to
        // learn what holds now.
        EXPECT_NE(host::set_place_attributes(place(smb), rhsac, stored), host::dos_ok) << c.what;
        EXPECT_EQ(stored, c.stored) << c.what;
        ASSERT_EQ(smb.told.lines.size(), 1u) << c.what;
        const std::string& message = smb.told.lines.front();
        EXPECT_NE(message.find(c.told), std::string::npos) << message;
        EXPECT_NE(message.find(file), std::string::npos) << message;
        expect_names_volume(message);
    }
}

TEST_F(mount_fixture, WithoutExtendedAttributesReadOnlyIsKeptAndTheVolumeToldOnce) {
    nfs_without_xattrs nfs;
    std::uint8_t stored = 0;
    // Losing H, S, A and shareable counts as success here, unlike a refusal on an SMB mount;
    // stored shows what was kept.
    EXPECT_EQ(host::set_place_attributes(place(nfs), rhsac, stored), host::dos_ok);
    EXPECT_EQ(stored, host::attr_read_only);
    struct stat st {};
    ASSERT_EQ(fstat(fd.get(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    // Hidden cannot be kept, and leaving out read only clears it, hence the 0. Two calls have lost
    // attributes by now, yet the list must hold one line.
    EXPECT_EQ(host::set_place_attributes(place(nfs), host::attr_hidden, stored), host::dos_ok);
    EXPECT_EQ(stored, 0);
    ASSERT_EQ(nfs.told.lines.size(), 1u);
    EXPECT_NE(nfs.told.lines.front().find(
                  "the file system has no extended attributes; only read only is kept"),
              std::string::npos)
        << nfs.told.lines.front();
    expect_names_volume(nfs.told.lines.front());
}

// Opening a file for writing asks whether it is read only; a program that
// uses no attributes (the logout hook) must hear nothing about the volume.
TEST_F(mount_fixture, AskingForReadOnlyTellsNothingAboutTheVolume) {
    nfs_without_xattrs nfs;
    EXPECT_FALSE(host::place_read_only(place(nfs)));
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    EXPECT_TRUE(host::place_read_only(place(nfs)));
    EXPECT_TRUE(nfs.told.lines.empty());
    std::uint8_t attributes = 0;
    // Listing the attributes does tell the volume message, while the two read-only questions above
    // did not, though both answers come from the file's mode.
    ASSERT_EQ(host::place_attributes_of_type(place(nfs), S_IFREG, attributes), host::dos_ok);
    EXPECT_EQ(attributes, host::attr_read_only);
    EXPECT_EQ(nfs.told.lines.size(), 1u);
}

}  // namespace
