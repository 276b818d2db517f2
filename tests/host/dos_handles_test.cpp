/*
 * Drives the DOS-style handle calls (create, open, append, read, write, seek, close, rename,
 * delete, file times) on a temporary network of host folders. A test passes a drive or volume path
 * to a call, then compares the returned DOS error and the bytes or names left on the host. Host
 * helpers write and read the same files directly, so an expected result does not rest on the call
 * under test. Open handles take slots in a limited table, so what a test opens it also has to
 * close.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"
#include "kit/temp_network.h"

namespace {

// The span points into the caller's text and copies nothing, so the text must outlive the call.
// The length comes from the view, so a literal's closing zero byte is not part of the data.
std::span<const std::byte> bytes(std::string_view text) {
    return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

// End of file is a successful read with a count of 0. A failed read ends the loop as well and
// returns what came before it, so an error shows up as text that is too short.
std::string read_all(int handle, std::size_t chunk) {
    std::string text;
    std::vector<std::byte> buf(chunk);
    std::size_t count = 0;
    while (host::read_file(handle, buf, count) == host::dos_ok && count > 0)
        text.append(reinterpret_cast<const char*>(buf.data()), count);
    return text;
}

struct handle_fixture : ::testing::Test {
    temp_network net;
};

TEST_F(handle_fixture, TextModeTranslatesLineEnds) {
    struct text_case {
        const char* raw;
        const char* text;
    };
    // Only a CR directly before an LF is dropped. In "\r\r\n\r" the first CR precedes another CR
    // and stays, the second goes, and the last one has nothing after it and stays. Byte 1A ends
    // the text, so " after" is not delivered. The space behind \x1a also ends the escape; a hex
    // digit there would be read as part of it.
    const text_case cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"lone\rcr\n", "lone\rcr\n"},
        {"stop\x1a after", "stop"},
        {"\r\r\n\r", "\r\n\r"},
        {"", ""},
    };
    for (const auto& c : cases) {
        write_host_file(net.at("sys/T.TXT"), c.raw);
        // Chunks of 1 and 2 bytes put CR LF across read boundaries.
        for (std::size_t chunk : {1u, 2u, 512u}) {
            int handle = -1;
            // Opened anew for each chunk size, so each pass reads from the start of the file.
            ASSERT_EQ(host::open_file("F:\\T.TXT", host::open_access::read, handle,
                                      host::open_mode::text),
                      host::dos_ok);
            // With a chunk of 1, a read that meets the CR of a CR LF must still deliver the LF. A
            // count of 0 there would look like end of file to read_all and cut the text short.
            EXPECT_EQ(read_all(handle, chunk), c.text) << c.raw << " chunk " << chunk;
            EXPECT_EQ(host::close_file(handle), host::dos_ok);
        }
    }

    int handle = -1;
    ASSERT_EQ(host::create_file("F:\\OUT.TXT", 0, handle, host::open_mode::text), host::dos_ok);
    std::size_t count = 0;
    ASSERT_EQ(host::write_file(handle, bytes("one\ntwo\n"), count), host::dos_ok);
    // The count is in the caller's bytes: 8 are passed in and 8 reported, although 10 reach the
    // host file once each LF has become CR LF.
    EXPECT_EQ(count, 8u);
    ASSERT_EQ(host::close_file(handle), host::dos_ok);
    EXPECT_EQ(read_host_file(net.at("sys/OUT.TXT")), "one\r\ntwo\r\n");
}

TEST_F(handle_fixture, BinaryReadWriteSeekAndAppend) {
    int handle = -1;
    // No mode is given, and the lone LF found in the host file below shows that the default does
    // not translate. The host name keeps the case used here.
    ASSERT_EQ(host::create_file("W:\\New.Bin", 0, handle), host::dos_ok);
    // DOS gives handles 0 to 4 to the standard devices, so a new file starts at 5 or above.
    EXPECT_GE(handle, 5);
    std::size_t count = 0;
    ASSERT_EQ(host::write_file(handle, bytes("0123456789\n"), count), host::dos_ok);
    std::uint32_t position = 0;
    // Offset 2 is the third of 11 bytes. Writing "xy" there replaces "23" and leaves the rest,
    // which gives "01xy456789\n".
    ASSERT_EQ(host::seek_file(handle, 2, host::seek_origin::start, position), host::dos_ok);
    EXPECT_EQ(position, 2u);
    ASSERT_EQ(host::write_file(handle, bytes("xy"), count), host::dos_ok);
    // The offset counts from the end: 11 bytes less 1 is position 10, the LF.
    ASSERT_EQ(host::seek_file(handle, -1, host::seek_origin::end, position), host::dos_ok);
    EXPECT_EQ(position, 10u);
    // A target before the start of the file is an error and is not clamped to 0.
    EXPECT_EQ(host::seek_file(handle, -100, host::seek_origin::start, position),
              host::dos_seek_error);
    EXPECT_EQ(host::flush_file(handle), host::dos_ok);
    ASSERT_EQ(host::close_file(handle), host::dos_ok);
    EXPECT_EQ(read_host_file(net.at("vol1/New.Bin")), "01xy456789\n");

    // The existing name is found without regard to case.
    ASSERT_EQ(host::open_append("W:\\NEW.BIN", handle), host::dos_ok);
    // No seek comes first: open_append already stands at the end, so "end" follows the LF.
    ASSERT_EQ(host::write_file(handle, bytes("end"), count), host::dos_ok);
    ASSERT_EQ(host::close_file(handle), host::dos_ok);
    // Without a separator after "w:" the name is looked up in that drive's current directory,
    // which is the volume root here.
    ASSERT_EQ(host::open_file("w:new.bin", host::open_access::read, handle), host::dos_ok);
    EXPECT_EQ(read_all(handle, 4), "01xy456789\nend");
    EXPECT_EQ(host::close_file(handle), host::dos_ok);

    // The variable still holds the old number, but the slot is free, so a second close is refused.
    EXPECT_EQ(host::close_file(handle), host::dos_invalid_handle);
    EXPECT_EQ(host::write_file(3, bytes("x"), count), host::dos_invalid_handle);
    // Three different errors: the last name is missing, a folder on the way is missing, or the
    // entry exists but cannot be opened as a file.
    EXPECT_EQ(host::open_file("W:\\MISSING", host::open_access::read, handle),
              host::dos_file_not_found);
    EXPECT_EQ(host::open_file("W:\\NO\\FILE", host::open_access::read, handle),
              host::dos_path_not_found);
    EXPECT_EQ(host::open_file("F:\\LOGIN", host::open_access::read, handle),
              host::dos_access_denied);
}

TEST_F(handle_fixture, TableFullIsTooManyOpenFiles) {
    write_host_file(net.at("sys/F.DAT"), "x");
    std::vector<int> opened;
    int handle = -1;
    host::dos_error err = host::dos_ok;
    // Opens the same file until a call fails. The bound of 1000 turns a table without a limit into
    // a failed test instead of an endless loop.
    while ((err = host::open_file("F:\\F.DAT", host::open_access::read, handle)) == host::dos_ok) {
        opened.push_back(handle);
        ASSERT_LT(opened.size(), 1000u);
    }
    EXPECT_EQ(err, host::dos_too_many_open_files);
    EXPECT_GT(opened.size(), 15u);
    for (int h : opened) EXPECT_EQ(host::close_file(h), host::dos_ok);
    // Closing has to give the slots back, so one more open now succeeds.
    ASSERT_EQ(host::open_file("F:\\F.DAT", host::open_access::read, handle), host::dos_ok);
    EXPECT_EQ(host::close_file(handle), host::dos_ok);
}

TEST_F(handle_fixture, FileTimeIsPackedDosTime) {
    int handle = -1;
    ASSERT_EQ(host::create_file("F:\\TIME.DAT", 0, handle), host::dos_ok);
    // 1999-12-31 23:59:58 local time.
    const std::uint16_t date = static_cast<std::uint16_t>((19 << 9) | (12 << 5) | 31);
    // Seconds are kept in units of two, so 29 means 58. An odd second could not come back
    // unchanged.
    const std::uint16_t time = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
    ASSERT_EQ(host::set_file_time(handle, date, time), host::dos_ok);
    std::uint16_t got_date = 0, got_time = 0;
    ASSERT_EQ(host::get_file_time(handle, got_date, got_time), host::dos_ok);
    EXPECT_EQ(got_date, date);
    EXPECT_EQ(got_time, time);
    EXPECT_EQ(host::close_file(handle), host::dos_ok);

    const host::dos_date_time now = host::local_date_time();
    // The year here is the full number, not the offset from 1980 used in the packed form.
    EXPECT_GE(now.year, 2024);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12 && now.day >= 1 && now.day <= 31);
}

TEST_F(handle_fixture, DeleteRenameAndMakeDirectory) {
    ASSERT_EQ(host::make_directory("F:\\NewDir"), host::dos_ok);
    // Names match without regard to case, so this is the folder just made. A plain mkdir on a
    // case-sensitive host would create a second one.
    EXPECT_EQ(host::make_directory("F:\\NEWDIR"), host::dos_access_denied);
    write_host_file(net.at("sys/NewDir/A.TXT"), "a");
    write_host_file(net.at("sys/NewDir/B.TXT"), "b");
    // A rename does not replace another file. A.TXT is still there for the next rename, and B.TXT
    // for the delete further down.
    EXPECT_EQ(host::rename_file("F:\\NEWDIR\\A.TXT", "F:\\NEWDIR\\B.TXT"), host::dos_access_denied);
    EXPECT_EQ(host::rename_file("F:\\NEWDIR\\A.TXT", "F:\\NEWDIR\\C.TXT"), host::dos_ok);
    EXPECT_EQ(read_host_file(net.at("sys/NewDir/C.TXT")), "a");
    // Only the case changes, so a case-blind search for the new name finds the source itself. That
    // match must not count as a name already taken.
    EXPECT_EQ(host::rename_file("F:\\NEWDIR\\C.TXT", "F:\\NEWDIR\\c.txt"), host::dos_ok);
    EXPECT_TRUE(host_file_exists(net.at("sys/NewDir/c.txt")));
    EXPECT_EQ(host::rename_file("F:\\NEWDIR\\NONE", "F:\\NEWDIR\\X"), host::dos_file_not_found);
    EXPECT_EQ(host::delete_file("F:\\NEWDIR\\B.TXT"), host::dos_ok);
    EXPECT_EQ(host::delete_file("F:\\NEWDIR\\B.TXT"), host::dos_file_not_found);
    EXPECT_EQ(host::delete_file("F:\\NEWDIR"), host::dos_access_denied);
}

// A FIFO where a data file belongs is refused at once; before,
// the open waited for a writer for ever and no signal could end it.
TEST_F(handle_fixture, FifoWhereAFileBelongsIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo(net.at("sys/PIPE.DAT").c_str(), 0600), 0);
    // The open runs in a child process, because a blocked open here would hang the whole test run.
    // The child reports through its exit status.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int handle = -1;
        const host::dos_error rc =
            host::open_file("SYS:\\PIPE.DAT", host::open_access::read, handle);
        _exit(rc == host::dos_access_denied ? 0 : 1);
    }
    int status = -1;
    // Polls for at most 200 times 25 ms, about 5 seconds. WNOHANG returns 0 while the child still
    // runs and leaves status at -1.
    for (int i = 0; i < 200 && waitpid(child, &status, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (status == -1) {
        // The child is still waiting, so it is killed and then reaped before the test fails.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "opening a FIFO waited";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Files in folders that many users write are opened without following a
// link in their last name: a link planted there (to a file of the drive, or
// to a name not there yet) or a second name of another file is refused by
// every open and attribute call, and the file it leads to stays untouched.
TEST_F(handle_fixture, NoLinkRefusesPlantedEntries) {
    const std::string victim = net.at("sys/VICTIM.DAT");
    const std::string entry = net.at("sys/SHARED.DAT");
    // Being constexpr, this can be used in the lambdas below without a capture, and only lambdas
    // without captures convert to the plain function pointers in the table.
    constexpr auto no_link = host::last_name::no_link;
    using call = host::dos_error (*)();
    const std::pair<const char*, call> calls[] = {
        {"open_file",
         [] {
             int h = -1;
             return host::open_file("SYS:\\SHARED.DAT", host::open_access::read_write, h,
                                    host::open_mode::binary, no_link);
         }},
        {"create_file",
         [] {
             int h = -1;
             return host::create_file("SYS:\\SHARED.DAT", 0, h, host::open_mode::binary, no_link);
         }},
        {"open_append",
         [] {
             int h = -1;
             return host::open_append("SYS:\\SHARED.DAT", h, host::open_mode::binary, no_link);
         }},
        {"get_file_attributes",
         [] {
             std::uint8_t a = 0;
             return host::get_file_attributes("SYS:\\SHARED.DAT", a, no_link);
         }},
        {"set_file_attributes",
         [] { return host::set_file_attributes("SYS:\\SHARED.DAT", host::attr_hidden, no_link); }},
    };
    struct plant_case {
        const char* name;
        void (*plant)(const std::string& victim, const std::string& entry);
        host::dos_error result;
    };
    // The last row is the control: an ordinary file with one name must pass each call, which shows
    // that the refusals come from the kind of entry.
    const plant_case plants[] = {
        {"link to a file",
         [](const std::string&, const std::string& at) {
             // A relative target is resolved from the link's own folder, so this leads to
             // sys/VICTIM.DAT.
             std::filesystem::create_symlink("VICTIM.DAT", at);
         },
         host::dos_access_denied},
        {"link to no file",
         [](const std::string&, const std::string& at) {
             std::filesystem::create_symlink("NEW.DAT", at);
         },
         host::dos_access_denied},
        {"second name",
         [](const std::string& file, const std::string& at) {
             // A hard link is not a symbolic link, so declining to follow links does not catch it.
             // Both names lead to the same file, and a write through one changes the other.
             std::filesystem::create_hard_link(file, at);
         },
         host::dos_access_denied},
        {"FIFO",
         [](const std::string&, const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
         host::dos_access_denied},
        {"a file of its own",
         [](const std::string&, const std::string& at) { write_host_file(at, "own"); },
         host::dos_ok},
    };
    for (const auto& [call_name, fn] : calls) {
        for (const auto& p : plants) {
            SCOPED_TRACE(std::string(call_name) + ", " + p.name);
            write_host_file(victim, "victim");
            // Removes the entry itself, not what a link leads to. On the first pass there is
            // nothing to remove, which is no error.
            std::filesystem::remove(entry);
            p.plant(victim, entry);
            EXPECT_EQ(fn(), p.result);
            // The calls above drop their handles, so this closes whatever they left open. Most of
            // these numbers are not in use and the result is ignored.
            for (int h = 5; h < 64; ++h) static_cast<void>(host::close_file(h));
            EXPECT_EQ(read_host_file(victim), "victim");
            EXPECT_FALSE(host_file_exists(net.at("sys/NEW.DAT")));
            std::uint8_t attributes = 0;
            // Attributes still at 0 show that set_file_attributes did not put the hidden bit on
            // the victim through the entry.
            ASSERT_EQ(host::get_file_attributes("SYS:\\VICTIM.DAT", attributes), host::dos_ok);
            EXPECT_EQ(attributes, 0);
        }
    }
}

}  // namespace
