/*
 * Checks that replace_text_file swaps the whole contents of a file, sets the attributes asked for
 * and leaves no other file in the folder. Results are looked at from both sides: contents and
 * folder listing through the host path, attributes through the DOS path. The last test lets two
 * processes replace one file while the parent keeps reading it.
 */
#include "sys/replace_text.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"
#include "kit/temp_network.h"

using namespace sys;

namespace {

TEST(replace_text, NewContentsWithTheirAttributesAndNothingLeftBeside) {
    temp_network net;
    write_host_file(net.at("vol1/DATA.ZEP"), "old\r\n");
    // Read-only is asked for on the result, so the new text must get in although the file ends up
    // closed to writing.
    ASSERT_EQ(replace_text_file("VOL1:\\DATA.ZEP", "new\r\n",
                                host::attr_shareable | host::attr_read_only),
              data_ok);
    EXPECT_EQ(read_host_file(net.at("vol1/DATA.ZEP")), "new\r\n");
    std::uint8_t attributes = 0;
    ASSERT_EQ(host::get_file_attributes("VOL1:\\DATA.ZEP", attributes), host::dos_ok);
    // Masked to the two requested bits, so others may be set without failing the test.
    EXPECT_EQ(attributes & (host::attr_shareable | host::attr_read_only),
              host::attr_shareable | host::attr_read_only);
    // The listing must hold the file alone, which catches a temporary file left behind.
    EXPECT_EQ(files_in(net.at("vol1")), std::vector<std::string>{"DATA.ZEP"});
}

TEST(replace_text, OldAttributesAreKeptBesideTheAddedOnes) {
    temp_network net;
    write_host_file(net.at("vol1/DATA.ZEP"), "old\r\n");
    // Hidden is set on the old file and not passed to the call, so it can reach the new one only
    // by being carried over.
    ASSERT_EQ(host::set_file_attributes("VOL1:\\DATA.ZEP", host::attr_hidden), host::dos_ok);
    ASSERT_EQ(replace_text_file("VOL1:\\DATA.ZEP", "new\r\n", host::attr_shareable), data_ok);
    std::uint8_t attributes = 0;
    ASSERT_EQ(host::get_file_attributes("VOL1:\\DATA.ZEP", attributes), host::dos_ok);
    EXPECT_EQ(attributes & (host::attr_hidden | host::attr_shareable),
              host::attr_hidden | host::attr_shareable);
}

TEST(replace_text, ReadOnlyFileIsRefusedAndKept) {
    temp_network net;
    write_host_file(net.at("vol1/DATA.ZEP"), "old\r\n");
    // A file that is read-only beforehand is refused, even though the caller asks for the same
    // attribute. The old text must stay and the attempt must leave nothing beside it.
    ASSERT_EQ(host::set_file_attributes("VOL1:\\DATA.ZEP", host::attr_read_only), host::dos_ok);
    EXPECT_EQ(replace_text_file("VOL1:\\DATA.ZEP", "new\r\n", host::attr_read_only).dos_error(),
              host::dos_access_denied);
    EXPECT_EQ(read_host_file(net.at("vol1/DATA.ZEP")), "old\r\n");
    EXPECT_EQ(files_in(net.at("vol1")), std::vector<std::string>{"DATA.ZEP"});
}

TEST(replace_text, MissingFolderFailsWithPathNotFound) {
    temp_network net;
    // The missing folder must be told apart from a missing file, which has an error of its own.
    EXPECT_EQ(replace_text_file("VOL1:\\NOWHERE\\DATA.ZEP", "x").dos_error(),
              host::dos_path_not_found);
}

// Two writers replacing one file at once: each gets a temporary file of its
// own, so every write succeeds and every read sees one version whole.
TEST(replace_text, ConcurrentWritersNeverTearTheFile) {
    temp_network net;
    // The versions differ in letter and in length, 3002 and 5000 bytes, so a mixed or shortened
    // read equals neither.
    const std::string versions[2] = {std::string(3000, 'a') + "\r\n", std::string(5000, 'b')};
    // Written before the fork, so that the first read already finds a whole version.
    ASSERT_EQ(replace_text_file("VOL1:\\DATA.ZEP", versions[0]), data_ok);
    constexpr int rounds = 300;
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        if (writers[w] == 0) {
            for (int i = 0; i < rounds; ++i) {
                // A child reports failure by its exit code, since a gtest failure recorded there
                // would not reach the parent. _exit also skips the destructors, so the child does
                // not run that of the inherited net.
                if (replace_text_file("VOL1:\\DATA.ZEP", versions[w]) != data_ok) _exit(1);
            }
            _exit(0);
        }
    }
    int torn = 0;
    for (int i = 0; i < rounds; ++i) {
        const std::string now = read_host_file(net.at("vol1/DATA.ZEP"));
        if (now != versions[0] && now != versions[1]) ++torn;
    }
    // Both writers must have ended before the folder is listed, or a temporary file still in use
    // would be counted.
    for (const pid_t writer : writers) {
        int status = -1;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer's replace failed";
    }
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(files_in(net.at("vol1")), std::vector<std::string>{"DATA.ZEP"});
}

}  // namespace
