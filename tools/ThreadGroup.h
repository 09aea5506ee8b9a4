#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <pthread.h>

namespace tellaro::logtool {

// Threads that run one function each and are joined when the group ends.
//
// Unlike std::thread, each runs on a stack the group maps itself (with a
// guard page below it) and unmaps once, after the last thread has ended: the
// C library gives the unused part of a stack it made back to the system as
// its thread ends, and the system then makes every other processor of the
// process forget those pages, one round of interrupts for every thread that
// ends, which on a virtual machine took a fifth of the log tool's time.
class ThreadGroup
{
public:
    ThreadGroup() = default;
    // Joins every thread started.
    ~ThreadGroup();
    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;

    // Starts up to `count` threads, each running `run` once; fewer when the
    // system starts no more (then the caller does their work itself). The
    // function must outlive the group. Returns how many were started. At
    // most once per group.
    std::size_t Start(std::size_t count, const std::function<void()>& run);

private:
    void* m_stacks = nullptr;
    std::size_t m_stacksSize = 0;
    std::vector<pthread_t> m_threads;
};

} // namespace tellaro::logtool
