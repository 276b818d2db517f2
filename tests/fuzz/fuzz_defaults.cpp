// The defaults file's reader over any bytes: N is always a station count
// the request file can be sized by, 1 to 255, and 50 unless byte 1 gives it.
#include <cstdlib>
#include <span>

#include "sys/autolog_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const char> bytes(reinterpret_cast<const char*>(data), size);
    const int n = sys::station_count_of(bytes);
    if (n < 1 || n > 255) std::abort();
    const int given = size >= 2 ? data[1] : 0;
    if (n != (given != 0 ? given : sys::default_station_count)) std::abort();
    return 0;
}
