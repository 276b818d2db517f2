#pragma once
// One program in a pane of a tmux server of its own: started through a
// shell that writes its process ID, then shows its exit code (and, where
// asked, the terminal settings) when it ends; keys sent with send-keys, the
// screen read back with capture-pane. The program is killed and the server
// ended by stop() or the destructor.

#include <string>
#include <utility>

// How the pane runs the program.
struct pane_options {
    int columns = 80;
    int rows = 25;
    bool settings_after_exit = true;  // `stty -a` after "EXIT=<code>"
    bool no_core_files = false;       // `ulimit -c 0` first
    std::string directory;            // where the program starts; empty: where the server does
};

class tmux_pane {
  public:
    // A server named `server` "-" <test process ID>, a session `session`;
    // the program writes its process ID into `pid_file`. Nothing runs yet.
    tmux_pane(const std::string& server, std::string session, std::string pid_file = "");
    ~tmux_pane();
    tmux_pane(const tmux_pane&) = delete;
    tmux_pane& operator=(const tmux_pane&) = delete;

    // Whether tmux is on the PATH.
    static bool available();

    // Sets the file the program writes its process ID into.
    void set_pid_file(std::string pid_file) { pid_file_ = std::move(pid_file); }
    // Starts `command` (shell text, run with exec after the process ID is
    // written) in a new detached session.
    void start(const std::string& command, const pane_options& options = {});
    // Starts `command` afresh in the pane start() made, killing what runs
    // there and removing the process ID file first: the server keeps its
    // session, so it cannot be ending while the next program starts.
    void respawn(const std::string& command, const pane_options& options = {});
    // Ends the server and names the next one `server` "-" <process ID> "-" <n>,
    // n counting from 1: a run that starts afresh.
    void new_server();
    // Kills the program and ends the server; again, it does nothing.
    void stop();

    // What tmux prints for `arguments` (its command and options, the shell
    // words quoted) on this pane's server.
    std::string tmux(const std::string& arguments) const;

    // The visible screen, a line each row.
    std::string screen() const;
    // Row `number` (from 1) of the screen; empty beyond its end.
    std::string row(int number) const;
    // One key by its tmux name ("F10", "Escape") or a text.
    void send(const std::string& key) const;
    // The process ID the program wrote; empty when it wrote none.
    std::string pid() const;

    // Polls `done` every 50 ms, `tries` times and once more at the end.
    template <class Fn>
    bool wait_for(Fn done, int tries = 100) const {
        for (int i = 0; i < tries; ++i) {
            if (done()) return true;
            pause();
        }
        return done();
    }
    // Whether `text` shows on the screen within `tries` polls.
    bool shows(const std::string& text, int tries = 100) const;

  private:
    static void pause();
    // The pane's shell text: the program, then its exit code and what follows.
    std::string pane_command(const std::string& command, const pane_options& options) const;

    std::string server_;
    std::string session_;
    std::string pid_file_;
    std::string tmux_;  // the tmux command line naming the server; empty once stopped
    int servers_ = 0;
};
