#pragma once

// POSIX only (a pseudo-terminal (openpty)). Windows has none: there it
// declares a stand-in that holds no port, for the fixtures that keep a modem
// (ModemDialFixture skips its tests there, with the reason); a real call on a
// COM port is dialled end to end under Wine (tests/e2e/wine_call.sh).
#ifndef _WIN32

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace tellaro::test {

// A pseudo-terminal standing in for a modem. Its port end is set raw, as an
// administrator sets up a modem port; the test reads what the modem got from
// the other end. Throws std::runtime_error when no pseudo-terminal can be
// had. Used by the tests, the benchmarks and the end-to-end modem.
class PseudoModem
{
public:
    PseudoModem()
    {
        char name[PATH_MAX] = {};
        if (::openpty(&m_modem, &m_port, name, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        m_portPath = name;
        termios settings {};
        ::tcgetattr(m_port, &settings);
        ::cfmakeraw(&settings);
        ::tcsetattr(m_port, TCSANOW, &settings);
        ::fcntl(m_modem, F_SETFL, ::fcntl(m_modem, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoModem()
    {
        // The link goes only while it still leads here.
        std::error_code ec;
        if (!m_link.empty() && std::filesystem::read_symlink(m_link, ec) == m_portPath)
            std::filesystem::remove(m_link, ec);
        if (m_modem >= 0)
            ::close(m_modem);
        ::close(m_port);
    }
    PseudoModem(const PseudoModem&) = delete;
    PseudoModem& operator=(const PseudoModem&) = delete;

    // The device path to link as "COMn".
    const std::string& PortPath() const { return m_portPath; }

    // Links the port as `link` (a program folder's "COM3", say), in place of
    // whatever had that name; the link goes with the modem.
    void LinkAs(const std::string& link)
    {
        std::error_code ec;
        std::filesystem::remove(link, ec);
        std::filesystem::create_symlink(m_portPath, link);
        m_link = link;
    }

    // The modem stops taking bytes, as one holding its clear-to-send line
    // low does: the port honours flow control and the modem sends XOFF.
    // Returns once the port has taken the XOFF in, so that no byte written
    // afterwards reaches the modem: a marker sent behind it must have arrived
    // (and is taken out again).
    void HoldSending()
    {
        termios settings {};
        ::tcgetattr(m_port, &settings);
        settings.c_iflag |= IXON;
        ::tcsetattr(m_port, TCSANOW, &settings);
        const char xoffAndMarker[] = { 0x13, 'm' };
        if (::write(m_modem, xoffAndMarker, sizeof xoffAndMarker)
            != static_cast<ssize_t>(sizeof xoffAndMarker))
            throw std::runtime_error("XOFF not sent");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int waiting = 0;
        while (::ioctl(m_port, FIONREAD, &waiting) == 0 && waiting < 1) {
            if (std::chrono::steady_clock::now() >= deadline)
                throw std::runtime_error("XOFF not taken in");
            pollfd pfd { m_port, POLLIN, 0 };
            ::poll(&pfd, 1, 10);
        }
        char marker;
        if (::read(m_port, &marker, 1) != 1 || marker != 'm')
            throw std::runtime_error("XOFF not taken in");
    }

    // The modem takes bytes again (XON), after HoldSending.
    void ResumeSending()
    {
        const char xon = 0x11;
        if (::write(m_modem, &xon, 1) != 1)
            throw std::runtime_error("XON not sent");
    }

    // The modem goes away (unplugged, switched off): its end is closed, and
    // the port's end is hung up. Received() keeps what came before.
    void Vanish()
    {
        Received();
        ::close(m_modem);
        m_modem = -1;
    }

    // Everything the modem has received so far, waiting (at most `wait`)
    // until it is at least atLeast bytes long. Returns as soon as it is.
    const std::string& Received(
        std::size_t atLeast = 0, std::chrono::milliseconds wait = std::chrono::seconds(5))
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (m_modem >= 0) {
            char buffer[4096];
            const ssize_t n = ::read(m_modem, buffer, sizeof buffer);
            if (n > 0) {
                m_received.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (m_received.size() >= atLeast || std::chrono::steady_clock::now() >= deadline)
                break;
            pollfd pfd { m_modem, POLLIN, 0 };
            ::poll(&pfd, 1, 10);
        }
        return m_received;
    }

private:
    int m_modem = -1;
    int m_port = -1;
    std::string m_portPath;
    std::string m_link;
    std::string m_received;
};

// True while another open of the device holds its lock.
inline bool PortHeldByAnother(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EBUSY;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

} // namespace tellaro::test

#else

#include <chrono>
#include <cstddef>
#include <string>

namespace tellaro::test {

class PseudoModem
{
public:
    static constexpr const char* MissingReason
        = "Windows has no pseudo-terminals to stand in for a modem; the modem call runs end to end under "
          "Wine (a COM port linked to one, tests/e2e/wine_call.sh)";

    const std::string& PortPath() const { return m_nothing; }
    void LinkAs(const std::string&) { }
    void HoldSending() { }
    void ResumeSending() { }
    void Vanish() { }
    const std::string& Received(std::size_t = 0, std::chrono::milliseconds = std::chrono::seconds(5))
    {
        return m_nothing;
    }

private:
    std::string m_nothing;
};

} // namespace tellaro::test

#endif // _WIN32
