/*
 * Checks that a path opened beneath a root folder can never end up outside it, whatever symbolic
 * links or ".." parts it holds. The fixture lays out a root, a folder beside it and links that
 * stay inside, lead out or loop. One test runs a table of paths through both ways of walking and
 * compares the error numbers; the other opens a file through the DOS layer while a second thread
 * keeps turning a link on its path inward and outward.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "host/dos/dos_file.h"
#include "host/dos/dos_internal.h"
#include "kit/temp_network.h"

namespace fs = std::filesystem;

namespace {

struct beneath_fixture : ::testing::Test {
    temp_network net;
    std::string root = net.at("sys");
    void SetUp() override {
        write_host_file(net.at("sys/DATA/FILE"), "inside");
        write_host_file(net.at("outside/SECRET"), "outside");
        // A relative target counts from the folder the link lies in, so "../outside" in sys names
        // the folder beside the root. LOOP points at itself. PLANT names a missing file in an
        // existing folder, so a creating open that followed it would really make that file.
        fs::create_directory_symlink("DATA", net.at("sys/IN_REL"));
        fs::create_directory_symlink(net.at("sys/DATA"), net.at("sys/IN_ABS"));
        fs::create_symlink("../DATA/FILE", net.at("sys/DATA/FILE_LINK"));
        fs::create_directory_symlink(net.at("outside"), net.at("sys/OUT_ABS"));
        fs::create_directory_symlink("../outside", net.at("sys/OUT_REL"));
        fs::create_symlink("LOOP", net.at("sys/LOOP"));
        fs::create_symlink(net.at("outside/planted"), net.at("sys/PLANT"));
    }
};

TEST_F(beneath_fixture, OpensInsideAndRefusesEveryWayOut) {
    struct beneath_case {
        const char* relative;
        int flags;
        int error;  // 0: opens and reads "inside"
    };
    // Leaving the root gives EXDEV, and a link that may not or cannot be resolved gives ELOOP. An
    // absolute link is followed if it leads back inside, as IN_ABS does. In
    // "DATA/../../outside/SECRET" the first ".." returns to the root and the second would leave
    // it.
    const beneath_case cases[] = {
        {"DATA/FILE", O_RDONLY, 0},
        {"IN_REL/FILE", O_RDONLY, 0},
        {"IN_ABS/FILE", O_RDONLY, 0},
        {"DATA/FILE_LINK", O_RDONLY, 0},
        {"IN_REL/../DATA/./FILE", O_RDONLY, 0},
        {"OUT_ABS/SECRET", O_RDONLY, EXDEV},
        {"OUT_REL/SECRET", O_RDONLY, EXDEV},
        {"DATA/../../outside/SECRET", O_RDONLY, EXDEV},
        {"LOOP", O_RDONLY, ELOOP},
        {"PLANT", O_WRONLY | O_CREAT, EXDEV},
        {"DATA/MISSING", O_RDONLY, ENOENT},
        // O_NOFOLLOW keeps a link in the last name from being followed, even
        // one inside; links on the way are followed as ever.
        {"IN_REL/FILE", O_RDONLY | O_NOFOLLOW, 0},
        {"DATA/FILE_LINK", O_RDONLY | O_NOFOLLOW, ELOOP},
        {"PLANT", O_WRONLY | O_CREAT | O_NOFOLLOW, ELOOP},
    };
    // Both walks must give the same answer for every path, so callers need not know which one
    // served them.
    for (const auto how : {host::beneath_walk::kernel, host::beneath_walk::by_hand}) {
        for (const auto& c : cases) {
            host::unique_fd fd;
            const int err = host::open_beneath(root, c.relative, c.flags, 0666, fd, how);
            const auto label = std::string(c.relative) +
                               (how == host::beneath_walk::kernel ? " (kernel)" : " (by hand)");
            EXPECT_EQ(err, c.error) << label;
            if (c.error != 0) continue;
            char buf[16] = {};
            // One byte less than the buffer, so the text stays ended by a NUL for the comparison;
            // 6 is the length of "inside".
            EXPECT_EQ(read(fd.get(), buf, sizeof buf - 1), 6) << label;
            EXPECT_STREQ(buf, "inside") << label;
        }
    }
    EXPECT_FALSE(host_file_exists(net.at("outside/planted")));
}

// A link swapped back and forth between a folder inside and one outside
// while files are opened through it: no open may ever reach the outside.
TEST_F(beneath_fixture, SwappedLinkNeverLeadsAnOpenOut) {
    // The same name as the file outside but with other contents, so the bytes read tell which
    // folder an open reached.
    write_host_file(net.at("sys/DATA/SECRET"), "inside");
    fs::create_directory_symlink(net.at("sys/DATA"), net.at("sys/SWAP_IN"));
    fs::create_directory_symlink(net.at("outside"), net.at("sys/SWAP_OUT"));
    fs::create_directory_symlink(net.at("sys/DATA"), net.at("sys/SWAP"));
    std::atomic<bool> stop = false;
    std::thread swapper([&] {
        const std::string in = net.at("sys/SWAP_IN"), out = net.at("sys/SWAP_OUT");
        const std::string swap = net.at("sys/SWAP");
        for (bool outward = true; !stop; outward = !outward) {
            // Keep both spare links: swap one into place, then restore it.
            const std::string& from = outward ? out : in;
            // The rename puts the new link over the old one in one step, so SWAP never goes
            // missing. It also frees the ".next" name, which copy_symlink needs for the next
            // round.
            fs::copy_symlink(from, swap + ".next");
            std::rename((swap + ".next").c_str(), swap.c_str());
        }
    });
    int opened = 0, escaped = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (int i = 0; i < 20000 && std::chrono::steady_clock::now() < deadline; ++i) {
        int handle = -1;
        // A refusal is the right answer while the link points outward, so it is passed over and
        // not counted.
        if (host::open_file("F:\\SWAP\\SECRET", host::open_access::read, handle) != host::dos_ok)
            continue;
        ++opened;
        std::byte buf[16];
        std::size_t count = 0;
        EXPECT_EQ(host::read_file(handle, buf, count), host::dos_ok);
        if (std::string(reinterpret_cast<const char*>(buf), count) == "outside") ++escaped;
        EXPECT_EQ(host::close_file(handle), host::dos_ok);
    }
    // Must come before the join, which would otherwise wait for ever. Nothing above may leave the
    // test early, since destroying a running thread object ends the program.
    stop = true;
    swapper.join();
    // Without one successful open, the count of escapes would prove nothing.
    EXPECT_GT(opened, 0);
    EXPECT_EQ(escaped, 0) << "of " << opened << " opens";
}

}  // namespace
