#include "host/config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kit/temp_network.h"

namespace {

struct config_fixture : ::testing::Test {
    temp_network net;
    std::string path = net.at("test.toml");

    // Loads `text` as the configuration; returns the error line ("" when none).
    std::string load(const std::string& text) {
        write_host_file(path, text);
        setenv("ZEPNET", path.c_str(), 1);
        std::string error;
        const bool ok = host::load_network_config(error);
        EXPECT_EQ(ok, error.empty()) << error;
        return error;
    }
};

TEST_F(config_fixture, ReadsEverySetting) {
    ASSERT_EQ(load("[[volume]]\nname = \"sys\"\npath = \"/srv/sys\"\n"
                   "[[volume]]\nname = \"VOL1\"\npath = \"/srv/vol1\"\n"
                   "[drives]\nf = 'SYS:\\'\nA = \"/media/floppy\"\n"
                   "[workstation]\nconnection = 255\nadapter = \"mono\"\nbell = false\n"
                   "[bindery]\nsupervisor = \"boss\"\n"
                   "[[group]]\nname = \"admin\"\nmembers = [\"alice\", \"Bob\"]\n"
                   "[shell]\nsemaphores = 'SYS:\\SEM'\n"),
              "");
    const host::network_config& cfg = host::config();
    EXPECT_EQ(cfg.source, path);
    ASSERT_EQ(cfg.volumes.size(), 2u);
    EXPECT_EQ(cfg.volumes[0].name, "SYS");
    EXPECT_EQ(cfg.volumes[1].path, "/srv/vol1");
    EXPECT_EQ(cfg.drives.at('F'), "SYS:\\");
    EXPECT_EQ(cfg.drives.at('A'), "/media/floppy");
    EXPECT_EQ(cfg.connection, 255);
    EXPECT_TRUE(cfg.mono);
    EXPECT_FALSE(cfg.bell);
    EXPECT_EQ(cfg.supervisor, "BOSS");
    ASSERT_EQ(cfg.groups.size(), 1u);
    EXPECT_EQ(cfg.groups[0].name, "ADMIN");
    EXPECT_EQ(cfg.groups[0].members, (std::vector<std::string>{"ALICE", "BOB"}));
    EXPECT_EQ(cfg.semaphore_dir, "SYS:\\SEM");
}

TEST_F(config_fixture, MissingFileIsEmpty) {
    setenv("ZEPNET", net.at("none.toml").c_str(), 1);
    std::string error;
    ASSERT_TRUE(host::load_network_config(error));
    EXPECT_TRUE(host::config().volumes.empty());
    EXPECT_TRUE(host::config().drives.empty());
    EXPECT_FALSE(host::config().connection.has_value());
}

TEST_F(config_fixture, FaultsAreOneLineWithFileAndLine) {
    struct fault_case {
        const char* text;
        int line;
        const char* fault;  // part of the message
    };
    const std::string vol = "[[volume]]\nname = \"SYS\"\npath = \"/srv\"\n";  // lines 1-3
    const fault_case cases[] = {
        {"[drives\nF = 1\n", 1, ""},
        {"a = \"unterminated\n", 1, ""},
        {"\n\n[workstation]\nconnection = 0\n", 4, "connection"},
        {"[workstation]\nconnection = 256\n", 2, "connection"},
        {"[workstation]\nconnection = \"3\"\n", 2, "connection"},
        {"[workstation]\nadapter = \"vga\"\n", 2, "adapter"},
        {"[workstation]\nbell = 1\n", 2, "bell"},
        {"[drives]\nFF = \"/x\"\n", 2, "single letter"},
        {"[drives]\n1 = \"/x\"\n", 2, "single letter"},
        {"[drives]\nF = 3\n", 2, "drive F"},
        {"[drives]\nF = 'NOVOL:\\'\n", 2, "unknown volume"},
        {"[drives]\nF = \"relative/dir\"\n", 2, "drive F"},
        {"[[volume]]\nname = \"SYS\"\n", 1, "volume path missing"},
        {"[[volume]]\nname = \"SYS\"\npath = \"\"\n", 3, "volume path missing"},
        {"[[volume]]\npath = \"/x\"\n", 1, "volume name missing"},
        {"[[volume]]\nname = \"S\"\npath = \"/x\"\n", 2, "volume name"},
        {"[[volume]]\nname = 5\npath = \"/x\"\n", 2, "volume name"},
        {"volume = 3\n", 1, "volume"},
        {"[[group]]\nname = \"G\"\nmembers = \"ALICE\"\n", 3, "members"},
        {"[bindery]\nsupervisor = 1\n", 2, "supervisor"},
        {"[shell]\nsemaphores = true\n", 2, "semaphores"},
    };
    for (const auto& c : cases) {
        const std::string error = load(c.text);
        EXPECT_EQ(error.rfind(path + ":" + std::to_string(c.line) + ": ", 0), 0u)
            << c.text << " gave: " << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.text << " gave: " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    const std::string dup = load(vol + "[[volume]]\nname = \"sys\"\npath = \"/other\"\n");
    EXPECT_EQ(dup, path + ":5: duplicate volume name 'SYS'");
}

}  // namespace
