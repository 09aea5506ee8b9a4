#pragma once

// POSIX only (fork, waitpid and setuid). On Windows it declares
// nothing; the tests that need it are skipped there, with the reason.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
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
    Failed, // an assertion failed, an exception escaped (the child printed why), or another exit code
    Crashed, // ended by a signal: the time limit, a kill, a crash
    CannotDropRoot, // the child could not give up root's rights
};

struct ChildOptions
{
    // A child started by root first becomes the unprivileged user "nobody",
    // so that file permission bits count.
    bool asNobody = false;
    // SIGALRM ends the child after this many seconds (0: no limit); it
    // outlives an exec.
    unsigned timeoutSeconds = 30;
};

// The one way the tests run code in another process: `body` runs in a forked
// child, for checks that change the process for good (resource limits, a
// mount namespace, the user it runs as), that must not hang the test, or
// that need a second program on the same files.
//
// What a caller may rely on:
// - Assertions inside `body` print as usual; the child's exit code says
//   whether any failed: 0 passed, 1 failed (or an exception escaped, which is
//   printed), 77 could not become "nobody". `body` may also end the child
//   itself with _exit(code) or replace it with exec.
// - The object ends a child still running when it goes (SIGKILL) and reaps
//   it, so no child outlives its test.
// - Output buffered before the fork is flushed first, so it is not printed
//   twice.
class ChildProcess
{
public:
    explicit ChildProcess(const std::function<void()>& body, ChildOptions options = {})
    {
        std::fflush(nullptr);
        m_pid = ::fork();
        if (m_pid < 0) {
            ADD_FAILURE() << "fork failed";
            return;
        }
        if (m_pid == 0)
            RunChild(body, options);
    }
    ~ChildProcess()
    {
        if (Running())
            Kill();
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return m_pid; }

    // True while the child runs; looks without waiting.
    bool Running()
    {
        if (m_pid <= 0 || m_ended)
            return false;
        int status = 0;
        const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
        if (ended == 0)
            return true;
        End(ended == m_pid ? status : Lost);
        return false;
    }

    // Waits for the child to end.
    ChildOutcome Wait()
    {
        if (m_pid > 0 && !m_ended) {
            int status = 0;
            pid_t ended;
            while ((ended = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) { }
            End(ended == m_pid ? status : Lost);
        }
        return Outcome();
    }

    // Ends the child with SIGKILL (no clean-up of any kind) and waits for it.
    ChildOutcome Kill()
    {
        if (m_pid > 0 && !m_ended)
            ::kill(m_pid, SIGKILL);
        return Wait();
    }

    // Once ended: how.
    ChildOutcome Outcome() const
    {
        if (m_pid <= 0 || !m_ended)
            return ChildOutcome::Failed;
        if (WIFSIGNALED(m_status))
            return ChildOutcome::Crashed;
        switch (WEXITSTATUS(m_status)) {
        case 0:
            return ChildOutcome::Passed;
        case CannotDropRoot:
            return ChildOutcome::CannotDropRoot;
        default:
            return ChildOutcome::Failed;
        }
    }
    // Once ended: its exit code, or -1 when a signal ended it.
    int ExitCode() const { return m_ended && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1; }
    // Once ended: the signal that ended it, or 0.
    int Signal() const { return m_ended && WIFSIGNALED(m_status) ? WTERMSIG(m_status) : 0; }

private:
    static constexpr int CannotDropRoot = 77;
    // The wait status taken when the child cannot be waited for: exit code 255.
    static constexpr int Lost = 255 << 8;

    [[noreturn]] static void RunChild(const std::function<void()>& body, const ChildOptions& options)
    {
        if (options.timeoutSeconds > 0)
            ::alarm(options.timeoutSeconds);
        constexpr uid_t Nobody = 65534;
        if (options.asNobody && ::geteuid() == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0
                || ::geteuid() == 0)
                ::_exit(CannotDropRoot);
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
        ::_exit(code);
    }

    void End(int status)
    {
        m_status = status;
        m_ended = true;
    }

    pid_t m_pid = -1;
    bool m_ended = false;
    int m_status = 0;
};

// Runs `body` in a child (see ChildProcess) and waits for it.
inline ChildOutcome RunInChild(const std::function<void()>& body, ChildOptions options = {})
{
    return ChildProcess(body, options).Wait();
}

} // namespace tellaro::test

#endif // _WIN32
