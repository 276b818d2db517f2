#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>

#include "login/decide/adapter_text.h"
#include "login/decide/decision.h"
#include "login/procs/request_source.h"
#include "login_fixture.h"
#include "sys/logged_record.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* agetty_table = "adapter = \"agetty\"\nclock_slack = 0\nlookup_wait = 0\n";

std::string blank_slots() {
    return std::string(sys::request_file_size(fixture_stations), ' ');
}

std::string slot_of(const std::string& file, int slot) {
    return file.substr(sys::request_slot_offset(slot), sys::request_slot_size);
}

std::string until_now_plus(int minutes) {
    const login::local_time now = login::clock_now();
    return login::clock_text(now.hour * 60 + now.minute + minutes);
}

TEST(ZeploginProcess, CheckTellsTheRequestAndChangesNothing) {
    if (const std::string fault = login_fixture_fault(); !fault.empty()) GTEST_SKIP() << fault;
    login_network net(agetty_table);
    net.request({{"ZEPLKIM", fixture_connection}, {"ZEPLSUDO", 4}});
    const std::string before = read_host_file(net.request_path());
    const run_result run = net.run({"--check"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "login zeplkim until " + until_now_plus(15) + " (session 1, slot 3)\n");
    EXPECT_EQ(read_host_file(net.request_path()), before);
    EXPECT_FALSE(fs::exists(net.run_folder));
}

TEST(ZeploginProcess, BootHandsOverOnceClearsTheRecordAndBlanksTheSlot) {
    if (const std::string fault = login_fixture_fault(); !fault.empty()) GTEST_SKIP() << fault;
    login_network net(agetty_table);
    net.request({{"ZEPLKIM", fixture_connection + fixture_stations}, {"ZEPLSUDO", 4}});
    const std::string before = read_host_file(net.request_path());
    const run_result boot = net.run({"--boot"});
    EXPECT_EQ(boot.exit_code, 0);
    EXPECT_EQ(boot.err,
              "zeplogin: login zeplkim until " + until_now_plus(15) + " (session 2, slot 33)\n");
    EXPECT_EQ(net.logged_record(fixture_connection), std::string(16, '\0'));
    EXPECT_EQ(net.logged_record(fixture_connection + 1), std::string(16, '\xAA'));
    const std::string after = read_host_file(net.request_path());
    ASSERT_EQ(after.size(), before.size());
    for (int slot = 1; slot <= 2 * fixture_stations; ++slot)
        EXPECT_EQ(slot_of(after, slot),
                  slot == 33 ? std::string(sys::request_slot_size, ' ') : slot_of(before, slot))
            << slot;
    EXPECT_EQ(read_host_file(net.run_folder + "/handover"), "login=zeplkim\nsession=2\nslot=33\n");
    EXPECT_EQ(fs::status(net.run_folder + "/handover").permissions(), fs::perms(0600));

    // The next start finds the slot blank and takes the old note back.
    const run_result again = net.run({"--boot"});
    EXPECT_EQ(again.err, "zeplogin: no request: slot 3 empty; slot 33 empty\n");
    EXPECT_FALSE(fs::exists(net.run_folder + "/handover"));
}

TEST(ZeploginProcess, GreetdGetsItsConfigurationWithOneInitialSession) {
    if (const std::string fault = login_fixture_fault(); !fault.empty()) GTEST_SKIP() << fault;
    login_network probe("");
    const std::string base_path = probe.net->at("greetd.toml");
    const std::string base =
        "[terminal]\nvt = \"none\"\n\n[default_session]\ncommand = \"agreety\"\n";
    login_network net(
        "adapter = \"greetd\"\nclock_slack = 0\nlookup_wait = 0\n"
        "session = \"/bin/sh -l\"\ngreetd_config = \"" +
        base_path + "\"\n");
    write_host_file(base_path, base);
    net.request({{"ZEPLKIM", fixture_connection}});
    EXPECT_EQ(net.run({"--boot"}).exit_code, 0);
    EXPECT_EQ(read_host_file(net.run_folder + "/greetd.toml"),
              *login::greetd_config_text(base, "zeplkim", "/bin/sh -l",
                                         net.run_folder + "/greetd-initial.run"));
    // The session opens: the one-shot session is taken back at once.
    const run_result open =
        net.run({"--pam"}, {{"PAM_TYPE", "open_session"}, {"PAM_USER", student_account}});
    EXPECT_EQ(open.exit_code, 0) << open.err;
    EXPECT_EQ(read_host_file(net.run_folder + "/greetd.toml"), base);
    EXPECT_EQ(net.run({"--boot"}).exit_code, 0);
    EXPECT_EQ(read_host_file(net.run_folder + "/greetd.toml"), base);
}

TEST(ZeploginProcess, LightdmDropInUntilTheSessionOpens) {
    if (const std::string fault = login_fixture_fault(); !fault.empty()) GTEST_SKIP() << fault;
    login_network probe("");
    const std::string dropin = probe.net->at("lightdm.conf.d/90-zeplogin.conf");
    login_network net(
        "adapter = \"lightdm\"\nclock_slack = 0\nlookup_wait = 0\n"
        "lightdm_dropin = \"" +
        dropin + "\"\n");
    net.request({{"ZEPLKIM", fixture_connection}});
    EXPECT_EQ(net.run({"--boot"}).exit_code, 0);
    EXPECT_EQ(read_host_file(dropin), login::lightdm_dropin_text("zeplkim"));
    EXPECT_EQ(
        net.run({"--pam"}, {{"PAM_TYPE", "open_session"}, {"PAM_USER", student_account}}).exit_code,
        0);
    EXPECT_FALSE(fs::exists(dropin));
}

TEST(ZeploginProcess, SessionHookFillsAndClearsTheRecord) {
    if (const std::string fault = login_fixture_fault(); !fault.empty()) GTEST_SKIP() << fault;
    login_network net(agetty_table);
    net.request({{"ZEPLKIM", fixture_connection + fixture_stations}});
    ASSERT_EQ(net.run({"--boot"}).exit_code, 0);
    const auto began = static_cast<std::uint32_t>(std::time(nullptr));
    const run_result open =
        net.run({"--pam"}, {{"PAM_TYPE", "open_session"}, {"PAM_USER", student_account}});
    EXPECT_EQ(open.exit_code, 0) << open.err;
    const std::string record = net.logged_record(fixture_connection);
    const auto read = sys::decode_logged_record(
        std::span<const char, sys::logged_record_size>(record.data(), sys::logged_record_size));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->login, student_account);
    EXPECT_EQ(read->session, 2);
    EXPECT_TRUE(read->automatic);
    EXPECT_LE(began, read->began);
    EXPECT_LE(read->began, began + 5);
    EXPECT_FALSE(fs::exists(net.run_folder + "/handover"));
    EXPECT_EQ(net.logged_record(fixture_connection + 1), std::string(16, '\xAA'));

    const run_result close =
        net.run({"--pam"}, {{"PAM_TYPE", "close_session"}, {"PAM_USER", student_account}});
    EXPECT_EQ(close.exit_code, 0) << close.err;
    EXPECT_EQ(net.logged_record(fixture_connection), std::string(16, '\0'));

    // A login no request started: session 0, not automatic.
    EXPECT_EQ(
        net.run({"--pam"}, {{"PAM_TYPE", "open_session"}, {"PAM_USER", student_account}}).exit_code,
        0);
    const std::string plain = net.logged_record(fixture_connection);
    EXPECT_EQ(plain.substr(0, 12), std::string("zeplkim   ") + '\0' + '\0');
}

TEST(ZeploginProcess, SessionHookLeavesTheRecordAloneForSystemAccountsAndBadInput) {
    if (const std::string fault = login_fixture_fault(); !fault.empty()) GTEST_SKIP() << fault;
    login_network net(agetty_table);
    const std::vector<std::vector<std::pair<std::string, std::string>>> cases = {
        {{"PAM_TYPE", "open_session"}, {"PAM_USER", "root"}},
        {{"PAM_TYPE", "open_session"}, {"PAM_USER", "nobody"}},
        {{"PAM_TYPE", "open_session"}, {"PAM_USER", "no-such-account"}},
        {{"PAM_TYPE", "auth"}, {"PAM_USER", student_account}},
        {{"PAM_TYPE", "open_session"}},
        {},
    };
    for (const auto& env : cases) {
        const run_result run = net.run({"--pam"}, env);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(net.logged_record(fixture_connection), std::string(16, '\xAA'));
    }
    // A malformed configuration never stops a login.
    write_host_file(net.net->config_path, "[login\n");
    const run_result broken =
        net.run({"--pam"}, {{"PAM_TYPE", "open_session"}, {"PAM_USER", student_account}});
    EXPECT_EQ(broken.exit_code, 0);
    EXPECT_NE(broken.err.find("zepnet.toml:1"), std::string::npos) << broken.err;
}

// Each way a request file or its request can be unfit: no login, one line
// saying why.
TEST(ZeploginProcess, RefusesWhatItCannotTrustOrUse) {
    if (const std::string fault = login_fixture_fault(); !fault.empty()) GTEST_SKIP() << fault;
    struct row {
        const char* what;
        std::function<void(login_network&)> arrange;
        const char* reason;
    };
    const auto request_for = [](const char* login) {
        return [login](login_network& net) { net.request({{login, fixture_connection}}); };
    };
    const row rows[] = {
        {"missing file", [](login_network&) {}, "no request: no request file"},
        {"a system account", request_for("NOBODY"), "is a system account"},
        {"root", request_for("ROOT"), "is root"},
        {"a member of sudo", request_for("ZEPLSUDO"), "is in the group sudo"},
        {"no such account", request_for("ZEPLNONE"), "no account zeplnone"},
        {"expired",
         [](login_network& net) {
             net.request({{"ZEPLKIM", fixture_connection}}, -5);
         },
         "expired at"},
        {"short file",
         [](login_network& net) { write_host_file(net.request_path(), blank_slots().substr(1)); },
         "bytes, not the 3240"},
        {"oversized file",
         [](login_network& net) { write_host_file(net.request_path(), blank_slots() + " "); },
         "longer than the 3240 bytes"},
        {"a link",
         [](login_network& net) {
             write_host_file(net.net->at("sys/LOGIN/elsewhere"), blank_slots());
             fs::create_symlink("../elsewhere", net.request_path());
         },
         "is a link"},
        {"writable by others",
         [](login_network& net) {
             net.request({{"ZEPLKIM", fixture_connection}});
             chmod(net.request_path().c_str(), 0666);
         },
         "is writable by others"},
        {"folder writable by a group not the teachers'",
         [](login_network& net) {
             net.request({{"ZEPLKIM", fixture_connection}});
             chmod(net.net->at("sys/LOGIN/AUTOLOG").c_str(), 0775);
         },
         "is writable by a group that is not the teachers' group"},
        {"file owned by a student",
         [](login_network& net) {
             net.request({{"ZEPLKIM", fixture_connection}});
             const passwd* pw = getpwnam(student_account);
             ASSERT_NE(pw, nullptr);
             ASSERT_EQ(chown(net.request_path().c_str(), pw->pw_uid, static_cast<gid_t>(-1)), 0);
         },
         "neither root nor a teacher"},
        {"malformed slot",
         [](login_network& net) {
             std::string file = blank_slots();
             file[sys::request_slot_offset(fixture_connection)] = 'x';
             write_host_file(net.request_path(), file);
         },
         "slot 3 malformed (no CR LF at its end)"},
    };
    for (const row& r : rows) {
        login_network net(agetty_table);
        r.arrange(net);
        const run_result check = net.run({"--check"});
        EXPECT_EQ(check.exit_code, 1) << r.what;
        EXPECT_NE(check.out.find(r.reason), std::string::npos) << r.what << ": " << check.out;
        EXPECT_EQ(check.out.find('\n'), check.out.size() - 1) << r.what;
        const run_result boot = net.run({"--boot"});
        EXPECT_EQ(boot.exit_code, 0) << r.what;
        EXPECT_NE(boot.err.find(r.reason), std::string::npos) << r.what << ": " << boot.err;
        EXPECT_FALSE(fs::exists(net.run_folder + "/handover")) << r.what;
    }
}

TEST(ZeploginProcess, ConnectionNumberOutsideTheNetwork) {
    if (const std::string fault = login_fixture_fault(); !fault.empty()) GTEST_SKIP() << fault;
    login_network net(agetty_table);
    net.request({{"ZEPLKIM", fixture_connection}});
    for (int connection : {0, fixture_stations + 1}) {
        net.net->reconfigure("[login]\nrun_folder = \"" + net.run_folder + "\"\n" + agetty_table,
                             connection);
        const run_result check = net.run({"--check"});
        EXPECT_EQ(check.exit_code, 1);
        EXPECT_NE(check.out.find("connection number"), std::string::npos) << check.out;
    }
}

TEST(ZeploginProcess, TeachersGroupMayWriteTheRequestFolder) {
    if (const std::string fault = login_fixture_fault(); !fault.empty()) GTEST_SKIP() << fault;
    login_network net("adapter = \"agetty\"\nlookup_wait = 0\nteachers = \"zepltchr\"\n");
    ASSERT_EQ(std::system("/usr/sbin/groupadd -f zepltchr"), 0);
    const auto teachers = static_cast<gid_t>(getgrnam("zepltchr")->gr_gid);
    net.request({{"ZEPLKIM", fixture_connection}});
    for (const std::string& path : {net.net->at("sys/LOGIN/AUTOLOG"), net.request_path()}) {
        ASSERT_EQ(chown(path.c_str(), 0, teachers), 0);
        ASSERT_EQ(chmod(path.c_str(), fs::is_directory(path) ? 02775 : 0664), 0);
    }
    const run_result check = net.run({"--check"});
    EXPECT_EQ(check.exit_code, 0) << check.out;
}

TEST(ZeploginProcess, AgettyLogsTheNotesUserInOnce) {
    if (const std::string fault = login_fixture_fault(); !fault.empty()) GTEST_SKIP() << fault;
    login_network probe("");
    const std::string fake = probe.net->at("fake-agetty");
    const std::string seen = probe.net->at("agetty-arguments");
    write_host_file(fake, "#!/bin/sh\nprintf '%s|' \"$@\" > " + seen + "\n");
    chmod(fake.c_str(), 0755);
    login_network net(std::string(agetty_table) + "agetty = \"" + fake + "\"\n");
    net.request({{"ZEPLKIM", fixture_connection}});
    ASSERT_EQ(net.run({"--boot"}).exit_code, 0);
    EXPECT_EQ(net.run({"--getty", "tty1"}).exit_code, 0);
    EXPECT_EQ(read_host_file(seen), "-o|-p -f -- \\u|--noclear|--autologin|zeplkim|tty1|linux|");
    EXPECT_FALSE(fs::exists(net.run_folder + "/handover"));
    EXPECT_TRUE(fs::exists(net.run_folder + "/handover.used"));
    // agetty started again before the session opened: it asks for a name.
    EXPECT_EQ(net.run({"--getty", "tty1"}).exit_code, 0);
    EXPECT_EQ(read_host_file(seen), "-o|-p -- \\u|--noclear|tty1|linux|");
    // The session hook still knows the login was automatic.
    EXPECT_EQ(
        net.run({"--pam"}, {{"PAM_TYPE", "open_session"}, {"PAM_USER", student_account}}).exit_code,
        0);
    EXPECT_EQ(net.logged_record(fixture_connection)[11], '\x01');
    EXPECT_FALSE(fs::exists(net.run_folder + "/handover.used"));
}

}  // namespace
