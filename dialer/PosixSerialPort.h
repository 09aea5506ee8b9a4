#pragma once

#include "dialer/ISerialPort.h"

#include <chrono>
#include <string>

namespace tellaro {

// An open serial device: a non-blocking descriptor holding an exclusive lock
// (flock, and TIOCEXCL when exclusive is set), and the UUCP lock file it
// made (removed on close; none when lockFile is empty). Writes wait for the
// device but give up when it takes no byte for writeTimeout.
class PosixSerialPort : public ISerialPort
{
public:
    PosixSerialPort(
        int fd, bool exclusive, std::chrono::milliseconds writeTimeout, std::string lockFile = {});
    ~PosixSerialPort() override;

    bool Write(std::string_view bytes) override;
    void Close() override;

private:
    bool WaitUntilSent();

    int m_fd;
    bool m_exclusive;
    std::string m_lockFile;
    std::chrono::milliseconds m_writeTimeout;
    // A write gave up: what the device did not take is discarded on close, so
    // that closing does not wait for it.
    bool m_stalled = false;
};

} // namespace tellaro
