#include "login/decide/adapter_text.h"

#include <charconv>

#include "sys/request_slot.h"

namespace login {

namespace {

constexpr int highest_slot = 510;

// A TOML basic string: quotes and backslashes escaped. Control characters
// never get here (the configuration refuses them, names cannot hold them).
std::string toml_string(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The line of `text` (lines without blanks and tabs) that begins with
// `start`; npos for none. Comments begin with '#' and never match.
std::size_t line_beginning(std::string_view text, std::string_view start) {
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string squeezed;
        for (char c : text.substr(at, end - at))
            if (c != ' ' && c != '\t') squeezed += c;
        if (squeezed.rfind(start, 0) == 0) return at;
        at = end + 1;
    }
    return std::string_view::npos;
}

std::optional<int> number_after(std::string_view line, std::string_view key) {
    if (line.substr(0, key.size()) != key) return std::nullopt;
    line.remove_prefix(key.size());
    int value = 0;
    const auto [rest, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (ec != std::errc{} || rest != line.data() + line.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> greetd_config_text(std::string_view base, std::string_view user,
                                              std::string_view command, std::string_view runfile) {
    if (line_beginning(base, "[initial_session]") != std::string_view::npos ||
        line_beginning(base, "runfile=") != std::string_view::npos)
        return std::nullopt;
    std::string text(base);
    if (!text.empty() && text.back() != '\n') text += '\n';
    const std::string runfile_line = "runfile = " + toml_string(runfile) + "\n";
    const std::size_t general = line_beginning(text, "[general]");
    if (general != std::string_view::npos) {
        const std::size_t after = text.find('\n', general);
        text.insert(after == std::string::npos ? text.size() : after + 1, runfile_line);
    }
    text += "\n# Added by zeplogin for one automatic login at this boot.\n";
    if (general == std::string_view::npos) text += "[general]\n" + runfile_line + "\n";
    text += "[initial_session]\n";
    text += "command = " + toml_string(command) + "\n";
    text += "user = " + toml_string(user) + "\n";
    return text;
}

std::string lightdm_dropin_text(std::string_view user) {
    return "# Written by zeplogin for one automatic login; removed when the session opens.\n"
           "[Seat:*]\n"
           "autologin-user=" +
           std::string(user) +
           "\n"
           "autologin-user-timeout=0\n";
}

std::vector<std::string> agetty_arguments(const std::string& agetty, const std::string& tty,
                                          const std::optional<std::string>& user) {
    // login(1) keeps the environment (-p) and takes the name after "--", so
    // no name can pass for an option; -f logs the automatic user in without
    // a password.
    std::vector<std::string> arguments{agetty, "-o", user ? "-p -f -- \\u" : "-p -- \\u",
                                       "--noclear"};
    if (user) {
        arguments.emplace_back("--autologin");
        arguments.push_back(*user);
    }
    arguments.push_back(tty);
    arguments.emplace_back("linux");
    return arguments;
}

std::string handover_note_text(const handover_note& note) {
    return "login=" + note.login + "\nsession=" + std::to_string(note.session) +
           "\nslot=" + std::to_string(note.slot) + "\n";
}

std::optional<handover_note> read_handover_note(std::string_view text) {
    handover_note note;
    std::size_t at = 0;
    int line_number = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        switch (line_number++) {
            case 0:
                if (line.substr(0, 6) != "login=") return std::nullopt;
                note.login = std::string(line.substr(6));
                break;
            case 1:
                if (const auto value = number_after(line, "session="))
                    note.session = *value;
                else
                    return std::nullopt;
                break;
            case 2:
                if (const auto value = number_after(line, "slot="))
                    note.slot = *value;
                else
                    return std::nullopt;
                break;
            default:
                return std::nullopt;
        }
    }
    if (line_number != 3 || !sys::plausible_login_name(note.login) ||
        (note.session != 1 && note.session != 2) || note.slot < 1 || note.slot > highest_slot)
        return std::nullopt;
    return note;
}

}  // namespace login
