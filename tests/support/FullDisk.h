#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tellaro::test {

// A disk that fills up, for a forked child process only (it changes the
// process for good).
//
// Where the process may mount file systems, the folder becomes a fresh 64 KiB
// tmpfs in a mount namespace of the child's own, so nothing outside the child
// sees it: Fill() then takes up its space with a filler file and the kernel
// answers later writes with ENOSPC. Elsewhere the process gets a file size
// limit instead (SIGXFSZ ignored): the kernel refuses writes beyond it with
// EFBIG, which the program reports as the same disk-full error.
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
    {
        if (::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
            && ::mount("tellaro-full-disk", m_folder.c_str(), "tmpfs", 0, "size=64k,mode=0777") == 0) {
            m_kind = Kind::SmallTmpfs;
            return;
        }
        m_kind = Kind::FileSizeLimit;
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_limit);
    }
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
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const bool mounted = ::unshare(CLONE_NEWNS) == 0
                && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                && ::mount("tellaro-mount-probe", path, "tmpfs", 0, "size=64k") == 0;
            ::_exit(mounted ? 0 : 1);
        }
        int status = 1;
        if (pid > 0)
            ::waitpid(pid, &status, 0);
        ::rmdir(path);
        return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
            rlimit limited = m_limit;
            limited.rlim_cur = room;
            if (::setrlimit(RLIMIT_FSIZE, &limited) != 0)
                throw std::runtime_error("the file size limit cannot be set");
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
            ::setrlimit(RLIMIT_FSIZE, &m_limit);
            return;
        }
        ::unlink((m_folder + ".filler").c_str());
    }

private:
    std::string m_folder;
    Kind m_kind = Kind::FileSizeLimit;
    rlimit m_limit {};
};

} // namespace tellaro::test
