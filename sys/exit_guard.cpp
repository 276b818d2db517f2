#include "sys/exit_guard.h"

#include <utility>

namespace sys {

namespace {

// The living guards, newest first; they are objects of the one thread.
exit_guard* newest = nullptr;

}  // namespace

exit_guard::exit_guard(std::function<void()> settle) : settle_(std::move(settle)), older_(newest) {
    newest = this;
}

exit_guard::~exit_guard() {
    for (exit_guard** link = &newest; *link; link = &(*link)->older_) {
        if (*link == this) {
            *link = older_;
            return;
        }
    }
}

void settle_exit_guards() {
    while (exit_guard* guard = newest) {
        newest = guard->older_;
        guard->older_ = nullptr;
        if (guard->settle_) guard->settle_();
    }
}

}  // namespace sys
