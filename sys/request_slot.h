#pragma once
// One slot of the automatic-login request file read back: the request a
// teacher left for a workstation, or why the slot holds none. Everything in
// the file is untrusted input: a slot is a request only when every field is
// in range, the text fields hold no control bytes and the login name could
// be an account's name.

#include <span>
#include <string>
#include <string_view>

#include "sys/autolog_files.h"

namespace sys {

// The longest login time duration a request can carry (two digits).
inline constexpr int request_duration_maximum = 99;
// The latest end a request can name: 23:59 plus the longest duration.
inline constexpr int request_end_maximum = 23 * 60 + 59 + request_duration_maximum;

struct login_request {
    std::string teacher;     // blanks at the end dropped
    std::string class_name;  // blanks at the end dropped
    std::string login;       // lower-cased (A-Z only), blanks at the end dropped
    std::string first_name;
    std::string last_name;
    int day = 0;    // 1..31
    int month = 0;  // 1..12
    // Minutes after midnight of the request's day at which it ends (hour 24
    // and later when it ends after midnight), 0..request_end_maximum.
    int end_minutes = 0;

    friend bool operator==(const login_request&, const login_request&) = default;
};

enum class slot_state { empty, request, malformed };

struct slot_reading {
    slot_state state = slot_state::empty;
    login_request request;  // for slot_state::request
    std::string fault;      // for slot_state::malformed: what is wrong, one line
};

// Reads one slot: 54 blanks or 54 zero bytes are no request; a slot without
// CR LF at 52, with a day, month, minute or hour out of range, a text field
// holding a control byte, or a login name no account can have is malformed.
[[nodiscard]] slot_reading read_request_slot(std::span<const char, request_slot_size> slot);

// True for a name an ordinary account can bear: 1 to 10 characters of
// a-z (A-Z taken as a-z), 0-9, '_', '.' and '-', beginning with a letter or
// '_'. Nothing that reaches a configuration file or a command line can be
// anything else.
[[nodiscard]] bool plausible_login_name(std::string_view name);

}  // namespace sys
