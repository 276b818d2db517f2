/*
 * Tests in a forked child whether a user may execute a program, so the caller keeps its own
 * identity.
 */
#include "kit/other_user.h"

#include <sys/wait.h>
#include <unistd.h>

bool user_can_run(uid_t uid, const std::string& program) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // The group goes first: once setuid has given up root, setgid would be refused.
        const bool became = setgid(uid) == 0 && setuid(uid) == 0;
        _exit(became && access(program.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string nobody_cannot_run(const std::string& program) {
    constexpr uid_t nobody = 65534;
    if (getuid() != 0 || user_can_run(nobody, program)) return {};
    return "user nobody cannot reach " + program + " (a build tree only root may enter)";
}
