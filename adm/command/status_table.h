#pragma once
// The network's status as a table for people and as JSON for scripts.

#include <string>

#include "adm/procedures/network_status.h"

namespace adm {

std::string status_table(const network_status& status);
std::string status_json(const network_status& status);

}  // namespace adm
