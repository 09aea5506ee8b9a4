// The dialer against a pseudo-terminal standing in for the modem: the test
// holds the modem's end, the dialer opens the port's end through a link in a
// temporary program folder, as a user links a real serial device.

#ifndef _WIN32

#include "dialer/Dialer.h"
#include "dialer/DialerMessages.h"
#include "dialer/PosixSerialPortOpener.h"
#include "dialer/TelUriTelephony.h"
#include "support/ChildProcess.h"
#include "support/FakeMessageBoxes.h"
#include "support/PseudoModem.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using namespace tellaro;
using tellaro::test::FakeMessageBoxes;
using tellaro::test::PortHeldByAnother;
using tellaro::test::PseudoModem;
using tellaro::test::TempFolder;

namespace {

// The PID of a process that has ended.
pid_t DeadPid()
{
    tellaro::test::ChildProcess child([] { ::_exit(0); });
    child.Wait();
    return child.Pid();
}

std::string BaseName(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

class SerialPortTest : public ::testing::Test
{
public:
    SerialPortTest()
    {
        std::filesystem::create_directory(LockFolder());
        Link("COM3", modem.PortPath());
        dialer.ComPort = dpCOM3;
        dialer.DialCommand = "ATDT";
        dialer.NumberToDial = "01234567";
    }

    std::string LockFolder() const { return folder.Path() + "lock/"; }

    void Link(const std::string& entry, const std::string& target)
    {
        std::filesystem::remove(folder.File(entry));
        std::filesystem::create_symlink(target, folder.File(entry));
    }

    void UseWriteBound(std::chrono::milliseconds bound)
    {
        ports = std::make_unique<PosixSerialPortOpener>(folder.Path(), bound, LockFolder());
        dialer2 = std::make_unique<TDialer>(boxes, *ports, telephony);
        dialer2->ComPort = dialer.ComPort;
        dialer2->DialCommand = dialer.DialCommand;
        dialer2->NumberToDial = dialer.NumberToDial;
    }

    TempFolder folder;
    PseudoModem modem;
    FakeMessageBoxes boxes;
    std::unique_ptr<PosixSerialPortOpener> ports
        = std::make_unique<PosixSerialPortOpener>(folder.Path(), std::chrono::seconds(5), LockFolder());
    TelUriTelephony telephony { nullptr };
    TDialer dialer { boxes, *ports, telephony };
    std::unique_ptr<TDialer> dialer2;
};

TEST_F(SerialPortTest, ModemGetsTheDialStringAndTheHangUpOnlyAfterThePickUpBox)
{
    std::string receivedDuringBox;
    bool heldDuringBox = false;
    boxes.onShow = [&](const FakeMessageBoxes::Shown&) {
        receivedDuringBox = modem.Received(14);
        heldDuringBox = PortHeldByAnother(modem.PortPath());
    };
    AnsiString result;
    dialer.PlaceCall(result);

    EXPECT_EQ(result, "OK");
    EXPECT_EQ(receivedDuringBox, "ATDT01234567\r\n");
    EXPECT_EQ(modem.Received(19), "ATDT01234567\r\nATH\r\n");
    EXPECT_TRUE(heldDuringBox) << "the port must not be shared while dialling";
    EXPECT_FALSE(PortHeldByAnother(modem.PortPath())) << "the port must be closed after the dial";
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Pick up phone and click OK");
}

TEST_F(SerialPortTest, LineSettingsAreLeftAsTheSystemHasThem)
{
    termios before {};
    const int fd = ::open(modem.PortPath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ::tcgetattr(fd, &before);
    AnsiString result;
    dialer.PlaceCall(result);
    termios after {};
    ::tcgetattr(fd, &after);
    ::close(fd);
    EXPECT_EQ(result, "OK");
    EXPECT_EQ(before.c_cflag, after.c_cflag);
    EXPECT_EQ(before.c_iflag, after.c_iflag);
    EXPECT_EQ(before.c_oflag, after.c_oflag);
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    EXPECT_EQ(::cfgetospeed(&before), ::cfgetospeed(&after));
}

TEST_F(SerialPortTest, EmptyNumberSendsTheDialCommandAlone)
{
    dialer.NumberToDial = "";
    AnsiString result;
    dialer.PlaceCall(result);
    EXPECT_EQ(result, "OK");
    EXPECT_EQ(modem.Received(11), "ATDT\r\nATH\r\n");
}

TEST_F(SerialPortTest, EachPortOpensItsOwnEntry)
{
    PseudoModem others[3];
    PseudoModem* byPort[4] = { &others[0], &others[1], &modem, &others[2] };
    Link("COM1", others[0].PortPath());
    Link("COM2", others[1].PortPath());
    Link("COM4", others[2].PortPath());

    for (TComPort port : { dpCOM1, dpCOM2, dpCOM3, dpCOM4 }) {
        SCOPED_TRACE(static_cast<int>(port));
        dialer.ComPort = port;
        dialer.NumberToDial = std::to_string(port + 1);
        AnsiString result;
        dialer.PlaceCall(result);
        EXPECT_EQ(result, "OK");
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(byPort[i]->Received(12), "ATDT" + std::to_string(i + 1) + "\r\nATH\r\n");
}

TEST_F(SerialPortTest, PortsThatCannotBeOpened)
{
    struct Case
    {
        const char* what;
        std::function<void(SerialPortTest&)> setUp;
        TLanguage language;
        AnsiString result;
    };
    const auto writeLock = [](SerialPortTest& t, const std::string& name, const std::string& content) {
        t.folder.Write("lock/LCK.." + name, content);
    };
    const auto asciiPid = [](pid_t pid) {
        char text[16];
        std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
        return std::string(text);
    };
    const auto binaryPid = [](pid_t pid) {
        const std::int32_t value = pid;
        return std::string(reinterpret_cast<const char*>(&value), sizeof value);
    };
    const std::string device = std::filesystem::canonical(modem.PortPath()).string();
    std::string belowDev = device.substr(5);
    std::replace(belowDev.begin(), belowDev.end(), '/', '_');

    int holder = -1;
    const Case cases[] = {
        { "missing device", [](SerialPortTest& t) { t.Link("COM3", t.folder.File("no-such-device")); },
            dlEnglish, "COMOPENERROR" },
        { "regular file",
            [](SerialPortTest& t) {
                t.folder.Write("modem.txt", "keep me");
                t.Link("COM3", t.folder.File("modem.txt"));
            },
            dlGerman, "COMOPENERROR" },
        { "folder", [](SerialPortTest& t) { t.Link("COM3", t.folder.Path() + "lock"); }, dlDutch,
            "COMOPENERROR" },
        // A character device, but no terminal: it would "dial" and ask the
        // user to pick up.
        { "character device that is no terminal", [](SerialPortTest& t) { t.Link("COM3", "/dev/null"); },
            dlEnglish, "COMOPENERROR" },
        { "held by another program",
            [&holder](SerialPortTest& t) {
                holder = ::open(t.modem.PortPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
                ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
            },
            dlFrench, "COMOPENERROR" },
        { "lock file with live ASCII PID",
            [&](SerialPortTest& t) { writeLock(t, BaseName(device), asciiPid(::getpid())); }, dlItalian,
            "COMOPENERROR" },
        { "lock file with live binary PID",
            [&](SerialPortTest& t) { writeLock(t, BaseName(device), binaryPid(::getpid())); }, dlSpanish,
            "COMOPENERROR" },
        { "lock file named by the path below /dev",
            [&](SerialPortTest& t) { writeLock(t, belowDev, asciiPid(::getpid())); }, dlEnglish,
            "COMOPENERROR" },
        { "lock file named by the link's own name",
            [&](SerialPortTest& t) {
                t.Link("usb-Modem-if00", t.modem.PortPath());
                t.Link("COM3", t.folder.File("usb-Modem-if00"));
                writeLock(t, "usb-Modem-if00", asciiPid(::getpid()));
            },
            dlEnglish, "COMOPENERROR" },
        { "stale lock file (dead PID)",
            [&](SerialPortTest& t) { writeLock(t, BaseName(device), asciiPid(DeadPid())); }, dlEnglish,
            "OK" },
        { "stale binary lock file (dead PID)",
            [&](SerialPortTest& t) { writeLock(t, BaseName(device), binaryPid(DeadPid())); }, dlEnglish,
            "OK" },
        { "lock file of another device",
            [&](SerialPortTest& t) { writeLock(t, "ttyS99", asciiPid(::getpid())); }, dlEnglish, "OK" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Link("COM3", modem.PortPath());
        std::filesystem::remove_all(LockFolder());
        std::filesystem::create_directory(LockFolder());
        boxes.shown.clear();
        c.setUp(*this);
        dialer.Language = c.language;
        dialer.NumberToDial = "5";

        AnsiString result;
        dialer.PlaceCall(result);
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(boxes.shown.size(), 1u);
        if (c.result == "COMOPENERROR") {
            EXPECT_EQ(boxes.shown[0].type, MsgDlgType::Error);
            EXPECT_EQ(boxes.shown[0].text, DialerPortText(c.language, "COM3"));
        }
        if (holder >= 0) {
            ::close(holder);
            holder = -1;
        }
    }
    EXPECT_EQ(folder.Read("modem.txt"), "keep me") << "a file linked by mistake must stay untouched";
    // Only the dials that were allowed through reach the modem.
    EXPECT_EQ(modem.Received(36), "ATDT5\r\nATH\r\nATDT5\r\nATH\r\nATDT5\r\nATH\r\n");
}

// While it dials, the port holds a UUCP lock file with this process's
// number, so that other serial programs see it is in use; it goes after.
TEST_F(SerialPortTest, TheDialHoldsALockFileThatOtherSerialProgramsSee)
{
    const std::string device = std::filesystem::canonical(modem.PortPath()).string();
    std::string name = device.substr(5);
    std::replace(name.begin(), name.end(), '/', '_');
    const std::string lockFile = LockFolder() + "LCK.." + name;
    std::string whilePickingUp;
    boxes.onShow = [&](const auto&) { whilePickingUp = folder.Read("lock/LCK.." + name); };
    AnsiString result;
    dialer.PlaceCall(result);
    EXPECT_EQ(result, "OK");
    char expected[16];
    std::snprintf(expected, sizeof expected, "%10d\n", static_cast<int>(::getpid()));
    EXPECT_EQ(whilePickingUp, expected);
    EXPECT_FALSE(std::filesystem::exists(lockFile)) << "removed after the dial";

    // A lock folder that cannot be written: the dial goes on without a lock.
    std::filesystem::remove_all(LockFolder());
    boxes.onShow = nullptr;
    result.clear();
    dialer.PlaceCall(result);
    EXPECT_EQ(result, "OK");
    EXPECT_EQ(modem.Received(38), "ATDT01234567\r\nATH\r\nATDT01234567\r\nATH\r\n");
}

TEST_F(SerialPortTest, StalledDeviceGivesDialErrorInsteadOfHanging)
{
    // The modem end never reads: the terminal's buffers fill and the device
    // takes no more bytes.
    UseWriteBound(std::chrono::milliseconds(200));
    dialer2->NumberToDial = std::string(1 << 20, '1');
    dialer2->Language = dlGerman;
    AnsiString result;
    dialer2->PlaceCall(result);

    EXPECT_EQ(result, "DIALERROR");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].type, MsgDlgType::Error);
    EXPECT_EQ(boxes.shown[0].text, "Kann die angegebene Nummer nicht erreichen !");
    EXPECT_FALSE(PortHeldByAnother(modem.PortPath())) << "the port must be closed after a failed dial";
    const std::string& received = modem.Received();
    EXPECT_EQ(received.find("ATH"), std::string::npos) << "no hang-up after a failed dial";
}

TEST(PosixSerialPortOpener, DevicePaths)
{
    TempFolder folder;
    std::filesystem::create_symlink("/dev/ttyACM0", folder.File("COM2"));
    folder.Write("COM4", "");
    const PosixSerialPortOpener ports(folder.Path());
    struct Case
    {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        { "COM1", "/dev/ttyS0" },
        { "COM2", folder.File("COM2") }, // a link, whatever it points to
        { "COM3", "/dev/ttyS2" },
        { "COM4", folder.File("COM4") }, // any entry, refused later when it is no device
        { "COM", "" },
        { "COM0", "" },
        { "com1", "" },
        { "LPT1", "" },
        { "COM1x", "" },
        { "COM1/../x", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ports.DevicePath(c.name), c.path);
    }
}

// The device a port leads to, as another program (ModemManager) names it:
// every link resolved, the program folder's and the system's alike.
TEST(PosixSerialPortOpener, RealDevicePaths)
{
    TempFolder folder;
    folder.Write("device", "");
    std::filesystem::create_symlink(folder.File("device"), folder.File("by-id"));
    std::filesystem::create_symlink(folder.File("by-id"), folder.File("COM2"));
    std::filesystem::create_symlink(folder.File("missing"), folder.File("COM4"));
    const PosixSerialPortOpener ports(folder.Path());
    const std::string real = std::filesystem::canonical(folder.File("device")).string();
    std::error_code none;
    const std::filesystem::path ttyS2 = std::filesystem::canonical("/dev/ttyS2", none);
    struct Case
    {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        { "COM2", real }, // through two links
        { "COM4", folder.File("COM4") }, // a link to nothing stays as it is
        { "COM3", ttyS2.empty() ? std::string("/dev/ttyS2") : ttyS2.string() }, // without a link
        { "com2", "" },
        { "LPT1", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ports.RealDevicePath(c.name), c.path);
    }
}

TEST_F(SerialPortTest, ClosedPortTakesNoMoreWrites)
{
    auto port = ports->Open("COM3");
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->Write("AT\r\n"));
    port->Close();
    port->Close();
    EXPECT_FALSE(port->Write("AT\r\n"));
    EXPECT_EQ(modem.Received(4), "AT\r\n");
}

// Looking at a port finds what opening it for a dial would find, by the same
// rules, and says why a dial could not open it. It sends nothing, keeps the
// port neither open nor locked, and leaves its settings as they were.
TEST_F(SerialPortTest, CheckFindsWhatTheDialWouldAndTouchesNothing)
{
    using Finding = SerialPortCheck::Finding;
    struct Case
    {
        const char* what;
        std::function<void(SerialPortTest&)> setUp;
        Finding finding;
    };
    const std::string device = std::filesystem::canonical(modem.PortPath()).string();
    const auto lockWith = [](SerialPortTest& t, const std::string& name, pid_t pid) {
        char text[16];
        std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
        t.folder.Write("lock/LCK.." + name, text);
    };
    int holder = -1;
    const Case cases[] = {
        { "a free pseudo-terminal", [](SerialPortTest&) {}, Finding::Ready },
        { "a link that leads nowhere", [](SerialPortTest& t) { t.Link("COM3", t.folder.File("gone")); },
            Finding::Missing },
        { "a regular file",
            [](SerialPortTest& t) {
                t.folder.Write("modem.txt", "keep me");
                t.Link("COM3", t.folder.File("modem.txt"));
            },
            Finding::NotADevice },
        { "a folder", [](SerialPortTest& t) { t.Link("COM3", t.folder.Path() + "lock"); },
            Finding::NotADevice },
        { "a character device that is no terminal", [](SerialPortTest& t) { t.Link("COM3", "/dev/null"); },
            Finding::NotATerminal },
        { "held by another program",
            [&holder](SerialPortTest& t) {
                holder = ::open(t.modem.PortPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
                ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
            },
            Finding::HeldByProgram },
        { "a lock file naming a live process",
            [&](SerialPortTest& t) { lockWith(t, BaseName(device), ::getpid()); }, Finding::HeldByLockFile },
        { "a stale lock file", [&](SerialPortTest& t) { lockWith(t, BaseName(device), DeadPid()); },
            Finding::Ready },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Link("COM3", modem.PortPath());
        std::filesystem::remove_all(LockFolder());
        std::filesystem::create_directory(LockFolder());
        c.setUp(*this);

        const auto lockFiles = [this] {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(LockFolder()))
                names.push_back(entry.path().filename().string() + "="
                    + folder.Read("lock/" + entry.path().filename().string()));
            return names;
        };
        const std::vector<std::string> locksBefore = lockFiles();
        const SerialPortCheck check = ports->Check("COM3");
        EXPECT_EQ(lockFiles(), locksBefore) << "looking makes, mends and removes no lock file";
        EXPECT_EQ(check.finding, c.finding);
        EXPECT_EQ(check.path, folder.File("COM3"));
        EXPECT_FALSE(check.linkTarget.empty()) << "COM3 is a link in the program folder";
        if (c.finding == Finding::HeldByLockFile) {
            EXPECT_EQ(check.lockFile, LockFolder() + "LCK.." + BaseName(device));
            EXPECT_EQ(check.holder, ::getpid());
        }
        if (c.finding == Finding::Missing) {
            EXPECT_EQ(check.linkTarget, folder.File("gone"));
        }
        if (c.finding == Finding::Ready) {
            EXPECT_EQ(check.device, device);
            EXPECT_FALSE(PortHeldByAnother(modem.PortPath())) << "the port is closed again";
        }
        // The dial's own open agrees.
        EXPECT_EQ(ports->Open("COM3") != nullptr, c.finding == Finding::Ready);
        if (holder >= 0) {
            ::close(holder);
            holder = -1;
        }
    }
    EXPECT_EQ(modem.Received(), "") << "looking sends nothing, nor does an open without a dial";
    EXPECT_EQ(folder.Read("modem.txt"), "keep me");
}

TEST_F(SerialPortTest, CheckLeavesTheLineSettingsAsTheyAre)
{
    termios before {};
    const int fd = ::open(modem.PortPath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ::tcgetattr(fd, &before);
    EXPECT_EQ(ports->Check("COM3").finding, SerialPortCheck::Finding::Ready);
    termios after {};
    ::tcgetattr(fd, &after);
    ::close(fd);
    EXPECT_EQ(before.c_cflag, after.c_cflag);
    EXPECT_EQ(before.c_iflag, after.c_iflag);
    EXPECT_EQ(before.c_oflag, after.c_oflag);
    EXPECT_EQ(before.c_lflag, after.c_lflag);
}

// A device this user may not open names the group that may, so that the
// user can be added to it (a modem port belongs to "dialout"; a
// pseudo-terminal to "tty").
TEST_F(SerialPortTest, CheckNamesTheGroupOfADeviceThisUserMayNotOpen)
{
    struct stat st
    {
    };
    ASSERT_EQ(::stat(modem.PortPath().c_str(), &st), 0);
    ASSERT_EQ(::chmod(modem.PortPath().c_str(), 0620), 0);
    ::group* owner = ::getgrgid(st.st_gid);
    ASSERT_NE(owner, nullptr);
    const std::string group = owner->gr_name;
    const std::string path = folder.File("COM3");
    tellaro::test::ChildProcess child(
        [&] {
            const PosixSerialPortOpener asNobody(folder.Path(), std::chrono::seconds(5), LockFolder());
            const SerialPortCheck check = asNobody.Check("COM3");
            EXPECT_EQ(check.finding, SerialPortCheck::Finding::NoAccess);
            EXPECT_EQ(check.group, group);
            EXPECT_EQ(check.systemError, "Permission denied");
        },
        { .asNobody = true });
    const auto outcome = child.Wait();
    if (outcome == tellaro::test::ChildOutcome::CannotDropRoot)
        GTEST_SKIP() << "the test cannot run as another user here";
    EXPECT_EQ(outcome, tellaro::test::ChildOutcome::Passed);
}

TEST(PosixSerialPortOpener, CheckOfNamesWithoutALink)
{
    TempFolder folder;
    const PosixSerialPortOpener ports(folder.Path());
    // COM99 is /dev/ttyS98, which no machine has.
    const SerialPortCheck missing = ports.Check("COM99");
    EXPECT_EQ(missing.finding, SerialPortCheck::Finding::Missing);
    EXPECT_EQ(missing.path, "/dev/ttyS98");
    EXPECT_EQ(missing.linkTarget, "");
    EXPECT_EQ(ports.Check("LPT1").finding, SerialPortCheck::Finding::NotAPortName);
}

} // namespace

#else // _WIN32

#include "dialer/Dialer.h"
#include "dialer/DialerMessages.h"
#include "dialer/ITelephony.h"
#include "dialer/Win32SerialPortOpener.h"
#include "support/FakeMessageBoxes.h"

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

using namespace tellaro;
using tellaro::test::FakeMessageBoxes;

namespace {

// The cases above dial a pseudo-terminal that stands in for the modem; they
// are listed here as skipped.
#define TELLARO_NEEDS_A_PSEUDO_TERMINAL(Suite, Name)                                                         \
    TEST(Suite, Name)                                                                                        \
    {                                                                                                        \
        GTEST_SKIP() << "POSIX only: a pseudo-terminal (openpty) stands in for the modem";                   \
    }

TELLARO_NEEDS_A_PSEUDO_TERMINAL(SerialPortTest, ModemGetsTheDialStringAndTheHangUpOnlyAfterThePickUpBox)
TELLARO_NEEDS_A_PSEUDO_TERMINAL(SerialPortTest, LineSettingsAreLeftAsTheSystemHasThem)
TELLARO_NEEDS_A_PSEUDO_TERMINAL(SerialPortTest, EmptyNumberSendsTheDialCommandAlone)
TELLARO_NEEDS_A_PSEUDO_TERMINAL(SerialPortTest, EachPortOpensItsOwnEntry)
TELLARO_NEEDS_A_PSEUDO_TERMINAL(SerialPortTest, PortsThatCannotBeOpened)
TELLARO_NEEDS_A_PSEUDO_TERMINAL(SerialPortTest, StalledDeviceGivesDialErrorInsteadOfHanging)

TEST(PosixSerialPortOpener, DevicePaths)
{
    GTEST_SKIP() << "POSIX only: the device paths of POSIX systems (Windows' are checked below)";
}
TEST(PosixSerialPortOpener, RealDevicePaths)
{
    GTEST_SKIP() << "POSIX only: links in the program folder and below /dev";
}
TELLARO_NEEDS_A_PSEUDO_TERMINAL(SerialPortTest, ClosedPortTakesNoMoreWrites)
TELLARO_NEEDS_A_PSEUDO_TERMINAL(SerialPortTest, CheckFindsWhatTheDialWouldAndTouchesNothing)
TELLARO_NEEDS_A_PSEUDO_TERMINAL(SerialPortTest, CheckLeavesTheLineSettingsAsTheyAre)
TELLARO_NEEDS_A_PSEUDO_TERMINAL(SerialPortTest, CheckNamesTheGroupOfADeviceThisUserMayNotOpen)
TEST(PosixSerialPortOpener, CheckOfNamesWithoutALink)
{
    GTEST_SKIP() << "POSIX only: the device paths of POSIX systems";
}

// True when the system knows no device of that name.
bool PortMissing(const std::string& name)
{
    char target[1024];
    return ::QueryDosDeviceA(name.c_str(), target, sizeof target) == 0;
}

TEST(Win32SerialPorts, AMissingPortGivesComOpenErrorAndThePortMessage)
{
    TComPort missing = dpCOM1;
    while (missing <= dpCOM4 && !PortMissing("COM" + std::to_string(missing + 1)))
        missing = static_cast<TComPort>(missing + 1);
    if (missing > dpCOM4)
        GTEST_SKIP() << "COM1 to COM4 all exist on this machine";
    const std::string portName = "COM" + std::to_string(missing + 1);

    for (const TLanguage language : { dlEnglish, dlGerman }) {
        SCOPED_TRACE(language);
        FakeMessageBoxes boxes;
        TDialer dialer(boxes, "", nullptr); // the system's own ports
        dialer.ComPort = missing;
        dialer.Language = language;
        dialer.DialCommand = "ATDT";
        dialer.NumberToDial = "01234567";
        AnsiString result;
        dialer.PlaceCall(result);
        EXPECT_EQ(result, "COMOPENERROR");
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].type, MsgDlgType::Error);
        EXPECT_EQ(boxes.shown[0].text, DialerPortText(language, portName));
    }
    EXPECT_EQ(Win32SerialPortOpener().Check(portName).finding, SerialPortCheck::Finding::Missing);
}

TEST(Win32SerialPortOpener, OpensOnlyTheSystemsComPorts)
{
    struct Case
    {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        { "COM1", "\\\\.\\COM1" },
        { "COM4", "\\\\.\\COM4" },
        { "COM12", "\\\\.\\COM12" },
        { "COM", "" },
        { "COM0", "" },
        { "com1", "" },
        { "LPT1", "" },
        { "NUL", "" },
        { "COM1x", "" },
        { "COM1/../x", "" },
        { "C:\\COM1", "" },
    };
    Win32SerialPortOpener ports;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Win32SerialPortOpener::DevicePath(c.name), c.path);
        EXPECT_EQ(ports.RealDevicePath(c.name), c.path) << "Windows names a port's device by the port";
        if (c.path.empty()) {
            EXPECT_EQ(ports.Open(c.name), nullptr);
            EXPECT_EQ(ports.Check(c.name).finding, SerialPortCheck::Finding::NotAPortName);
        }
    }
}

// Wine's telephony library takes every request (it answers 0, which only a
// call into the library gives); on Windows itself a request would ask the
// telephone application to place a call, so it is made only under Wine.
TEST(Win32Telephony, TheLibraryIsLoadedAndItsReplyMapped)
{
    const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    if (ntdll == nullptr || ::GetProcAddress(ntdll, "wine_get_version") == nullptr)
        GTEST_SKIP() << "on Windows itself the request would place a call";
    const auto telephony = MakeSystemTelephony(nullptr);
    EXPECT_EQ(telephony->RequestMakeCall("01234567", "TDialer", "", ""), TapiReplyOk);

    FakeMessageBoxes boxes;
    TDialer dialer(boxes, "", nullptr);
    dialer.Mode = mTapi;
    dialer.NumberToDial = "01234567";
    AnsiString result;
    dialer.PlaceCall(result);
    EXPECT_EQ(result, "TapiConnected");
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace

#endif // _WIN32
