#pragma once

// POSIX only (a tmpfs in a mount namespace, or a file size limit). On Windows it declares
// nothing; the tests that need it are skipped there, with the reason.
#ifndef _WIN32

#include "support/ChildProcess.h"
#include "support/FileSizeLimit.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace tellaro::test {

// A disk that fills up, for a child process only (ChildProcess: it changes
// the process for good).
//
// Where the process may mount file systems, the folder becomes a fresh 64 KiB
// tmpfs in a mount namespace of the child's own, so nothing outside the child
// sees it: Fill() then takes up its space with a filler file (".filler") and
// the kernel answers later writes with ENOSPC. Elsewhere Fill() sets a file
// size limit instead (FileSizeLimit): the kernel refuses writes beyond it
// with EFBIG, which the program reports as the same disk-full error.
class FullDisk
{
public:
    enum class Kind
    {
        SmallTmpfs,
        FileSizeLimit,
    };

    // folder: an existing, empty folder (ending with a separator or not).
    explicit FullDisk(const std::string& folder)
        : m_folder(folder.empty() || folder.back() == '/' ? folder : folder + "/")
        , m_kind(MountSmallTmpfs(m_folder, "size=64k,mode=0777") ? Kind::SmallTmpfs : Kind::FileSizeLimit)
    { }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // True when a child process here may mount a small tmpfs of its own, so
    // that FullDisk gives a real full disk (a disk-wide limit, where a file
    // size limit only bounds each file).
    static bool MountAllowed()
    {
        char path[] = "/tmp/tellaro-mount-probe-XXXXXX";
        if (::mkdtemp(path) == nullptr)
            return false;
        const ChildOutcome outcome = RunInChild(
            [&] { ::_exit(MountSmallTmpfs(path, "size=64k") ? 0 : 1); }, { .timeoutSeconds = 10 });
        ::rmdir(path);
        return outcome == ChildOutcome::Passed;
    }

    Kind Which() const { return m_kind; }
    const char* Describe() const
    {
        return m_kind == Kind::SmallTmpfs ? "a 64 KiB tmpfs filled up"
                                          : "a file size limit (no mount allowed)";
    }

    // Leaves room for about `room` more bytes: a file that needs more fails
    // part-way through its writing.
    void Fill(std::size_t room = 0)
    {
        if (m_kind == Kind::FileSizeLimit) {
            m_limit.reset();
            m_limit = std::make_unique<FileSizeLimit>(room);
            return;
        }
        const std::string filler = m_folder + ".filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            throw std::runtime_error("the filler cannot be created");
        static const char block[4096] = {};
        off_t size = 0;
        for (;;) {
            const ssize_t n = ::write(fd, block, sizeof block);
            if (n <= 0) {
                if (n < 0 && errno == EINTR)
                    continue;
                break;
            }
            size += n;
        }
        const off_t keep = size > static_cast<off_t>(room) ? size - static_cast<off_t>(room) : 0;
        if (::ftruncate(fd, keep) != 0) {
            ::close(fd);
            throw std::runtime_error("the filler cannot be cut");
        }
        ::close(fd);
    }

    // Gives the space back.
    void Free()
    {
        if (m_kind == Kind::FileSizeLimit) {
            m_limit.reset();
            return;
        }
        ::unlink((m_folder + ".filler").c_str());
    }

private:
    // Mounts a fresh tmpfs (mount options as given) on the folder, in a mount
    // namespace of this process's own; false when the process may not.
    static bool MountSmallTmpfs(const std::string& folder, const char* options)
    {
        return ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
            && ::mount("tellaro-full-disk", folder.c_str(), "tmpfs", 0, options) == 0;
    }

    std::string m_folder;
    Kind m_kind;
    std::unique_ptr<FileSizeLimit> m_limit;
};

} // namespace tellaro::test

#endif // _WIN32
