/*
 * Follows a DOS path on its way to a host path: the text is split into drive, volume and names,
 * the names are applied to a folder, and the result is looked up in real host folders without
 * regard to case. The first two steps are tested on plain values, the rest on a temporary network.
 * Paths without a drive depend on the working directory, which the whole process shares, so the
 * fixture puts it back after each test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_internal.h"
#include "kit/temp_network.h"

namespace {

TEST(parse_dos_path, TakesPrefixesAndNamesApart) {
    struct parse_case {
        const char* path;
        // An upper-case letter, or 0 when the path has no drive prefix.
        char drive;
        const char* volume;
        // True when a separator follows the prefix or starts the path; "b:" and "sys:login" are
        // relative.
        bool absolute;
        std::vector<std::string> names;
    };
    // Parsing only splits: ".." stays in the list and "login" keeps its case. Both separators
    // count, and a doubled one adds no empty name. A colon marks a prefix only in the first part,
    // so "\\dir\\a:b" keeps "a:b" as a name.
    const parse_case cases[] = {
        {"A:\\DIR\\FILE.EXT", 'A', "", true, {"DIR", "FILE.EXT"}},
        {"\\DIR\\FILE", 0, "", true, {"DIR", "FILE"}},
        {"FILE", 0, "", false, {"FILE"}},
        {"SYS:\\LOGIN\\AUTOLOG\\LOGGED", 0, "SYS", true, {"LOGIN", "AUTOLOG", "LOGGED"}},
        {"sys:login", 0, "SYS", false, {"login"}},
        {"b:", 'B', "", false, {}},
        {"a:..\\..", 'A', "", false, {"..", ".."}},
        {"F:/mixed\\seps//x", 'F', "", true, {"mixed", "seps", "x"}},
        {"\\dir\\a:b", 0, "", true, {"dir", "a:b"}},
    };
    for (const auto& c : cases) {
        host::dos_path_parts parts;
        ASSERT_EQ(host::parse_dos_path(c.path, parts), host::dos_ok) << c.path;
        EXPECT_EQ(parts.drive, c.drive) << c.path;
        EXPECT_EQ(parts.volume, c.volume) << c.path;
        EXPECT_EQ(parts.absolute, c.absolute) << c.path;
        EXPECT_EQ(parts.components, c.names) << c.path;
    }
    host::dos_path_parts parts;
    EXPECT_EQ(host::parse_dos_path(":X", parts), host::dos_path_not_found);
    // The explicit length keeps the zero byte and the B in the view; from the bare literal the
    // view would end after "A".
    EXPECT_EQ(host::parse_dos_path(std::string_view("A\0B", 3), parts), host::dos_path_not_found);
    // A single character before the colon is taken as a drive, and a digit is not a valid one.
    EXPECT_EQ(host::parse_dos_path("1:X", parts), host::dos_invalid_drive);
}

TEST(apply_components, DotDotStopsAtTheRoot) {
    struct apply_case {
        std::vector<std::string> dir, names, expected;
    };
    // In the third row the first ".." removes "A" and the other two find nothing left to remove,
    // so the list ends empty without an error.
    const apply_case cases[] = {
        {{}, {"..", "..", "etc", "passwd"}, {"etc", "passwd"}},
        {{"A", "B"}, {"..", "C"}, {"A", "C"}},
        {{"A"}, {".", "..", "..", ".."}, {}},
        {{"A"}, {"B", ".", "C"}, {"A", "B", "C"}},
    };
    for (const auto& c : cases) {
        // The call changes its list in place, so it works on a copy of the row.
        std::vector<std::string> dir = c.dir;
        host::apply_components(dir, c.names);
        EXPECT_EQ(dir, c.expected) << ::testing::PrintToString(c.names);
    }
}

// Resolution on a real network: F: and SYS: are the SYS volume, W: is VOL1,
// A: the diskette folder, C: the host root.
struct resolve_fixture : ::testing::Test {
    temp_network net;
    std::string saved_cwd = std::filesystem::current_path().string();

    void SetUp() override {
        write_host_file(net.at("sys/LOGIN/AUTOLOG/LOGGED"), "");
        // Two names that differ only in case, which needs a case-sensitive host file system. They
        // show that an exact match wins over a case-blind one.
        write_host_file(net.at("sys/Data/Notes.txt"), "x");
        write_host_file(net.at("sys/Data/notes.TXT"), "exact");
        write_host_file(net.at("sys/Data/ReadMe"), "x");
        write_host_file(net.at("floppy/DISK.ITM"), "x");
        write_host_file(net.at("outside/secret"), "x");
        // Decoys where a clamped ".." lands, so a resolved path proves the clamp.
        write_host_file(net.at("sys/etc/passwd"), "decoy");
        write_host_file(net.at("sys/outside/secret"), "decoy");
    }
    // Runs before net is destroyed, so the process no longer stands in one of its folders by then.
    void TearDown() override { std::filesystem::current_path(saved_cwd); }
};

TEST_F(resolve_fixture, MapsDrivesAndVolumesToHostPaths) {
    struct resolve_case {
        const char* dos;
        host::dos_error error;
        const char* host;  // below net.root
    };
    // Parts that exist take their host spelling, while a last name that does not exist keeps the
    // case it was typed in: "new.FILE" stays as it is below LOGIN/AUTOLOG. A missing folder on the
    // way is an error, and an unknown drive and an unknown volume give the same one.
    const resolve_case cases[] = {
        {"SYS:\\LOGIN\\AUTOLOG\\LOGGED", host::dos_ok, "sys/LOGIN/AUTOLOG/LOGGED"},
        {"sys:\\login\\autolog\\logged", host::dos_ok, "sys/LOGIN/AUTOLOG/LOGGED"},
        {"SYS:LOGIN", host::dos_ok, "sys/LOGIN"},
        {"f:/login\\AutoLog/new.FILE", host::dos_ok, "sys/LOGIN/AUTOLOG/new.FILE"},
        {"F:\\data\\README", host::dos_ok, "sys/Data/ReadMe"},
        {"F:\\DATA\\Notes.txt", host::dos_ok, "sys/Data/Notes.txt"},
        {"F:\\DATA\\notes.TXT", host::dos_ok, "sys/Data/notes.TXT"},
        {"A:DISK.ITM", host::dos_ok, "floppy/DISK.ITM"},
        {"W:\\", host::dos_ok, "vol1"},
        {"F:\\NOWHERE\\FILE", host::dos_path_not_found, ""},
        {"Q:\\FILE", host::dos_invalid_drive, ""},
        {"NOVOL:\\FILE", host::dos_invalid_drive, ""},
        // ".." never leaves the drive's or volume's folder.
        {"F:..\\..\\..\\etc\\passwd", host::dos_ok, "sys/etc/passwd"},
        {"A:..\\..", host::dos_ok, "floppy"},
        {"SYS:\\..\\..\\outside\\secret", host::dos_ok, "sys/outside/secret"},
        {"F:/../..\\../LOGIN/./../LOGIN", host::dos_ok, "sys/LOGIN"},
        {"VOL1:..", host::dos_ok, "vol1"},
    };
    for (const auto& c : cases) {
        std::string host_path;
        EXPECT_EQ(host::resolve_path(c.dos, host_path), c.error) << c.dos;
        if (c.error == host::dos_ok) {
            // Normalizing works on the text alone and evens out differences such as doubled
            // separators before the comparison.
            EXPECT_EQ(std::filesystem::path(host_path).lexically_normal(),
                      std::filesystem::path(net.at(c.host)).lexically_normal())
                << c.dos;
        }
    }
}

TEST_F(resolve_fixture, LinksLeadingOutOfAVolumeAreRefused) {
    std::filesystem::create_directory_symlink(net.at("outside"), net.at("sys/ESCAPE"));
    std::string host_path;
    EXPECT_EQ(host::resolve_path("F:\\ESCAPE\\SECRET", host_path), host::dos_access_denied);
    // The link itself is refused as well, not just names below it.
    EXPECT_EQ(host::resolve_path("F:\\ESCAPE", host_path), host::dos_access_denied);

    // A link to a file that does not exist yet would create it outside.
    std::filesystem::create_symlink(net.at("outside/planted"), net.at("sys/PLANT"));
    EXPECT_EQ(host::resolve_path("F:\\PLANT", host_path), host::dos_access_denied);
    int handle = 0;
    EXPECT_EQ(host::create_file("F:\\PLANT", 0, handle), host::dos_access_denied);
    // The lower-case name finds the link PLANT, so the refusal also has to hold after a case-blind
    // match.
    EXPECT_EQ(host::open_append("F:\\plant", handle), host::dos_access_denied);
    EXPECT_FALSE(host_file_exists(net.at("outside/planted")));
}

TEST_F(resolve_fixture, CurrentDriveFollowsTheWorkingDirectory) {
    std::filesystem::current_path(net.at("sys/Data"));
    // Drives count from 0 for A: here, so F: is 5. The drive is derived from the host working
    // directory, which lies below the sys folder.
    EXPECT_EQ(host::current_drive(), 'F' - 'A');
    const auto start_dir = host::current_directory('F' - 'A');
    ASSERT_TRUE(start_dir);
    // The path starts below the drive's root and has no leading backslash.
    EXPECT_EQ(*start_dir, "Data");
    std::string host_path;
    ASSERT_EQ(host::resolve_path("..\\LOGIN", host_path), host::dos_ok);
    EXPECT_EQ(host_path, net.at("sys/LOGIN"));
    ASSERT_EQ(host::resolve_path("\\LOGIN", host_path), host::dos_ok);
    EXPECT_EQ(host_path, net.at("sys/LOGIN"));

    // The name is given in lower case, yet the process ends up in the folder's real host spelling.
    EXPECT_EQ(host::change_directory("\\login\\autolog"), host::dos_ok);
    EXPECT_EQ(std::filesystem::current_path(), net.at("sys/LOGIN/AUTOLOG"));
    const auto changed_dir = host::current_directory('F' - 'A');
    ASSERT_TRUE(changed_dir);
    EXPECT_EQ(*changed_dir, "LOGIN\\AUTOLOG");
    // 25 is Z:, so 26 is the first number past the last drive.
    EXPECT_EQ(host::current_directory(26).code(), host::dos_invalid_drive);
    ASSERT_EQ(host::resolve_path("LOGGED", host_path), host::dos_ok);
    EXPECT_EQ(host_path, net.at("sys/LOGIN/AUTOLOG/LOGGED"));

    // Another drive keeps its own current directory; the host one stays.
    EXPECT_EQ(host::change_directory("W:\\"), host::dos_ok);
    EXPECT_EQ(host::change_directory("A:\\NONE"), host::dos_path_not_found);
    // The name exists but is a file, which counts as a missing path here.
    EXPECT_EQ(host::change_directory("A:\\DISK.ITM"), host::dos_path_not_found);
    EXPECT_EQ(std::filesystem::current_path(), net.at("sys/LOGIN/AUTOLOG"));

    // This folder lies beside the volumes and not in one, so it belongs to C:, the host root.
    std::filesystem::current_path(net.at("outside"));
    EXPECT_EQ(host::current_drive(), 'C' - 'A');
    ASSERT_EQ(host::resolve_path("secret", host_path), host::dos_ok);
    EXPECT_EQ(host_path, net.at("outside/secret"));
}

TEST_F(resolve_fixture, MissingDriveFolderIsDriveNotReady) {
    // The drive stays configured and only its folder is gone. That is a different error from the
    // invalid drive given for a letter with no mapping.
    std::filesystem::remove_all(net.at("floppy"));
    std::string host_path;
    EXPECT_EQ(host::resolve_path("A:\\DISK.ITM", host_path), host::dos_drive_not_ready);
    host::find_area area;
    EXPECT_EQ(host::find_first("A:*.*", 0, area), host::dos_drive_not_ready);
}

TEST_F(resolve_fixture, DriveDataComesFromTheFolder) {
    // This call counts drives from 1 for A:, so F: is 6, unlike current_directory, which counts
    // from 0.
    const auto data = host::get_drive_data('F' - 'A' + 1);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->bytes_per_sector, 512u);
    EXPECT_GT(data->total_clusters, 0u);
    EXPECT_LE(data->free_clusters, data->total_clusters);
    EXPECT_EQ(host::get_drive_data('Q' - 'A' + 1).code(), host::dos_invalid_drive);
}

}  // namespace
