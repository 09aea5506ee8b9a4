#include "dialer/ListeningSockets.h"
#include "ipc/BaresipLine.h"
#include "ipc/BaresipLineSource.h"
#include "support/BaresipProcess.h"
#include "support/ChildProcess.h"
#include "support/Environment.h"
#include "support/TempFolder.h"

#include <QTcpServer>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

using namespace tellaro;
using namespace tellaro::test;
using testing::HasSubstr;

namespace {

// A call's progress as the window would see it: every state taken.
struct WatchedProgress
{
    std::vector<CallState> states;
    CallProgress progress { [this](const CallProgress& p) { states.push_back(p.State()); } };

    bool WaitFor(CallState state, int ms = 20000)
    {
        return QTest::qWaitFor(
                   [&] { return progress.State() == state || progress.State() == CallState::Ended; }, ms)
            && progress.State() == state;
    }
    bool WaitForEnd(int ms = 20000) { return WaitFor(CallState::Ended, ms); }
};

// Points the line at a control port for one test.
class BaresipAt
{
public:
    explicit BaresipAt(const std::string& value)
        : m_set("TELLARO_BARESIP", value)
    { }

private:
    test::ScopedEnvironment m_set;
};

std::string Loopback(quint16 port)
{
    return "127.0.0.1:" + std::to_string(port);
}

// Two real baresips on loopback: the caller, whose control port the line
// uses, and the callee "200", which waits to be told to answer (its own
// control port, in the test's hand).
class BaresipPair : public testing::Test
{
protected:
    void SetUp() override
    {
#ifdef _WIN32
        GTEST_SKIP()
            << "baresip is a Linux program here: the Windows build's line is tested against stand-ins "
               "of its control port";
#endif
        quint16 callerSip = FreeLoopbackPort(), callerControl = FreeLoopbackPort();
        quint16 calleeSip = FreeLoopbackPort(), calleeControl = FreeLoopbackPort();
        ASSERT_TRUE(callerSip && callerControl && calleeSip && calleeControl);
        std::string callee = "127.0.0.1:" + std::to_string(calleeSip);
        m_callee = std::make_unique<BaresipProcess>(
            calleeSip, calleeControl, "<sip:200@" + callee + ">;regint=0;answermode=manual");
        m_caller = std::make_unique<BaresipProcess>(
            callerSip, callerControl, "<sip:caller@" + callee + ">;regint=0");
        ASSERT_TRUE(m_callee->WaitReady()) << m_callee->Log();
        ASSERT_TRUE(m_caller->WaitReady()) << m_caller->Log();
        ASSERT_TRUE(m_calleeControl.Connect(calleeControl));
        m_at = std::make_unique<BaresipAt>(Loopback(callerControl));
    }

    // Dials the callee and waits until it rings there.
    void DialAndRing()
    {
        m_line.Dial("200", m_call.progress);
        ASSERT_TRUE(m_calleeControl.WaitForEvent("CALL_INCOMING")) << m_callee->Log();
        ASSERT_TRUE(m_call.WaitFor(CallState::Ringing)) << m_caller->Log();
    }
    void Answer()
    {
        m_calleeControl.Command("accept");
        ASSERT_TRUE(m_call.WaitFor(CallState::Answered)) << m_caller->Log();
    }

    std::unique_ptr<BaresipProcess> m_callee, m_caller;
    std::unique_ptr<BaresipAt> m_at;
    BaresipControl m_calleeControl;
    ipc::BaresipLine m_line;
    WatchedProgress m_call;
};

} // namespace

TEST_F(BaresipPair, AnAnsweredCallEndsWhenTheCalleeHangsUp)
{
    DialAndRing();
    Answer();
    m_calleeControl.Command("hangup");
    ASSERT_TRUE(m_call.WaitForEnd());
    EXPECT_EQ(m_call.states,
        (std::vector<CallState> {
            CallState::Dialling, CallState::Ringing, CallState::Answered, CallState::Ended }));
    EXPECT_EQ(m_call.progress.EndedHow(), CallEnd::HungUpThere);
    EXPECT_TRUE(m_call.progress.WasAnswered());

    // The line is free for the next call, over a new connection.
    WatchedProgress next;
    m_line.Dial("200", next.progress);
    ASSERT_TRUE(m_calleeControl.WaitForEvent("CALL_INCOMING"));
    EXPECT_TRUE(next.WaitFor(CallState::Ringing));
}

TEST_F(BaresipPair, ARejectedCallEndsUnansweredWithItsReason)
{
    DialAndRing();
    m_calleeControl.Command("hangup"); // an incoming call hung up is rejected: 486
    ASSERT_TRUE(m_call.WaitForEnd());
    EXPECT_FALSE(m_call.progress.WasAnswered());
    EXPECT_EQ(m_call.progress.EndedHow(), CallEnd::Busy);
    EXPECT_THAT(m_call.progress.Message(), HasSubstr("486"));
}

TEST_F(BaresipPair, HangUpHereEndsTheCallAtBothEnds)
{
    for (bool answered : { false, true }) {
        WatchedProgress call;
        m_line.Dial("200", call.progress);
        ASSERT_TRUE(m_calleeControl.WaitForEvent("CALL_INCOMING")) << m_callee->Log();
        ASSERT_TRUE(call.WaitFor(CallState::Ringing));
        if (answered) {
            m_calleeControl.Command("accept");
            ASSERT_TRUE(call.WaitFor(CallState::Answered));
        }
        m_line.HangUp();
        ASSERT_TRUE(call.WaitForEnd());
        EXPECT_EQ(call.progress.EndedHow(), CallEnd::HungUpHere);
        EXPECT_EQ(call.progress.WasAnswered(), answered);
        EXPECT_EQ(call.progress.Message(), "");
        EXPECT_TRUE(m_calleeControl.WaitForEvent("CALL_CLOSED")) << "the callee's call is over too";
    }
}

TEST_F(BaresipPair, BaresipEndingDuringACallEndsItAsTheLineGone)
{
    DialAndRing();
    Answer();
    m_caller->Stop();
    ASSERT_TRUE(m_call.WaitForEnd());
    EXPECT_EQ(m_call.progress.EndedHow(), CallEnd::LineGone);
    EXPECT_TRUE(m_call.progress.WasAnswered());
    EXPECT_THAT(m_call.progress.Message(), HasSubstr("baresip"));
}

TEST_F(BaresipPair, ACallStillUpWhenTheProgramEndsIsHungUp)
{
    auto line = std::make_unique<ipc::BaresipLine>();
    WatchedProgress call;
    line->Dial("200", call.progress);
    ASSERT_TRUE(m_calleeControl.WaitForEvent("CALL_INCOMING")) << m_callee->Log();
    ASSERT_TRUE(call.WaitFor(CallState::Ringing));
    m_calleeControl.Command("accept");
    ASSERT_TRUE(call.WaitFor(CallState::Answered));
    // Once the answer is known, the line knows the call's id: the hang-up
    // is callfind then hangup.
    line.reset();
    EXPECT_TRUE(m_calleeControl.WaitForEvent("CALL_CLOSED")) << m_caller->Log();
}

// Two calls in one baresip: one to 300 up before the dial, and ours to 200.
// The other call's answer and its end while ours rings neither start our
// count nor end our call; ours is followed by its own events to the end.
TEST_F(BaresipPair, AnotherCallsEventsAreNotTakenForThisCall)
{
    quint16 otherSip = FreeLoopbackPort(), otherControl = FreeLoopbackPort();
    ASSERT_TRUE(otherSip && otherControl);
    const std::string other = "sip:300@127.0.0.1:" + std::to_string(otherSip);
    BaresipProcess callee300(otherSip, otherControl, "<" + other + ">;regint=0;answermode=manual");
    ASSERT_TRUE(callee300.WaitReady()) << callee300.Log();
    BaresipControl control300;
    ASSERT_TRUE(control300.Connect(otherControl));

    // The other call, placed through the caller's control port by another
    // program (which leaves the port when Tellaro takes it).
    {
        BaresipControl elsewhere;
        ASSERT_TRUE(elsewhere.Connect(m_caller->ControlPort()));
        elsewhere.Command("dial", QString::fromStdString(other));
        ASSERT_TRUE(control300.WaitForEvent("CALL_INCOMING")) << m_caller->Log();
    }

    DialAndRing();
    control300.Command("accept");
    ASSERT_TRUE(control300.WaitForEvent("CALL_ESTABLISHED"));
    QTest::qWait(500); // the caller's CALL_ESTABLISHED of that call has come
    EXPECT_EQ(m_call.progress.State(), CallState::Ringing) << "the other call's answer started no count";
    control300.Command("hangup");
    ASSERT_TRUE(control300.WaitForEvent("CALL_CLOSED"));
    QTest::qWait(500);
    EXPECT_EQ(m_call.progress.State(), CallState::Ringing) << "the other call's end ended nothing";

    Answer();
    m_line.HangUp();
    ASSERT_TRUE(m_call.WaitForEnd());
    EXPECT_EQ(m_call.progress.EndedHow(), CallEnd::HungUpHere);
    EXPECT_TRUE(m_calleeControl.WaitForEvent("CALL_CLOSED")) << "our own call was hung up";
}

#ifndef _WIN32
// A control port that listens on every address lets any computer that
// reaches this one place calls: the first call of a run says so at its end,
// the next one does not.
TEST(BaresipLine, AControlPortOpenToEveryComputerIsWarnedOfOnceARun)
{
    quint16 sip = FreeLoopbackPort(), control = FreeLoopbackPort();
    ASSERT_TRUE(sip && control);
    BaresipProcess open(
        sip, control, "<sip:caller@127.0.0.1:" + std::to_string(sip) + ">;regint=0", "0.0.0.0");
    ASSERT_TRUE(open.WaitReady()) << open.Log();
    BaresipAt at(Loopback(control));
    ipc::BaresipLine line;
    // It calls itself: a far end that answers the SIP dialogue, so that the
    // call ends at once on the hang-up.
    const std::string self = "sip:caller@127.0.0.1:" + std::to_string(sip);
    for (bool first : { true, false }) {
        SCOPED_TRACE(first ? "first call" : "second call");
        WatchedProgress call;
        line.Dial(self, call.progress);
        ASSERT_TRUE(call.WaitFor(CallState::Ringing)) << call.progress.Message();
        line.HangUp();
        ASSERT_TRUE(call.WaitForEnd());
        EXPECT_EQ(call.progress.EndedHow(), CallEnd::HungUpHere);
        if (first) {
            EXPECT_THAT(call.progress.Message(),
                HasSubstr("listens on all addresses (0.0.0.0:" + std::to_string(control)));
            EXPECT_THAT(call.progress.Message(), HasSubstr("ctrl_tcp_listen\t" + Loopback(control)));
        } else {
            EXPECT_EQ(call.progress.Message(), "");
        }
    }
}

// Another user listens on the control port (baresip is not running): the
// number is not sent to that program, and the message says whose it is.
TEST(BaresipLine, AnotherUsersListenerAtTheControlPortIsToldNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's listener needs root to become the user nobody";
    const quint16 port = FreeLoopbackPort();
    ASSERT_NE(port, 0);
    int ready[2], heard[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(heard), 0);
    // The listener, as nobody: it reports what it is sent.
    ChildProcess listener(
        [&] {
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            const int on = 1;
            ::setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
                || ::listen(server, 4) != 0)
                ::_exit(3);
            (void)!::write(ready[1], "r", 1);
            const int peer = ::accept(server, nullptr, nullptr);
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(peer, buffer, sizeof buffer)) > 0)
                (void)!::write(heard[1], buffer, static_cast<size_t>(n));
            ::_exit(0);
        },
        { .asNobody = true, .timeoutSeconds = 60 });
    ::close(ready[1]);
    ::close(heard[1]);
    char r = 0;
    ASSERT_EQ(::read(ready[0], &r, 1), 1) << "the listener did not start";

    BaresipAt at(Loopback(port));
    ipc::BaresipLine line;
    WatchedProgress call;
    line.Dial("0190 5678", call.progress);
    ASSERT_TRUE(call.WaitForEnd());
    EXPECT_EQ(call.progress.EndedHow(), CallEnd::NotPlaced);
    EXPECT_THAT(call.progress.Message(), HasSubstr("held by a program of the user \"nobody\""));
    // The connection is closed: the listener has read all it was sent.
    EXPECT_EQ(listener.Wait(), ChildOutcome::Passed);
    std::string sent;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(heard[0], buffer, sizeof buffer)) > 0)
        sent.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(sent, "") << "the number reached another user's program";
    ::close(ready[0]);
    ::close(heard[0]);
}

// The README's steps, run on the config baresip writes the first time it
// runs, leave its control port on this computer only: the README's
// commands are taken from it and run as a user runs them, then baresip
// starts with the result (the test moves its ports, 4444 and SIP's, to free
// ones, as the only change of its own).
TEST(BaresipReadme, TheStepsLeaveTheControlPortOnThisComputerOnly)
{
    std::ifstream readme(TELLARO_SOURCE_DIR "/README.md");
    ASSERT_TRUE(readme) << "README.md";
    std::string line, commands, shown;
    bool inSection = false, inCommands = false;
    while (std::getline(readme, line)) {
        if (line.rfind("## ", 0) == 0)
            inSection = line.find("baresip") != std::string::npos;
        if (!inSection)
            continue;
        if (line.rfind("    sed -i", 0) == 0)
            inCommands = true;
        if (inCommands && line.rfind("    ", 0) != 0) {
            inCommands = false;
            if (!commands.empty())
                break;
        }
        if (inCommands)
            commands += line.substr(4) + "\n";
    }
    ASSERT_NE(commands.find("~/.baresip/config"), std::string::npos) << "no baresip steps in README.md";

    TempFolder home;
    const std::string folder = home.Path() + ".baresip";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    // baresip writes its default config on its first run.
    QProcess first;
    first.setStandardInputFile(QProcess::nullDevice());
    first.start("baresip", { "-f", QString::fromStdString(folder), "-t", "1" });
    ASSERT_TRUE(first.waitForFinished(20000));
    ASSERT_TRUE(std::filesystem::exists(folder + "/config"));

    QProcess steps;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home.Path()));
    steps.setProcessEnvironment(env);
    steps.start("bash", { "-euc", QString::fromStdString(commands) });
    ASSERT_TRUE(steps.waitForFinished(20000));
    ASSERT_EQ(steps.exitCode(), 0) << steps.readAllStandardError().toStdString();
    // What the README says the last command shows.
    const std::string listed = steps.readAllStandardOutput().toStdString();
    EXPECT_NE(listed.find("module_app\t\tctrl_tcp.so"), std::string::npos) << listed;
    EXPECT_NE(listed.find("ctrl_tcp_listen\t\t127.0.0.1:4444"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("0.0.0.0"), std::string::npos) << listed;

    const quint16 control = FreeLoopbackPort(), sip = FreeLoopbackPort();
    std::string config;
    {
        std::ifstream in(folder + "/config");
        config.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto port = config.find("127.0.0.1:4444");
    ASSERT_NE(port, std::string::npos);
    config.replace(port, 14, Loopback(control));
    config += "sip_listen\t127.0.0.1:" + std::to_string(sip) + "\n";
    std::ofstream(folder + "/config") << config;

    QProcess baresip;
    baresip.setStandardInputFile(QProcess::nullDevice());
    baresip.setStandardOutputFile(QString::fromStdString(home.Path() + "baresip.log"));
    baresip.setStandardErrorFile(QString::fromStdString(home.Path() + "baresip.log"));
    baresip.start("baresip", { "-f", QString::fromStdString(folder) });
    const bool listening = QTest::qWaitFor(
        [&] {
            const auto sockets = ListeningSockets::OfThisComputer();
            return sockets && !sockets->OnPort(control).empty();
        },
        20000);
    const auto sockets = ListeningSockets::OfThisComputer();
    baresip.terminate();
    baresip.waitForFinished(10000);
    ASSERT_TRUE(listening) << "baresip did not open its control port";
    for (const ListeningSocket& socket : sockets->OnPort(control))
        EXPECT_EQ(socket.AddressText(), "127.0.0.1");
}

#else
// baresip, another user and the system's socket tables are Linux's here.
TEST(BaresipLine, AControlPortOpenToEveryComputerIsWarnedOfOnceARun)
{
    GTEST_SKIP()
        << "baresip is a Linux program here: the Windows build's line is tested against stand-ins of its "
           "control port";
}

TEST(BaresipLine, AnotherUsersListenerAtTheControlPortIsToldNothing)
{
    GTEST_SKIP() << "POSIX only: the other user's listener is a forked child that becomes the user nobody";
}

TEST(BaresipReadme, TheStepsLeaveTheControlPortOnThisComputerOnly)
{
    GTEST_SKIP() << "baresip is a Linux program here: the README's steps are run with it on Linux";
}
#endif

TEST(BaresipLine, NothingListeningSaysBaresipIsNotRunningAndHowToSetItUp)
{
    quint16 port = FreeLoopbackPort();
    BaresipAt at(Loopback(port));
    ipc::BaresipLine line;
    WatchedProgress call;
    line.Dial("200", call.progress);
    ASSERT_TRUE(call.WaitForEnd());
    EXPECT_EQ(call.progress.EndedHow(), CallEnd::NotPlaced);
    EXPECT_THAT(call.progress.Message(), HasSubstr("baresip is not running"));
    EXPECT_THAT(call.progress.Message(), HasSubstr("ctrl_tcp.so"));
    EXPECT_THAT(call.progress.Message(), HasSubstr("ctrl_tcp_listen\t" + Loopback(port)));
}

TEST(BaresipLine, AnAddressOffThisComputerIsRefusedWithoutConnecting)
{
    QTcpServer elsewhere; // would take the connection, were the host not refused
    ASSERT_TRUE(elsewhere.listen(QHostAddress::Any, 0));
    BaresipAt at("192.0.2.1:" + std::to_string(elsewhere.serverPort()));
    ipc::BaresipLine line;
    WatchedProgress call;
    line.Dial("200", call.progress);
    EXPECT_EQ(call.progress.EndedHow(), CallEnd::NotPlaced) << "refused at once";
    EXPECT_THAT(call.progress.Message(), HasSubstr("TELLARO_BARESIP"));
    QTest::qWait(200);
    EXPECT_FALSE(elsewhere.hasPendingConnections());
}

// Fake control ports that do not speak baresip's protocol: one that sends
// what it is given as soon as a connection comes, one that says nothing.
class FakeControlPort
{
public:
    explicit FakeControlPort(QByteArray greeting)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this, greeting] {
            QTcpSocket* peer = m_server.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, [peer] { peer->readAll(); });
            if (!greeting.isEmpty())
                peer->write(greeting);
        });
    }
    quint16 Port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
};

TEST(BaresipLine, APeerSendingGarbageEndsTheCallWithAMessage)
{
    struct Case
    {
        QByteArray sent;
        const char* said;
    };
    for (const Case& c : { Case { "HTTP/1.1 400 Bad Request\r\n\r\n", "not baresip's protocol" },
             Case { "99999999:", "longer than" }, Case { "7:[1,2,3],", "not a JSON object" },
             Case { QByteArray(200000, '7'), "longer than" } }) {
        FakeControlPort fake(c.sent);
        BaresipAt at(Loopback(fake.Port()));
        ipc::BaresipLine line;
        WatchedProgress call;
        line.Dial("200", call.progress);
        ASSERT_TRUE(call.WaitForEnd()) << c.said;
        EXPECT_EQ(call.progress.EndedHow(), CallEnd::NotPlaced);
        EXPECT_THAT(call.progress.Message(), HasSubstr(c.said));
    }
}

TEST(BaresipLine, APeerThatNeverAnswersTimesOutWithAMessage)
{
    FakeControlPort silent({});
    BaresipAt at(Loopback(silent.Port()));
    ipc::BaresipLine line(
        ipc::BaresipLine::Limits { std::chrono::milliseconds(2000), std::chrono::milliseconds(1000) });
    WatchedProgress call;
    line.Dial("200", call.progress);
    ASSERT_TRUE(call.WaitForEnd(10000));
    EXPECT_EQ(call.progress.EndedHow(), CallEnd::NotPlaced);
    // The first command it is sent goes unanswered: the dial never goes out.
    EXPECT_THAT(call.progress.Message(),
        HasSubstr("did not answer the listcalls command (sent before the dial) within 1 second"));
}

TEST(BaresipLineSource, HoldsTheOneLineSipBaresip)
{
    ipc::BaresipLineSource source;
    EXPECT_EQ(source.LineNames(), std::vector<AnsiString> { "SIP (baresip)" });
    EXPECT_NE(source.FindLine("SIP (baresip)"), nullptr);
    EXPECT_EQ(source.FindLine("sip (baresip)"), nullptr);
    EXPECT_EQ(source.FindLine("COM1"), nullptr);
}
