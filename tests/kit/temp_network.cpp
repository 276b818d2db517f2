/*
 * Builds a temporary network on disk, points ZEPNET at its configuration and loads that into this
 * process; the destructor undoes all three. Programs under test run as child processes that find
 * the same network through ZEPNET, and their output comes back through pipes. ZEPNET and the
 * loaded configuration belong to the whole process, so two networks alive at once would replace
 * each other's settings.
 */
#include "kit/temp_network.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/config/config.h"

namespace fs = std::filesystem;

namespace {

// Root's networks lie in the temporary folder. An ordinary user's lie in
// the build folder: the configuration's groups count for a user only when
// no folder above the configuration may be changed by others, which a
// sticky /tmp may.
fs::path networks_folder() {
    if (geteuid() == 0) return fs::temp_directory_path();
    const fs::path folder = ZEP_TEST_NETWORKS;
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

std::string make_temp_root() {
    std::string pattern = (networks_folder() / "zepnet-XXXXXX").string();
    // mkdtemp fills in the six X's in place, so the pattern holds the real folder name afterwards.
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    return pattern;
}

std::string slurp_fd(int fd) {
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    return text;
}

}  // namespace

temp_network::temp_network(std::string_view extra, int connection) : root(make_temp_root()) {
    config_path = root + "/zepnet.toml";
    fs::create_directories(root + "/sys/LOGIN/AUTOLOG");
    fs::create_directories(root + "/sys/SYSTEM");
    fs::create_directories(root + "/vol1");
    fs::create_directories(root + "/floppy");
    // The folders are made first, so the volume and drive paths exist when the configuration is
    // loaded.
    reconfigure(extra, connection);
}

temp_network::~temp_network() {
    std::error_code ec;
    fs::remove_all(root, ec);
    unsetenv("ZEPNET");
    // An empty configuration replaces the loaded one, which still names the folder just removed.
    host::set_config({});
}

std::string temp_network::at(std::string_view relative) const {
    return root + "/" + std::string(relative);
}

std::string temp_network::config_text(int connection, std::string_view extra) const {
    std::ostringstream toml;
    // The drive roots stand in single quotes, where TOML takes a backslash literally: the file
    // reads F = 'SYS:\'.
    toml << "[[volume]]\nname = \"SYS\"\npath = \"" << root << "/sys\"\n\n"
         << "[[volume]]\nname = \"VOL1\"\npath = \"" << root << "/vol1\"\n\n"
         << "[drives]\nF = 'SYS:\\'\nW = 'VOL1:\\'\nA = \"" << root << "/floppy\"\n\n";
    if (connection > 0) toml << "[workstation]\nconnection = " << connection << "\n\n";
    toml << extra << "\n";
    return toml.str();
}

void temp_network::reconfigure(std::string_view extra, int connection) {
    // The file is closed when write_host_file returns, so the load below reads the complete text.
    write_host_file(config_path, config_text(connection, extra));
    setenv("ZEPNET", config_path.c_str(), 1);
    std::string error;
    if (!host::load_network_config(error)) ADD_FAILURE() << error;
}

void write_host_file(const std::string& path, std::string_view contents) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::string read_host_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened gives an empty string, just as an empty file does.
    text << in.rdbuf();
    return text.str();
}

bool host_file_exists(const std::string& path) {
    return fs::exists(path);
}

run_result run_program_capture(const std::string& program, const std::vector<std::string>& args,
                               const temp_network& net, const std::string& cwd,
                               const std::string& config) {
    int out_pipe[2], err_pipe[2];
    run_result result;
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return result;
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        setenv("ZEPNET", config.empty() ? net.config_path.c_str() : config.c_str(), 1);
        // A failed chdir ends the child with 126 and a failed execv with 127, so a test can tell
        // these from the usual exit codes. _exit keeps the child from running the test process's
        // own exit handlers.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent must drop its write ends, or the reads below would never reach end of file.
    close(out_pipe[1]);
    close(err_pipe[1]);
    // Read stderr after stdout; the programs write little enough to both.
    result.out = slurp_fd(out_pipe[0]);
    result.err = slurp_fd(err_pipe[0]);
    close(out_pipe[0]);
    close(err_pipe[0]);
    int status = 0;
    // Waiting comes after both reads, because a child blocked on a full pipe would never end.
    waitpid(pid, &status, 0);
    // An exit with 3 gives 3; death by SIGKILL, signal 9, gives 128 + 9 = 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, so sorting lets tests compare the list directly.
    std::sort(names.begin(), names.end());
    return names;
}
