// Whether the configuration's bindery settings count: judged on the file that
// was read and the folders it stands in, never on a path looked at again.

#include "host/config/config_trust.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "host/config/config.h"
#include "kit/safe_folder.h"
#include "kit/temp_network.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t user = 65534;  // nobody
// Only has to differ from user and from root; chown takes the number, so no such account need
// exist.
constexpr uid_t other = 65533;

// The group gets the same number as the owner. The mode is set by chmod because the umask would
// trim one given at creation, and cases such as 0666 need every bit. A failed ASSERT leaves only
// this helper, so the calling test goes on.
void own(const std::string& path, uid_t owner, mode_t mode) {
    ASSERT_EQ(chown(path.c_str(), owner, owner), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

std::string load(const std::string& path) {
    setenv("ZEPNET", path.c_str(), 1);
    std::string error;
    EXPECT_TRUE(host::load_network_config(error)) << error;
    return error;
}

class config_trust : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!safe.usable) GTEST_SKIP() << "needs root and a build tree only root can change";
    }
    void TearDown() override {
        // The environment and the loaded configuration belong to the whole process and would
        // otherwise reach later tests.
        unsetenv("ZEPNET");
        host::set_config({});
    }
    safe_folder safe;
};

// A link that the user swaps between a configuration of their own, which
// names them a supervisor on the real network's volumes, and the trusted
// one: the settings read must never be the user's and count.
TEST_F(config_trust, LinkSwapAdmitsNobody) {
    constexpr int attempts = 440;
    fs::create_directories(safe.at("srv/sys"));
    const std::string volumes =
        "[[volume]]\nname = \"SYS\"\npath = \"" + safe.at("srv/sys") + "\"\n";
    write_host_file(safe.at("trusted.toml"),
                    volumes + "[bindery]\nsupervisor = \"ADMINISTRATOR\"\n");
    fs::create_directories(safe.at("own"));
    own(safe.at("own"), user, 0755);
    // Differs from the trusted file only in the supervisor, which is how the loop below tells
    // which of the two was read.
    write_host_file(safe.at("own/evil.toml"), volumes + "[bindery]\nsupervisor = \"NOBODY\"\n");
    own(safe.at("own/evil.toml"), user, 0644);
    const std::string link = safe.at("own/zepnet.toml");
    const std::string next = safe.at("own/next.toml");
    std::atomic<bool> stop{false};
    // Keeps switching the link while the main thread loads through it. The new link is made under
    // a second name and renamed over the old one, which replaces it in one step, so after the
    // first rename the link is never absent.
    std::thread swapper([&] {
        for (bool evil = false; !stop; evil = !evil) {
            std::error_code ec;
            // create_symlink fails on a name that exists. Errors go to ec because an exception
            // leaving the thread would end the program.
            fs::remove(next, ec);
            // The targets are relative to the link's own folder, so "../trusted.toml" is the file
            // beside "own".
            fs::create_symlink(evil ? "evil.toml" : "../trusted.toml", next, ec);
            if (!ec) fs::rename(next, link, ec);
        }
    });
    int admissions = 0, evil_read = 0, trusted_read = 0;
    for (int i = 0; i < attempts; ++i) {
        setenv("ZEPNET", link.c_str(), 1);
        std::string error;
        // A round that read nothing counts for neither file, as before the swapper's first rename,
        // when the link does not exist yet.
        if (!host::load_network_config(error) || host::config().source.empty()) continue;
        const bool evil = host::config().supervisor == "NOBODY";
        (evil ? evil_read : trusted_read)++;
        // An admission is the user's own file read and yet no fault found for that user. By now
        // the link may already point to the trusted file, which must not change the verdict.
        if (evil && host::trust_fault(host::config(), user, false).empty()) ++admissions;
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(admissions, 0) << "of " << attempts << " attempts";
    // Both files must have turned up, or the swap was not exercised and zero admissions would
    // prove nothing.
    EXPECT_GT(evil_read, 0);
    EXPECT_GT(trusted_read, 0);
    std::printf("link swap: %d admissions in %d attempts (%d read the user's file)\n", admissions,
                attempts, evil_read);
}

// What the loader holds: the file reached through the links, and the
// folders it really stands in, innermost first up to "/".
TEST_F(config_trust, OriginIsTheFileReachedThroughLinks) {
    fs::create_directories(safe.at("real/conf"));
    write_host_file(safe.at("real/conf/zepnet.toml"), "");
    // Two links lie on the way: link.toml leads to via/zepnet.toml, and via leads to real/conf.
    // Neither name may show up in the origin.
    fs::create_directory_symlink("real/conf", safe.at("via"));
    fs::create_symlink("via/zepnet.toml", safe.at("link.toml"));
    load(safe.at("link.toml"));
    ASSERT_TRUE(host::config().origin.has_value());
    const host::config_origin& origin = *host::config().origin;
    // Made canonical because the path of the temporary folder may itself run through links.
    const std::string real = fs::canonical(safe.at("real/conf")).string();
    EXPECT_EQ(origin.file.path, real + "/zepnet.toml");
    ASSERT_FALSE(origin.folders.empty());
    EXPECT_EQ(origin.folders.front().path, real);
    EXPECT_EQ(origin.folders.back().path, "/");
    // Counts the folders below "/": for /a/b that is 2, and with "/" itself the origin must hold
    // 3. The loop ends at "/", which is its own parent.
    std::size_t depth = 0;
    for (fs::path at = real; at != at.parent_path(); at = at.parent_path()) ++depth;
    EXPECT_EQ(origin.folders.size(), depth + 1);
    struct stat st {};
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    // The inode shows that the entry describes this very folder, not merely one with the same
    // name.
    EXPECT_EQ(origin.folders.front().inode, st.st_ino);
}

TEST_F(config_trust, RootRuleAndUserRule) {
    // A network of the user's own in a folder of theirs, beside a folder of
    // another user.
    for (const char* folder : {"mine/sys", "mine/floppy", "theirs"})
        fs::create_directories(safe.at(folder));
    // The drive folder is the user's as well, so that it is not the fault in the cases about files
    // and volumes.
    for (const char* folder : {"mine", "mine/sys", "mine/floppy"}) own(safe.at(folder), user, 0755);
    own(safe.at("theirs"), other, 0755);
    struct trust_case {
        const char* name;
        const char* config;  // below the safe folder
        uid_t file_owner;
        mode_t file_mode;
        mode_t folder_mode;  // of the configuration's folder
        const char* volume;  // below the safe folder
        uid_t reader;
        bool root;
        const char* fault;  // "" when trusted
    };
    // Root's file in root's folders counts even with a volume of another user, while the user's
    // own file needs a volume that is theirs too. Each refused case differs in one value from the
    // accepted case with the same configuration path: 0664 in place of 0644, for example, or
    // "theirs" in place of "mine/sys". With root as the reader, even a 0666 file in a 0777 folder
    // gives no fault.
    const trust_case cases[] = {
        {"root's file, root's folders", "conf/a.toml", 0, 0644, 0755, "theirs", user, false, ""},
        {"root himself", "mine/a.toml", user, 0666, 0777, "theirs", 0, true, ""},
        {"group may write the file", "conf/a.toml", 0, 0664, 0755, "theirs", user, false,
         "writable by group or others"},
        {"others may write the folder", "conf/a.toml", 0, 0644, 0757, "theirs", user, false,
         "its folder"},
        {"a sticky folder open to all", "conf/a.toml", 0, 0644, 01777, "theirs", user, false,
         "its folder"},
        {"another user's file", "conf/a.toml", other, 0644, 0755, "theirs", user, false,
         "is not owned by root"},
        {"the user's own network", "mine/a.toml", user, 0644, 0755, "mine/sys", user, false, ""},
        {"the user's file naming another's volume", "mine/a.toml", user, 0644, 0755, "theirs", user,
         false, "volume folder"},
        {"the user's file open to the group", "mine/a.toml", user, 0664, 0755, "mine/sys", user,
         false, "writable by group or others"},
        {"the user's file in a folder open to all", "mine/a.toml", user, 0644, 0777, "mine/sys",
         user, false, "writable by group or others"},
    };
    for (const trust_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = safe.at(c.config);
        const std::string folder = fs::path(file).parent_path().string();
        fs::create_directories(folder);
        write_host_file(file, "[[volume]]\nname = \"SYS\"\npath = \"" + safe.at(c.volume) +
                                  "\"\n[drives]\nA = \"" + safe.at("mine/floppy") +
                                  "\"\n[bindery]\nsupervisor = \"NOBODY\"\n");
        own(file, c.file_owner, c.file_mode);
        // Depends on the folder alone: "mine" is the user's and "conf" is root's, whoever owns the
        // file in it.
        const uid_t folder_owner = folder == safe.at("mine") ? user : 0;
        own(folder, folder_owner, c.folder_mode);
        // Owners and modes have to be in place by now, because the verdict is about the file as it
        // was when read.
        load(file);
        const std::string fault = host::trust_fault(host::config(), c.reader, c.root);
        if (*c.fault == '\0') {
            EXPECT_EQ(fault, "");
        } else {
            EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
        }
        // Takes back a mode such as 0777, so that no case leaves its folder open for the next.
        own(folder, folder_owner, 0755);
        fs::remove(file);
    }
}

TEST_F(config_trust, DriveFolderMustBeTheUsersToo) {
    fs::create_directories(safe.at("mine/sys"));
    // Stays root's, since the test runs as root and does not give it away. File, configuration
    // folder and volume are the user's, which leaves the drive folder as the one thing to object
    // to: for a user's own file, even a folder of root's is refused.
    fs::create_directories(safe.at("floppy"));
    for (const char* folder : {"mine", "mine/sys"}) own(safe.at(folder), user, 0755);
    write_host_file(safe.at("mine/a.toml"), "[[volume]]\nname = \"SYS\"\npath = \"" +
                                                safe.at("mine/sys") + "\"\n[drives]\nA = \"" +
                                                safe.at("floppy") + "\"\n");
    own(safe.at("mine/a.toml"), user, 0644);
    load(safe.at("mine/a.toml"));
    EXPECT_NE(host::trust_fault(host::config(), user, false).find("drive folder"),
              std::string::npos);
}

TEST_F(config_trust, SettingsNotReadFromAFileNeverCount) {
    host::network_config cfg;
    cfg.source = safe.at("zepnet.toml");
    // Filled in by hand, the settings name a source but have no origin from a real load, and that
    // alone must give a fault.
    EXPECT_NE(host::trust_fault(cfg, user, false), "");
    cfg.source.clear();
    // With no source there is no configuration to doubt, so the result is empty.
    EXPECT_EQ(host::trust_fault(cfg, user, false), "");
}

}  // namespace
