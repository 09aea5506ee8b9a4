#include "ipc/BaresipLine.h"
#include "ipc/BaresipLineSource.h"
#include "support/BaresipProcess.h"
#include "support/Environment.h"

#include <QTcpServer>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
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
    EXPECT_THAT(call.progress.Message(), HasSubstr("did not answer the dial command within 1 second"));
}

TEST(BaresipLineSource, HoldsTheOneLineSipBaresip)
{
    ipc::BaresipLineSource source;
    EXPECT_EQ(source.LineNames(), std::vector<AnsiString> { "SIP (baresip)" });
    EXPECT_NE(source.FindLine("SIP (baresip)"), nullptr);
    EXPECT_EQ(source.FindLine("sip (baresip)"), nullptr);
    EXPECT_EQ(source.FindLine("COM1"), nullptr);
}
