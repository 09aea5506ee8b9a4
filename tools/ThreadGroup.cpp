#include "tools/ThreadGroup.h"

#include <sys/mman.h>
#include <unistd.h>

namespace tellaro::logtool {

namespace {

// Far more than reading a log takes (the system's own default is 8 MiB):
// only the pages a thread touches are ever memory.
constexpr std::size_t StackSize = 2 << 20;

extern "C" void* RunThread(void* run)
{
    (*static_cast<const std::function<void()>*>(run))();
    return nullptr;
}

} // namespace

std::size_t ThreadGroup::Start(std::size_t count, const std::function<void()>& run)
{
    if (count == 0 || m_stacks != nullptr)
        return 0;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t each = StackSize + page;
    void* stacks = ::mmap(
        nullptr, count * each, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stacks == MAP_FAILED)
        return 0;
    m_stacks = stacks;
    m_stacksSize = count * each;
    m_threads.reserve(count);
    // Every guard page before the first thread starts: a change of a
    // mapping's protection makes the processors the process runs on forget
    // their pages too.
    for (std::size_t i = 0; i < count; ++i)
        if (::mprotect(static_cast<char*>(stacks) + i * each, page, PROT_NONE) != 0)
            return 0;
    for (std::size_t i = 0; i < count; ++i) {
        char* const guard = static_cast<char*>(stacks) + i * each;
        pthread_attr_t attributes;
        if (::pthread_attr_init(&attributes) != 0)
            break;
        pthread_t thread;
        const bool started = ::pthread_attr_setstack(&attributes, guard + page, StackSize) == 0
            && ::pthread_create(&thread, &attributes, RunThread, const_cast<std::function<void()>*>(&run))
                == 0;
        ::pthread_attr_destroy(&attributes);
        if (!started)
            break;
        m_threads.push_back(thread);
    }
    return m_threads.size();
}

ThreadGroup::~ThreadGroup()
{
    for (const pthread_t thread : m_threads)
        ::pthread_join(thread, nullptr);
    if (m_stacks != nullptr)
        ::munmap(m_stacks, m_stacksSize);
}

} // namespace tellaro::logtool
