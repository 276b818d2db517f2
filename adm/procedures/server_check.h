#pragma once
// Checks a network against the layout that zepadm init makes: every folder
// and file there, well formed as the programs read it, of the right size,
// owner, group and permission bits, and each catalogue's programs with their
// folders and extras files, and each class's title and roster.

#include <optional>
#include <string>
#include <vector>

namespace adm {

struct fault {
    std::string where;  // the DOS path
    std::string what;
    std::string mend;  // how to put it right
};

struct check_options {
    std::string shared_group;    // empty: the semaphore folder's group
    std::string teachers_group;  // empty: the request folder's group
    std::string administrator;   // empty: the owner of the volume's top folder
};

std::vector<fault> check_server(const check_options& options);

}  // namespace adm
