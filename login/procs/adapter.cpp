/*
 * Arms and disarms the login manager for one automatic login. Arming writes the manager's own
 * configuration first and the hand-over note last; disarming puts the manager back and removes
 * both notes, used and unused. The two share no state in memory: the files named by the settings
 * carry everything from one process to the next, and pending_note reads the note back from them.
 */
#include "login/procs/adapter.h"

#include <cstring>

#include "host/proc/local_file.h"

namespace login {

namespace {

constexpr std::size_t config_limit = 1 << 16;
constexpr mode_t private_file = 0600;
constexpr mode_t readable_file = 0644;

std::string failure(const std::string& path, int err) {
    return path + ": " + std::strerror(err);
}

// greetd's configuration as the administrator wrote it.
std::string read_greetd_base(const login_settings& settings, std::string& text) {
    const int rc = host::read_local_file(settings.login.greetd_config, config_limit, text);
    return rc == 0 ? "" : failure(settings.login.greetd_config, rc);
}

std::string write_greetd(const login_settings& settings, const std::string& text) {
    const int rc = host::write_local_file(settings.greetd_run_config(), text, readable_file);
    return rc == 0 ? "" : failure(settings.greetd_run_config(), rc);
}

std::string remove_notes(const login_settings& settings) {
    for (const std::string& path : {settings.note_path(), settings.used_note_path()})
        if (const int rc = host::remove_local_file(path)) return failure(path, rc);
    return {};
}

// For greetd the run configuration is written again from the administrator's text, not deleted;
// for LightDM the drop-in is removed. agetty has no file of its own here, so nothing is undone.
std::string restore_manager(const login_settings& settings) {
    if (settings.login.adapter == "greetd") {
        std::string base;
        if (std::string fault = read_greetd_base(settings, base); !fault.empty()) return fault;
        return write_greetd(settings, base);
    }
    if (settings.login.adapter == "lightdm")
        if (const int rc = host::remove_local_file(settings.login.lightdm_dropin))
            return failure(settings.login.lightdm_dropin, rc);
    return {};
}

}  // namespace

std::string arm_adapter(const login_settings& settings, const handover_note& note) {
    const std::string& adapter = settings.login.adapter;
    if (adapter == "greetd") {
        // Checked before a file is touched, so this fault leaves the manager as it was.
        if (settings.login.session.empty())
            return "greetd needs [login] session, the command to run";
        std::string base;
        if (std::string fault = read_greetd_base(settings, base); !fault.empty()) return fault;
        // A new run file: greetd runs the initial session when it is missing.
        const std::string runfile = settings.login.run_folder + "/greetd-initial.run";
        if (const int rc = host::remove_local_file(runfile)) return failure(runfile, rc);
        const auto text = greetd_config_text(base, note.login, settings.login.session, runfile);
        if (!text)
            return settings.login.greetd_config +
                   " has an [initial_session] or a runfile of its own";
        if (std::string fault = write_greetd(settings, *text); !fault.empty()) return fault;
    } else if (adapter == "lightdm") {
        if (const int rc = host::write_local_file(settings.login.lightdm_dropin,
                                                  lightdm_dropin_text(note.login), readable_file))
            return failure(settings.login.lightdm_dropin, rc);
    } else if (adapter != "agetty") {
        // agetty gets past this test with nothing written: getty_command takes the user straight
        // from the note below.
        return "no adapter configured ([login] adapter)";
    }
    if (const int rc =
            host::write_local_file(settings.note_path(), handover_note_text(note), private_file)) {
        // Without a note the manager must not stay armed. The outcome of the undo is dropped so
        // that the caller hears the first fault.
        static_cast<void>(restore_manager(settings));
        return failure(settings.note_path(), rc);
    }
    return {};
}

// Both steps run even when the first fails, so a manager that cannot be restored does not keep the
// notes alive. If both fail, the manager's fault is returned.
std::string disarm_adapter(const login_settings& settings) {
    const std::string fault = restore_manager(settings);
    const std::string notes = remove_notes(settings);
    return fault.empty() ? notes : fault;
}

std::optional<handover_note> pending_note(const login_settings& settings) {
    constexpr std::size_t note_limit = 256;
    for (const std::string& path : {settings.note_path(), settings.used_note_path()}) {
        std::string text;
        // A note that is missing or does not parse is passed over for the next path. The used one
        // counts too: getty_command renames the note before the session opens, and pam_command
        // still needs it to record the login as automatic.
        if (host::read_local_file(path, note_limit, text) == 0)
            if (auto note = read_handover_note(text)) return note;
    }
    return std::nullopt;
}

}  // namespace login
