#pragma once
// Whether another user may run a program of the build tree: a clone in a
// folder only root may enter (root's home, say) holds programs that user
// nobody cannot start, so tests that act as that user skip there.

#include <sys/types.h>

#include <string>

[[nodiscard]] bool user_can_run(uid_t uid, const std::string& program);

// The skip reason of a test that starts `program` as user nobody, or empty.
std::string nobody_cannot_run(const std::string& program);
