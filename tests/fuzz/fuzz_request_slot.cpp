// The request file as a workstation reads it, over any bytes: every slot
// read back, and the decision for a connection and a moment the input
// picks. Nothing read may crash it, a request read must be one the layout
// allows, and a login chosen must come from this workstation's two slots.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "login/decide/decision.h"
#include "sys/request_slot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    // Byte 0: N (0 for the default); byte 1: the connection (0 for none);
    // bytes 2 to 5: month, day, hour and minute of the clock.
    const int station_count = data[0] == 0 ? sys::default_station_count : data[0];
    const std::optional<int> connection = data[1] == 0 ? std::nullopt : std::optional<int>(data[1]);
    const login::local_time now{2026, 1 + data[2] % 12, 1 + data[3] % 28, data[4] % 24,
                                data[5] % 60};
    const std::vector<char> file(reinterpret_cast<const char*>(data) + 6,
                                 reinterpret_cast<const char*>(data) + size);
    for (std::size_t at = 0; at + sys::request_slot_size <= file.size();
         at += sys::request_slot_size) {
        const auto slot = std::span(file).subspan(at).first<sys::request_slot_size>();
        const sys::slot_reading reading = sys::read_request_slot(slot);
        if (reading.state != sys::slot_state::request) continue;
        const sys::login_request& request = reading.request;
        if (!sys::plausible_login_name(request.login) || request.day < 1 || request.day > 31 ||
            request.month < 1 || request.month > 12 || request.end_minutes < 0 ||
            request.end_minutes > sys::request_end_maximum)
            std::abort();
    }
    // The file as it came, and cut or padded to 2N slots.
    std::vector<char> whole = file;
    whole.resize(sys::request_file_size(station_count), ' ');
    const std::vector<char>* const files[] = {&file, &whole};
    for (const std::vector<char>* bytes : files) {
        const login::decision found =
            login::choose_request(*bytes, station_count, connection, now, data[5] % 31);
        if (!found.chosen) {
            if (found.reason.empty()) std::abort();
            continue;
        }
        const int slot = found.chosen->slot;
        if (!connection || (slot != *connection && slot != *connection + station_count) ||
            found.chosen->session != (slot == *connection ? 1 : 2))
            std::abort();
    }
    return 0;
}
