#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <functional>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tellaro::test {

enum class ChildOutcome
{
    Passed,
    Failed, // an assertion failed or an exception escaped; the child printed why
    Crashed, // ended by a signal (the time limit included)
    CannotDropRoot, // the child could not give up root's rights
};

// Runs `body` in a forked child process, for checks that change the process
// (resource limits, signal handling, the user it runs as). Assertions inside
// `body` print as usual; the outcome tells the parent whether any failed.
// With `withoutRoot`, a child started by root first becomes the unprivileged
// user "nobody", so that file permission bits count. The child is killed
// after `timeoutSeconds`.
inline ChildOutcome RunInChild(
    const std::function<void()>& body, bool withoutRoot = false, unsigned timeoutSeconds = 30)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return ChildOutcome::Failed;
    }
    if (pid == 0) {
        alarm(timeoutSeconds);
        constexpr uid_t Nobody = 65534;
        if (withoutRoot && geteuid() == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0 || geteuid() == 0)
                _exit(77);
        }
        int code = 0;
        try {
            body();
            code = ::testing::Test::HasFailure() ? 1 : 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "exception escaped the child: %s\n", e.what());
            code = 1;
        } catch (...) {
            std::fprintf(stderr, "exception escaped the child\n");
            code = 1;
        }
        std::fflush(nullptr);
        _exit(code);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) { }
    if (WIFSIGNALED(status))
        return ChildOutcome::Crashed;
    switch (WEXITSTATUS(status)) {
    case 0:
        return ChildOutcome::Passed;
    case 77:
        return ChildOutcome::CannotDropRoot;
    default:
        return ChildOutcome::Failed;
    }
}

} // namespace tellaro::test
