#include "tools/MappedFile.h"

#include "core/Errors.h"
#include "core/HeldFile.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <limits>

#include <sys/mman.h>
#include <unistd.h>

namespace tellaro::logtool {

namespace {

// Kept whole before the handler can run: a signal handler may only write it.
std::string g_cutShortMessage;
int g_cutShortExit = 2;

extern "C" void CutShort(int)
{
    const char* text = g_cutShortMessage.data();
    std::size_t left = g_cutShortMessage.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0)
            break;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
    ::_exit(g_cutShortExit);
}

} // namespace

MappedFile::MappedFile(const std::string& path)
{
    const HeldFile file = HeldFile::Open(path);
    if (!file.IsRegular())
        throw Error("Cannot open file " + path + ": it is not a regular file");
    if (file.Size() > std::numeric_limits<std::size_t>::max() / 2)
        throw FileErrorFromErrno(EFBIG);
    m_size = static_cast<std::size_t>(file.Size());
    if (m_size == 0)
        return;
    // Read once from start to end: the system reads ahead as it goes. The
    // pages are mapped in by the threads that read them, each its part at
    // the same time, rather than all of them here by one. The mapping
    // outlives the file's handle.
    void* mapped = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, static_cast<int>(file.NativeHandle()), 0);
    if (mapped == MAP_FAILED)
        throw FileErrorFromErrno(errno);
    ::madvise(mapped, m_size, MADV_SEQUENTIAL);
    m_bytes = static_cast<const char*>(mapped);
}

MappedFile::~MappedFile()
{
    if (m_bytes != nullptr)
        ::munmap(const_cast<char*>(m_bytes), m_size);
}

void MappedFile::ExitWhenCutShort(const std::string& message, int exitStatus)
{
    g_cutShortMessage = message;
    g_cutShortExit = exitStatus;
    struct sigaction action
    {
    };
    action.sa_handler = CutShort;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, nullptr);
}

} // namespace tellaro::logtool
