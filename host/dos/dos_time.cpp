/*
 * Converts between host time and the packed DOS date and time words, in local time. Dates outside
 * 1980 to 2107 are clamped when packed, since the year has seven bits.
 */
#include <ctime>

#include "host/dos/dos_file.h"
#include "host/dos/dos_internal.h"

namespace host {

namespace {

constexpr int dos_epoch_year = 1980;
constexpr int dos_last_year = 2107;

}  // namespace

void pack_dos_time(std::time_t when, std::uint16_t& date, std::uint16_t& time) {
    std::tm tm{};
    localtime_r(&when, &tm);
    const int year = tm.tm_year + 1900;
    if (year < dos_epoch_year) {
        date = (1 << 5) | 1;
        time = 0;
        return;
    }
    if (year > dos_last_year) {
        date = static_cast<std::uint16_t>(((dos_last_year - dos_epoch_year) << 9) | (12 << 5) | 31);
        time = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
        return;
    }
    date = static_cast<std::uint16_t>(((year - dos_epoch_year) << 9) | ((tm.tm_mon + 1) << 5) |
                                      tm.tm_mday);
    // Seconds are halved to fit five bits, so odd ones are lost: 13:45:31 packs to 0x6DAF and
    // unpacks as 13:45:30.
    time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

std::time_t unpack_dos_time(std::uint16_t date, std::uint16_t time) {
    std::tm tm{};
    tm.tm_year = (date >> 9) + dos_epoch_year - 1900;
    tm.tm_mon = ((date >> 5) & 0x0f) - 1;
    tm.tm_mday = date & 0x1f;
    tm.tm_hour = time >> 11;
    tm.tm_min = (time >> 5) & 0x3f;
    tm.tm_sec = (time & 0x1f) * 2;
    // Lets mktime work out whether daylight saving time applies; the packed words do not record
    // it.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

dos_date_time local_date_time() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace host
