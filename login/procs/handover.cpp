/*
 * Moves one chosen request from the request file to the login manager. take_slot opens the file,
 * reads all slots, compares the chosen one, blanks it, writes everything back and closes;
 * hand_over arms the adapter only after all of that succeeded. The settings must already hold the
 * station count, which sizes the buffer.
 */
#include "login/procs/handover.h"

#include <thread>
#include <vector>

#include "login/procs/adapter.h"
#include "sys/autolog_files.h"

namespace login {

namespace {

// zepalopt and the other stations hold the semaphore for one
// read-modify-write each; a classroom booting at once queues on it for
// seconds. Tried for this long, well inside the boot step's bound.
constexpr std::chrono::seconds busy_limit{12};
constexpr std::chrono::milliseconds busy_pause{200};

std::string file_fault(const std::string& what, sys::autolog_result rc) {
    return what + " (error " + std::to_string(rc.number()) + ")";
}

// Blanks the slot if it still holds `chosen`'s request.
std::string take_slot(const login_settings& settings, const chosen_request& chosen) {
    sys::request_file file;
    sys::autolog_result rc = sys::autolog_busy;
    const auto deadline = std::chrono::steady_clock::now() + busy_limit;
    // Only a busy result is retried. The file is tried at least once, then every 200 ms, so about
    // 60 times in 12 seconds.
    for (;;) {
        rc = file.open(settings.request_path, sys::request_file::when_missing::fail);
        if (rc != sys::autolog_busy || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(busy_pause);
    }
    if (!rc.ok()) return file_fault("the request file cannot be opened", rc);
    std::vector<char> slots(sys::request_file_size(settings.station_count));
    if (const sys::autolog_result read = file.read_slots(slots); !read.ok())
        return file_fault("the request file cannot be read", read);
    const auto slot = std::span(slots)
                          .subspan(sys::request_slot_offset(chosen.slot))
                          .first<sys::request_slot_size>();
    const sys::slot_reading now = sys::read_request_slot(slot);
    // The request was chosen from an earlier read, so the slot may have been emptied or refilled
    // since; the whole request is compared, not just the login.
    if (now.state != sys::slot_state::request || now.request != chosen.request)
        return "slot " + std::to_string(chosen.slot) + " changed before it was taken";
    // The span points into slots, so this blanks the slot in the buffer that is written back
    // whole.
    std::fill(slot.begin(), slot.end(), ' ');
    if (const sys::autolog_result write = file.write_slots(slots); !write.ok())
        return file_fault("the request file cannot be written", write);
    if (const sys::autolog_result close = file.close(); !close.ok())
        return file_fault("the request file cannot be closed", close);
    return {};
}

}  // namespace

std::string hand_over(const login_settings& settings, const chosen_request& chosen) {
    if (std::string fault = take_slot(settings, chosen); !fault.empty()) return fault;
    // A fault here does not put the request back: it is lost rather than used twice.
    return arm_adapter(settings, {chosen.request.login, chosen.session, chosen.slot});
}

}  // namespace login
