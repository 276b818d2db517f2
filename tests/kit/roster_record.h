#pragma once
// A class roster record as the roster tools write it: 70 bytes with the name
// at 0, a mark at 25, the login at 26, bytes the programs keep at 36, the
// station at 65 and CR LF at 68.

#include <string>

std::string roster_record_line(const std::string& name, const std::string& login,
                               const std::string& station);
