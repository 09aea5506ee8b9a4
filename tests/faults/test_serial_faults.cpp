// Serial devices that fail a dial: one that disappears between the open and
// the write, one that another process holds, one that stops taking bytes.
// Each dial must end with its result word and give control back; every dial
// runs in a forked child that is killed after 15 seconds, so a dial that
// hangs fails the test instead of holding it (a guard against hanging, not a
// measure of speed: the port layer's own bound for a stalled write is 5 s).

#ifndef _WIN32
#include "dialer/Dialer.h"
#include "dialer/PosixSerialPortOpener.h"
#include "dialer/TelUriTelephony.h"
#include "support/ChildProcess.h"
#include "support/ModemDialFixture.h"
#include "support/PseudoModem.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tellaro;
using tellaro::test::ChildProcess;
using tellaro::test::FakeMessageBoxes;
using tellaro::test::ModemDialFixture;
using tellaro::test::PseudoModem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr unsigned HangGuardSeconds = 15;

// Runs a dial in a child killed after HangGuardSeconds; prints how long it took.
void DialWithinTheGuard(const char* what, const std::function<void()>& dial)
{
    const auto outcome = test::RunInChild(
        [&] {
            const auto start = Clock::now();
            dial();
            const auto ms
                = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            std::printf("[ dial      ] %s: returned after %lld ms\n", what, static_cast<long long>(ms));
        },
        { .timeoutSeconds = HangGuardSeconds });
    EXPECT_NE(outcome, test::ChildOutcome::Crashed)
        << what << ": the dial did not return within " << HangGuardSeconds << " s (or crashed)";
    EXPECT_EQ(outcome, test::ChildOutcome::Passed) << what;
}

// The same guard without a child process, for a dial whose fault must reach
// this process's own descriptors: the program is aborted with a message when
// the guarded scope has not ended within HangGuardSeconds.
class HangGuard
{
public:
    explicit HangGuard(std::string what)
        : m_what(std::move(what))
        , m_start(Clock::now())
        , m_thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_ended.wait_for(lock, std::chrono::seconds(HangGuardSeconds), [this] { return m_done; })) {
                std::fprintf(
                    stderr, "%s: the dial did not return within %u s\n", m_what.c_str(), HangGuardSeconds);
                std::abort();
            }
        })
    { }
    ~HangGuard()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_all();
        m_thread.join();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_start).count();
        std::printf("[ dial      ] %s: returned after %lld ms\n", m_what.c_str(), static_cast<long long>(ms));
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::string m_what;
    Clock::time_point m_start;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_thread;
};

// ---------------------------------------------------------------------------
// A device that disappears between the open and the write: the system's own
// port layer opens the pseudo-terminal, then the fault strikes before the
// dialer writes.

class VanishingPortOpener : public ISerialPortOpener
{
public:
    VanishingPortOpener(ISerialPortOpener& real, std::function<void()> afterOpen)
        : m_real(real)
        , m_afterOpen(std::move(afterOpen))
    { }

    std::unique_ptr<ISerialPort> Open(const std::string& portName) override
    {
        auto port = m_real.Open(portName);
        if (port)
            m_afterOpen();
        return port;
    }

private:
    ISerialPortOpener& m_real;
    std::function<void()> m_afterOpen;
};

struct Disappearance
{
    const char* name;
    // Makes the device go away; false when this system does not allow it.
    std::function<bool(PseudoModem&)> strike;
};

void PrintTo(const Disappearance& d, std::ostream* os)
{
    *os << d.name;
}

class DisappearingDeviceTest : public ::testing::TestWithParam<Disappearance>
{
protected:
    test::TempFolder folder;
    PseudoModem modem;
    FakeMessageBoxes boxes;
};

TEST_P(DisappearingDeviceTest, GivesDialErrorAndReleasesThePort)
{
    const Disappearance& d = GetParam();
    modem.LinkAs(folder.File("COM2"));
    bool struck = true;
    // In this process: a closed modem end must be closed everywhere.
    {
        const HangGuard guard(d.name);
        PosixSerialPortOpener real(folder.Path(), PosixSerialPortOpener::DefaultWriteTimeout, folder.Path());
        VanishingPortOpener ports(real, [&] { struck = d.strike(modem); });
        TelUriTelephony telephony(nullptr);
        TDialer dialer(boxes, ports, telephony);
        dialer.ComPort = dpCOM2;
        dialer.DialCommand = "ATDT";
        dialer.NumberToDial = "01234567";
        dialer.Language = dlItalian;
        AnsiString result = "untouched";
        dialer.PlaceCall(result);
        if (!struck)
            GTEST_SKIP() << d.name << ": this system does not let the test make the fault";
        EXPECT_EQ(result, "DIALERROR");
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].type, MsgDlgType::Error);
        EXPECT_EQ(boxes.shown[0].text, "Impossibile comporre il numero chiesto");
        EXPECT_FALSE(tellaro::test::PortHeldByAnother(modem.PortPath()))
            << "the port must be closed after the failed dial";
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, DisappearingDeviceTest,
    ::testing::Values(Disappearance { "modem_end_closed",
                          [](PseudoModem& modem) {
                              modem.Vanish();
                              return true;
                          } },
        Disappearance { "terminal_hung_up",
            [](PseudoModem& modem) {
                // What the system does to every open of a terminal whose line
                // went away; needs administrator rights.
                const int fd = ::open(modem.PortPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
                if (fd < 0)
                    return false;
                const bool done = ::ioctl(fd, TIOCVHANGUP) == 0;
                ::close(fd);
                return done;
            } }),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Busy and stalled devices, dialled from the main window with the modem
// linked as "COM3" in the program folder.

class WindowDialTest : public ModemDialFixture
{
protected:
    void SetUp() override
    {
        folder.Write("rates.dat", "6\r\n6\r\n6\r\n6\r\n0\r\n");
        folder.Write("settings.dat", "\r\nNTL\r\nF\r\nCOM3\r\n");
        MakeBook({ { "Alice", "555" } });
        Start();
    }
};

// Another process that holds the port until Release().
class PortHolder
{
public:
    // body runs in the child; it calls `ready` once it holds the port and may
    // then wait on `releaseFd` (readable at end of file once released).
    explicit PortHolder(const std::function<void(const std::function<void()>& ready, int releaseFd)>& body)
    {
        int readyPipe[2], releasePipe[2];
        if (::pipe(readyPipe) != 0 || ::pipe(releasePipe) != 0)
            throw std::runtime_error("no pipe");
        m_child = std::make_unique<ChildProcess>(
            [&] {
                ::close(readyPipe[0]);
                ::close(releasePipe[1]);
                body([&] { (void)!::write(readyPipe[1], "r", 1); }, releasePipe[0]);
            },
            test::ChildOptions { .timeoutSeconds = 60 });
        ::close(readyPipe[1]);
        ::close(releasePipe[0]);
        m_release = releasePipe[1];
        char c;
        m_ready = ::read(readyPipe[0], &c, 1) == 1;
        ::close(readyPipe[0]);
    }
    ~PortHolder() { Release(); }

    bool Ready() const { return m_ready; }

    // Lets the holder go and waits for it to end; true when it ended normally.
    bool Release()
    {
        if (m_release >= 0) {
            ::close(m_release);
            m_release = -1;
        }
        return m_child->Wait() == test::ChildOutcome::Passed;
    }

    static void WaitForRelease(int fd)
    {
        char c;
        while (::read(fd, &c, 1) > 0) { }
    }

private:
    std::unique_ptr<ChildProcess> m_child;
    int m_release = -1;
    bool m_ready = false;
};

class BusyDeviceTest;

struct Holder
{
    const char* name;
    // Takes the port in the other process, calls `ready`, waits for the release.
    std::function<void(BusyDeviceTest&, const std::function<void()>& ready, int releaseFd)> hold;
    // What the modem has received from the holder once it let go.
    std::string fromHolder;
};

class BusyDeviceTest : public WindowDialTest, public ::testing::WithParamInterface<Holder>
{
public:
    using WindowDialTest::folder;
    using WindowDialTest::modem;
};

void PrintTo(const Holder& h, std::ostream* os)
{
    *os << h.name;
}

TEST_P(BusyDeviceTest, GivesComOpenErrorAndTheNextDialWorksOnceItIsFree)
{
    const Holder& h = GetParam();
    PortHolder holder(
        [&](const std::function<void()>& ready, int releaseFd) { h.hold(*this, ready, releaseFd); });
    ASSERT_TRUE(holder.Ready()) << "the other process could not take the port";

    DialWithinTheGuard(h.name, [&] {
        Dial();
        EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "Unable to open COM3" });
        EXPECT_EQ(data.DialResult, "COMOPENERROR");
        EXPECT_TRUE(Switched()) << "the call window opens with its count stopped";
        EXPECT_FALSE(response->Counting());
    });
    EXPECT_TRUE(holder.Release());
    EXPECT_EQ(modem.Received(h.fromHolder.size()), h.fromHolder)
        << "nothing of the refused dial reached the modem";

    DialWithinTheGuard(h.name, [&] {
        Dial();
        EXPECT_EQ(data.DialResult, "OK");
        EXPECT_EQ(modem.Received(h.fromHolder.size() + 14), h.fromHolder + "ATDT555\r\nATH\r\n");
    });
}

INSTANTIATE_TEST_SUITE_P(Holders, BusyDeviceTest,
    ::testing::Values(Holder { "another_program_locks_it",
                          [](BusyDeviceTest& t, const std::function<void()>& ready, int releaseFd) {
                              const int fd
                                  = ::open(t.modem.PortPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
                              if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
                                  ::_exit(1);
                              ready();
                              PortHolder::WaitForRelease(releaseFd);
                              ::close(fd);
                          },
                          "" },
        Holder { "another_tellaro_is_dialling_on_it",
            [](BusyDeviceTest& t, const std::function<void()>& ready, int releaseFd) {
                // Its pick-up box stays open until the test lets it go.
                FakeMessageBoxes boxes;
                boxes.onShow = [&](const FakeMessageBoxes::Shown& box) {
                    if (box.text != "Pick up phone and click OK")
                        ::_exit(1);
                    ready();
                    PortHolder::WaitForRelease(releaseFd);
                };
                TDialer dialer(boxes, t.folder.Path());
                dialer.ComPort = dpCOM3;
                dialer.DialCommand = "ATDT";
                dialer.NumberToDial = "111";
                AnsiString result;
                dialer.PlaceCall(result);
                if (result != "OK")
                    ::_exit(1);
            },
            "ATDT111\r\nATH\r\n" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowDialTest, AModemStalledBeforeTheDialGivesDialErrorAndNoStaleBytesLater)
{
    modem.HoldSending();
    DialWithinTheGuard("stalled before the dial string", [&] {
        Dial();
        EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "Unable to dial number" });
        EXPECT_EQ(data.DialResult, "DIALERROR");
        EXPECT_TRUE(Switched());
        EXPECT_FALSE(response->Counting());
        EXPECT_FALSE(tellaro::test::PortHeldByAnother(modem.PortPath()))
            << "the port must be released after the failed dial";

        // The modem takes bytes again: the next dial reaches it alone, with
        // nothing of the dial that was given up.
        modem.ResumeSending();
        BackToMain();
        boxes.shown.clear();
        Dial();
        EXPECT_EQ(data.DialResult, "OK");
        EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "Pick up phone and click OK" });
        EXPECT_EQ(modem.Received(14), "ATDT555\r\nATH\r\n");
    });
}

TEST_F(WindowDialTest, AModemThatStallsWhileTheUserPicksUpStillGivesOk)
{
    // The dial string went through; the modem stops taking bytes before the
    // hang-up command, whose failure is not looked at.
    boxes.onShow = [&](const FakeMessageBoxes::Shown& box) {
        if (box.text == "Pick up phone and click OK") {
            modem.Received(9);
            modem.HoldSending();
        }
    };
    DialWithinTheGuard("stalled before the hang-up", [&] {
        Dial();
        EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "Pick up phone and click OK" });
        EXPECT_EQ(data.DialResult, "OK");
        EXPECT_TRUE(Switched());
        EXPECT_TRUE(response->Counting()) << "the call is counted";
        EXPECT_EQ(modem.Received(), "ATDT555\r\n");
        EXPECT_FALSE(tellaro::test::PortHeldByAnother(modem.PortPath())) << "the port must be released";
    });
}

TEST_F(WindowDialTest, AModemUnpluggedWhileTheUserPicksUpStillGivesOk)
{
    // The dial string went through; the hang-up command then finds no modem,
    // which is not looked at. In this process, so that the modem's end is
    // closed everywhere.
    boxes.onShow = [&](const FakeMessageBoxes::Shown& box) {
        if (box.text == "Pick up phone and click OK") {
            modem.Received(9);
            modem.Vanish();
        }
    };
    {
        const HangGuard guard("unplugged before the hang-up");
        Dial();
    }
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "Pick up phone and click OK" });
    EXPECT_EQ(data.DialResult, "OK");
    EXPECT_TRUE(Switched());
    EXPECT_TRUE(response->Counting()) << "the call is counted";
    EXPECT_EQ(modem.Received(), "ATDT555\r\n");
}

} // namespace

#else

#include <gtest/gtest.h>

TEST(SerialFaults, OnWindows)
{
    GTEST_SKIP()
        << "POSIX only: the faults are made on a pseudo-terminal modem (its lines, its vanishing, a second "
           "program holding it), which Windows has not; the COM port is dialled end to end under Wine";
}

#endif // _WIN32
