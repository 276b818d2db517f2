#pragma once
// Where a semaphore's file lies: the semaphore folder, which every user of
// the network may write, or, for the semaphores only administrators' programs
// open, the folder ADMIN inside it where the administrators have made one.

#include <string_view>

#include "host/base/unique_fd.h"

namespace host {

// The folder to open `name` in: `shared`, or `admin` (opened here) for an
// administrators' semaphore when ADMIN is there. False when ADMIN is there
// but guards nothing (a link, writable by others, or owned by someone
// other than root or this user): the semaphore is then refused.
[[nodiscard]] bool semaphore_place(std::string_view name, const unique_fd& shared, unique_fd& admin,
                                   const unique_fd*& place);

}  // namespace host
