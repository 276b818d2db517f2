/*
 * Builds one roster record by overwriting fields in a line of 70 spaces.
 */
#include "kit/roster_record.h"

std::string roster_record_line(const std::string& name, const std::string& login,
                               const std::string& station) {
    std::string record(70, ' ');
    record.replace(0, name.size(), name);
    record[25] = '#';
    record.replace(26, login.size(), login);
    record.replace(36, 29, "kept-bytes-0123456789-abcdefg");
    // The station must have exactly three characters; another length would shift the record's end.
    record.replace(65, 3, station);
    record[68] = '\r';
    record[69] = '\n';
    return record;
}
