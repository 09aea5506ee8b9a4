#include "dialer/PosixSerialPortOpener.h"

#include "core/Errors.h"
#include "core/FileSystem.h"
#include "core/HeldFile.h"
#include "core/TemporaryFile.h"
#include "dialer/PortName.h"
#include "dialer/PosixSerialPort.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tellaro {

namespace {

std::string BaseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ProcessAlive(long pid)
{
    if (pid <= 0 || pid > INT_MAX)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

enum class LockState
{
    None,
    Stale,
    Held,
};

struct LockReading
{
    LockState state = LockState::None;
    long pid = 0; // Held: the live process it names (0: unreadable, counted as held)
};

// The name of the group gid, or "group N" when the system knows none.
std::string GroupName(gid_t gid)
{
    std::vector<char> buffer(1024);
    for (;;) {
        group entry {};
        group* found = nullptr;
        const int error = ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < 65536) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        if (error == 0 && found && found->gr_name && *found->gr_name)
            return found->gr_name;
        return "group " + std::to_string(gid);
    }
}

// A UUCP lock file holds the PID of its owner, either as ASCII digits
// (padded with blanks, ending in a line feed) or as a binary 4-byte number.
LockReading ReadLockFile(const std::string& path)
{
    std::string text;
    try {
        text = HeldFile::Open(path).ReadUpTo(64);
    } catch (const FileError& e) {
        return { e.Code() == SystemCodes::FileNotFound || e.Code() == SystemCodes::InvalidName
                ? LockState::None
                : LockState::Held };
    }
    const std::size_t size = text.size();
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    const std::string trimmed = first == std::string::npos ? "" : text.substr(first, last - first + 1);
    long pid = 0;
    if (!trimmed.empty() && trimmed.size() <= 10
        && std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        pid = std::strtol(trimmed.c_str(), nullptr, 10);
    } else if (size == 4) {
        std::int32_t binary;
        std::memcpy(&binary, text.data(), sizeof binary);
        pid = binary;
    } else {
        return { LockState::Stale };
    }
    if (!ProcessAlive(pid))
        return { LockState::Stale };
    return { LockState::Held, pid };
}

// The name other programs look for the device's lock by: its path below
// /dev with '/' as '_' (ttyS2, pts_3), else its base name.
std::string LockName(const std::string& device)
{
    if (device.compare(0, 5, "/dev/") != 0)
        return BaseName(device);
    std::string below = device.substr(5);
    std::replace(below.begin(), below.end(), '/', '_');
    return below;
}

// Makes the UUCP lock file "LCK..<name>" holding this process's number, as
// serial programs that honour those locks expect (ten characters, a line
// feed). A stale one is replaced. Returns its path; empty where the folder
// cannot be written (no lock then, quietly), or nothing at all when another
// program made one first.
std::optional<std::string> MakeLockFile(const std::string& lockFolder, const std::string& device)
{
    const std::string path = lockFolder + "LCK.." + LockName(device);
    if (ReadLockFile(path).state == LockState::Stale)
        RemoveFile(path);
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(::getpid()));
    // Written whole beside it first, then given its name only where no
    // other program's lock has it: a reader never sees it half-written.
    try {
        TemporaryFile file = TemporaryFile::CreateBeside(path);
        file.Write(std::string_view(text, static_cast<std::size_t>(length)));
        if (!file.LinkAs(path))
            return std::nullopt;
    } catch (const FileError&) {
        return PathExists(path) ? std::nullopt : std::optional<std::string>(std::string());
    }
    return path;
}

} // namespace

PosixSerialPortOpener::PosixSerialPortOpener(
    std::string programFolder, std::chrono::milliseconds writeTimeout, std::string lockFolder)
    : m_programFolder(std::move(programFolder))
    , m_writeTimeout(writeTimeout)
    , m_lockFolder(std::move(lockFolder))
{ }

std::string PosixSerialPortOpener::DevicePath(const std::string& portName) const
{
    const std::optional<int> number = PortNumber(portName);
    if (!number)
        return {};
    const std::string entry = m_programFolder + portName;
    struct stat st;
    if (::lstat(entry.c_str(), &st) == 0)
        return entry;
    return "/dev/ttyS" + std::to_string(*number - 1);
}

std::string PosixSerialPortOpener::RealDevicePath(const std::string& portName) const
{
    const std::string path = DevicePath(portName);
    if (path.empty())
        return {};
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The names other programs lock the device by: the base name of the device
// itself, its path below /dev with '/' as '_' (pts_3), and the base name of
// the link the program folder holds (a /dev/serial/by-id name). The first
// lock file of those that names a live process, with that process.
std::optional<std::pair<std::string, long>> PosixSerialPortOpener::LockHolder(
    const std::string& entry, const std::string& device) const
{
    std::vector<std::string> names;
    auto add = [&names](const std::string& name) {
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    add(BaseName(device));
    if (device.compare(0, 5, "/dev/") == 0) {
        std::string below = device.substr(5);
        std::replace(below.begin(), below.end(), '/', '_');
        add(below);
    }
    char target[PATH_MAX];
    const ssize_t length = ::readlink(entry.c_str(), target, sizeof target - 1);
    if (length > 0)
        add(BaseName(std::string(target, static_cast<std::size_t>(length))));

    for (const auto& name : names) {
        const std::string path = m_lockFolder + "LCK.." + name;
        const LockReading lock = ReadLockFile(path);
        if (lock.state == LockState::Held)
            return std::make_pair(path, lock.pid);
    }
    return std::nullopt;
}

PosixSerialPortOpener::Opened PosixSerialPortOpener::OpenForWriting(const std::string& portName) const
{
    using Finding = SerialPortCheck::Finding;
    Opened opened;
    SerialPortCheck& check = opened.check;
    auto refuse = [&](Finding finding, int error = 0) {
        check.finding = finding;
        if (error != 0)
            check.systemError = std::strerror(error);
        if (opened.fd >= 0)
            ::close(opened.fd);
        opened.fd = -1;
        return std::move(opened);
    };
    check.path = DevicePath(portName);
    if (check.path.empty())
        return refuse(Finding::NotAPortName);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(check.path.c_str(), target, sizeof target - 1);
    if (length > 0)
        check.linkTarget.assign(target, static_cast<std::size_t>(length));

    // Only a character device is opened at all: a file or folder linked by
    // mistake is left untouched.
    struct stat st;
    if (::stat(check.path.c_str(), &st) != 0) {
        const int error = errno;
        if (error == EACCES)
            return refuse(Finding::NoAccess, error);
        if (error == ENOENT || error == ENOTDIR || error == ELOOP)
            return refuse(Finding::Missing);
        return refuse(Finding::CannotOpen, error);
    }
    char resolved[PATH_MAX];
    check.device = ::realpath(check.path.c_str(), resolved) ? std::string(resolved) : check.path;
    if (!S_ISCHR(st.st_mode))
        return refuse(Finding::NotADevice);
    if (const auto holder = LockHolder(check.path, check.device)) {
        check.lockFile = holder->first;
        check.holder = holder->second;
        return refuse(Finding::HeldByLockFile);
    }

    // O_NONBLOCK keeps the open from waiting for the carrier line; writes
    // then wait through poll() with a bound.
    opened.fd = ::open(check.path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (opened.fd < 0) {
        const int error = errno;
        switch (error) {
        case EACCES:
        case EPERM:
            check.group = GroupName(st.st_gid);
            return refuse(Finding::NoAccess, error);
        case EBUSY: // opened for itself (TIOCEXCL) by another program
            return refuse(Finding::HeldByProgram);
        case ENXIO:
        case ENODEV:
        case EIO: // a /dev/ttyS entry without a serial port behind it
            return refuse(Finding::NoHardware, error);
        default:
            return refuse(Finding::CannotOpen, error);
        }
    }
    if (::fstat(opened.fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return refuse(Finding::NotADevice);
    if (::flock(opened.fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        return error == EWOULDBLOCK ? refuse(Finding::HeldByProgram) : refuse(Finding::CannotOpen, error);
    }
    // Only a terminal is a serial port: /dev/null or another character
    // device linked by mistake would take the dial command and "dial".
    termios settings {};
    if (::tcgetattr(opened.fd, &settings) != 0)
        return refuse(Finding::NotATerminal);
    check.finding = Finding::Ready;
    return opened;
}

std::unique_ptr<ISerialPort> PosixSerialPortOpener::Open(const std::string& portName)
{
    Opened opened = OpenForWriting(portName);
    if (opened.fd < 0)
        return nullptr;
    const int fd = opened.fd;
    // Other serial programs that honour UUCP locks see the port in use.
    const std::optional<std::string> lockFile = MakeLockFile(m_lockFolder, opened.check.device);
    if (!lockFile) {
        ::close(fd);
        return nullptr;
    }
    // Keeps other programs (without administrator rights) from opening the
    // terminal while it is in use.
    const bool exclusive = ::ioctl(fd, TIOCEXCL) == 0;
    return std::make_unique<PosixSerialPort>(fd, exclusive, m_writeTimeout, *lockFile);
}

SerialPortCheck PosixSerialPortOpener::Check(const std::string& portName) const
{
    // Opened and closed again as the dial opens it: nothing is written, the
    // line settings stay, and no lock file is made.
    Opened opened = OpenForWriting(portName);
    if (opened.fd >= 0)
        ::close(opened.fd);
    return opened.check;
}

std::unique_ptr<ISerialPortOpener> MakeSystemSerialPortOpener(const std::string& programFolder)
{
    return std::make_unique<PosixSerialPortOpener>(programFolder);
}

} // namespace tellaro
