/*
 * Drives a program in a tmux pane by building tmux command lines and running them through the
 * shell. Each call goes through tmux(), which puts the arguments after the stored command naming
 * the server. start() must come before respawn(), send() or screen(), since it makes the session
 * they name; stop() empties the stored command, which ends the object's use.
 */
#include "kit/tmux_pane.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "kit/pane_program.h"

namespace {

std::string tmux_command(const std::string& server) {
    // Without TMUX and with an empty configuration, neither a tmux session around the tests nor
    // the user's own settings have an effect.
    return "env -u TMUX tmux -L " + shell_quoted(server) + " -f /dev/null";
}

}  // namespace

tmux_pane::tmux_pane(const std::string& server, std::string session, std::string pid_file)
    : server_(server + "-" + std::to_string(getpid())),
      session_(std::move(session)),
      pid_file_(std::move(pid_file)),
      tmux_(tmux_command(server_)) {}

tmux_pane::~tmux_pane() {
    stop();
}

bool tmux_pane::available() {
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

std::string tmux_pane::pane_command(const std::string& command, const pane_options& options) const {
    std::string program =
        options.directory.empty() ? "" : "cd " + shell_quoted(options.directory) + "; ";
    // exec keeps the shell's process ID, so the $$ written before it is also the program's.
    program += "echo $$ > " + shell_quoted(pid_file_) + "; exec " + command;
    std::string pane = options.no_core_files ? "ulimit -c 0; " : "";
    pane += "sh -c " + shell_quoted(program) + "; echo EXIT=$?; ";
    if (options.settings_after_exit) pane += "stty -a; ";
    // Keeps the pane open after the program ends, so that its last screen and exit code can still
    // be read.
    pane += "sleep 60";
    return pane;
}

void tmux_pane::start(const std::string& command, const pane_options& options) {
    tmux("new-session -d -s " + session_ + " -x " + std::to_string(options.columns) + " -y " +
         std::to_string(options.rows) + " " + shell_quoted(pane_command(command, options)));
}

void tmux_pane::respawn(const std::string& command, const pane_options& options) {
    // A file left by the last program would pass for the next one's.
    if (!pid_file_.empty()) static_cast<void>(std::remove(pid_file_.c_str()));
    tmux("respawn-pane -k -t " + session_ + " " + shell_quoted(pane_command(command, options)));
}

void tmux_pane::new_server() {
    tmux("kill-server 2>/dev/null");
    // Under a new name, the next start() cannot reach the old server while it is still ending.
    tmux_ = tmux_command(server_ + "-" + std::to_string(++servers_));
}

void tmux_pane::stop() {
    if (tmux_.empty()) return;
    if (!pid_file_.empty()) end_pane_program(pid_file_);
    tmux("kill-server 2>/dev/null");
    tmux_.clear();
}

std::string tmux_pane::tmux(const std::string& arguments) const {
    return run_output(tmux_ + " " + arguments);
}

std::string tmux_pane::screen() const {
    return tmux("capture-pane -p -t " + session_);
}

std::string tmux_pane::row(int number) const {
    // Captures the screen afresh, so rows read by separate calls may come from different moments.
    std::istringstream in(screen());
    std::string line;
    for (int r = 1; r <= number && std::getline(in, line); ++r) {
        if (r == number) return line;
    }
    return "";
}

void tmux_pane::send(const std::string& key) const {
    tmux("send-keys -t " + session_ + " " + shell_quoted(key));
}

std::string tmux_pane::pid() const {
    std::string id;
    std::ifstream(pid_file_) >> id;
    return id;
}

bool tmux_pane::shows(const std::string& text, int tries) const {
    // The default 100 tries pause 50 ms each: about five seconds, plus the time of the captures.
    return wait_for([&] { return screen().find(text) != std::string::npos; }, tries);
}

void tmux_pane::pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}
