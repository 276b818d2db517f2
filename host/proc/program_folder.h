#pragma once
// The host folder of the running program's executable, so that files
// installed beside it (share/zep next to bin) are found wherever the
// installation was moved to.

#include <string>

namespace host {

// "" when the system cannot say.
std::string program_folder();

}  // namespace host
