/*
 * Writes to a serial device through a non-blocking descriptor without waiting for ever. Write
 * alternates between write() and poll() until the bytes are taken, then WaitUntilSent watches the
 * driver's queue drain. A failure on an open port sets m_stalled, which tells Close to drop the
 * queued output. Close sets m_fd to -1, so a later Write fails and a second Close, such as the
 * destructor's, does nothing.
 */
#include "dialer/PosixSerialPort.h"

#include "core/FileSystem.h"

#include <utility>

#include <cerrno>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace tellaro {

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsUntil(Clock::time_point deadline)
{
    // Rounded up, so 0.3 ms left gives 1: Write takes 0 to mean that the time is over. The cap
    // keeps the value within int.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

} // namespace

PosixSerialPort::PosixSerialPort(
    int fd, bool exclusive, std::chrono::milliseconds writeTimeout, std::string lockFile)
    : m_fd(fd)
    , m_exclusive(exclusive)
    , m_lockFile(std::move(lockFile))
    , m_writeTimeout(writeTimeout)
{ }

PosixSerialPort::~PosixSerialPort()
{
    Close();
}

bool PosixSerialPort::Write(std::string_view bytes)
{
    if (m_fd < 0)
        return false;
    std::size_t done = 0;
    auto deadline = Clock::now() + m_writeTimeout;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            // The bound is on time without progress, not on the whole write, so a slow device may
            // take longer in total.
            deadline = Clock::now() + m_writeTimeout;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            m_stalled = true;
            return false;
        }
        // The device takes nothing just now: wait for room, but not for ever.
        const int waitMs = MillisecondsUntil(deadline);
        if (waitMs == 0) {
            m_stalled = true;
            return false;
        }
        pollfd pfd { m_fd, POLLOUT, 0 };
        const int r = ::poll(&pfd, 1, waitMs);
        if (r < 0 && errno != EINTR) {
            m_stalled = true;
            return false;
        }
        // An error without room to write would make poll() return at once again and again. With
        // POLLOUT set too, the next write() decides.
        if (r > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(pfd.revents & POLLOUT)) {
            m_stalled = true;
            return false;
        }
    }
    if (!WaitUntilSent()) {
        m_stalled = true;
        return false;
    }
    return true;
}

// Waits until the driver's output queue is empty, as long as it keeps
// shrinking within the write bound. A device without an output queue (not a
// terminal) has taken the bytes once write() did.
bool PosixSerialPort::WaitUntilSent()
{
    int pending = 0;
    if (::ioctl(m_fd, TIOCOUTQ, &pending) != 0)
        return true;
    auto deadline = Clock::now() + m_writeTimeout;
    int last = pending;
    while (pending > 0) {
        // Only a new low restarts the bound; a queue stuck at 40 bytes fails after one
        // m_writeTimeout.
        if (pending < last) {
            last = pending;
            deadline = Clock::now() + m_writeTimeout;
        }
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (::ioctl(m_fd, TIOCOUTQ, &pending) != 0)
            return true;
    }
    return true;
}

void PosixSerialPort::Close()
{
    if (m_fd < 0)
        return;
    // Must come before close(), which may otherwise wait for the terminal's output to drain.
    if (m_stalled)
        ::tcflush(m_fd, TCOFLUSH);
    if (m_exclusive)
        ::ioctl(m_fd, TIOCNXCL);
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
    if (!m_lockFile.empty())
        RemoveFile(m_lockFile);
    m_lockFile.clear();
}

} // namespace tellaro
