#include "dialer/BaresipAddress.h"
#include "dialer/BaresipCall.h"
#include "dialer/BaresipCommands.h"
#include "dialer/BaresipMessage.h"
#include "dialer/JsonReader.h"
#include "dialer/ListeningSockets.h"
#include "dialer/LocalUser.h"
#include "dialer/NetstringReader.h"
#include "dialer/PeerText.h"

#include "support/ListeningSocketOf.h"
#include <gmock/gmock.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace tellaro;
using tellaro::test::ListeningSocketOf;
using testing::HasSubstr;

namespace {

// The connection as the call sees it: what it sent (the commands read back
// from their frames), whether it waits for a response, whether it closed.
class FakeConnection : public IBaresipConnection
{
public:
    struct Command
    {
        std::string command, params, token;
    };

    void Send(const std::string& bytes) override
    {
        ASSERT_FALSE(closed) << "sent after Close";
        std::vector<std::string> frames;
        ASSERT_TRUE(m_reader.Feed(bytes, frames));
        for (const auto& frame : frames) {
            std::string error;
            auto json = ReadJson(frame, error);
            ASSERT_TRUE(json && json->IsObject()) << frame;
            auto text
                = [&](const char* key) { return json->Find(key) ? json->Find(key)->string : std::string(); };
            sent.push_back({ text("command"), text("params"), text("token") });
        }
    }
    void WaitForResponse(bool w) override { waiting = w; }
    void Close() override { closed = true; }

    std::vector<Command> sent;
    bool waiting = false;
    bool closed = false;

private:
    NetstringReader m_reader;
};

// Events as baresip 1.0.0 wrote them on loopback, call id 78805043ac68e181
// to 200 (which baresip completed with its account's domain).
std::string Event(const std::string& type, const std::string& param,
    const std::string& id = "78805043ac68e181", const std::string& direction = "outgoing",
    const std::string& eventClass = "call", const std::string& peer = "sip:200@127.0.0.1:15062")
{
    std::string json = R"({"event":true,"type":")" + type + R"(","class":")" + eventClass
        + R"(","accountaor":"sip:caller@127.0.0.1:15062","direction":")" + direction + R"(","peeruri":")"
        + peer + "\"";
    if (!id.empty())
        json += R"(,"id":")" + id + "\"";
    if (!param.empty())
        json += R"(,"param":")" + param + "\"";
    return NetstringFrame(json + "}");
}

std::string Response(const std::string& token, bool ok = true, const std::string& data = "")
{
    return NetstringFrame(R"({"response":true,"ok":)" + std::string(ok ? "true" : "false") + R"(,"data":")"
        + data + R"(","token":")" + token + "\"}");
}

// baresip 1.0's answer to listcalls with no call up.
const std::string NoCalls = "\\n--- Active calls (0) ---\\n\\n";

// This user's baresip on 127.0.0.1:4444.
std::optional<ListeningSockets> Ours()
{
    return ListeningSockets({ ListeningSocketOf("127.0.0.1", 4444, CurrentUserId()) });
}

// Connects a started call to this user's baresip and answers listcalls:
// the dial command is out, as connection.sent[1].
void ConnectAndDial(BaresipCall& call, FakeConnection& connection)
{
    call.Connected(Ours(), false);
    ASSERT_EQ(connection.sent.size(), 1u);
    call.Received(Response(connection.sent[0].token, true, NoCalls));
    ASSERT_EQ(connection.sent.size(), 2u);
    ASSERT_EQ(connection.sent[1].command, "dial");
}

class BaresipCallTest : public testing::Test
{
protected:
    BaresipCallTest()
        : progress([this](const CallProgress& p) { states.push_back(p.State()); })
        , call(progress, connection, BaresipAddress {})
    { }

    // Starts a call to 200 and connects to this user's baresip, which
    // answers listcalls with listed: the dial command is out.
    void Dial(const std::string& listed = NoCalls)
    {
        ASSERT_TRUE(call.Start("200"));
        call.Connected(Ours(), false);
        ASSERT_EQ(connection.sent.size(), 1u);
        ASSERT_EQ(connection.sent[0].command, "listcalls");
        ASSERT_TRUE(connection.waiting);
        call.Received(Response(connection.sent[0].token, true, listed));
        ASSERT_EQ(connection.sent.size(), 2u);
        ASSERT_EQ(connection.sent[1].command, "dial");
        ASSERT_EQ(connection.sent[1].params, "200");
        ASSERT_TRUE(connection.waiting);
    }
    std::string DialToken() const { return connection.sent.at(1).token; }

    FakeConnection connection;
    std::vector<CallState> states;
    CallProgress progress;
    BaresipCall call;
};

} // namespace

// The course of a real call, whole and cut into pieces of every size up to
// a few frames: the progress is the same however the bytes arrive.
TEST(BaresipCallConversation, FollowsAnAnsweredCallToTheFarEndsHangUpHoweverTheBytesArrive)
{
    for (std::size_t piece :
        { std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(50), std::size_t(100000) }) {
        FakeConnection connection;
        std::vector<CallState> states;
        CallProgress progress([&](const CallProgress& p) { states.push_back(p.State()); });
        BaresipCall call(progress, connection, BaresipAddress {});
        ASSERT_TRUE(call.Start("200"));
        call.Connected(Ours(), false);
        ASSERT_EQ(connection.sent.size(), 1u);
        // The tokens are the call's own, in the order of its commands:
        // listcalls, then dial.
        std::string stream = Response("tellaro-1", true, NoCalls)
            + Event("CALL_LOCAL_SDP", "offer", "", "outgoing", "other") + Response("tellaro-2")
            + Event("CALL_RINGING", "sip:200@127.0.0.1:15062")
            + NetstringFrame(
                R"({"event":true,"type":"CALL_RTCP","class":"call","direction":"outgoing",)"
                R"("id":"78805043ac68e181","param":"audio","rtcp_stats":{"tx":{"sent":0,"lost":0,)"
                R"("jit":0},"rx":{"sent":0,"lost":0,"jit":0},"rtt":0}})")
            + Event("CALL_REMOTE_SDP", "answer", "78805043ac68e181", "outgoing", "other")
            + Event("CALL_ESTABLISHED", "sip:200@127.0.0.1:15062")
            + Event("CALL_RTPESTAB", "audio", "78805043ac68e181", "outgoing", "other")
            + Event("CALL_CLOSED", "Connection reset by peer");
        for (std::size_t at = 0; at < stream.size(); at += piece)
            call.Received(std::string_view(stream).substr(at, piece));

        EXPECT_EQ(states,
            (std::vector<CallState> {
                CallState::Dialling, CallState::Ringing, CallState::Answered, CallState::Ended }))
            << "pieces of " << piece;
        EXPECT_EQ(progress.EndedHow(), CallEnd::HungUpThere);
        EXPECT_TRUE(progress.WasAnswered());
        EXPECT_EQ(progress.Message(), "");
        EXPECT_TRUE(connection.closed);
        EXPECT_FALSE(connection.waiting);
        EXPECT_TRUE(call.Over());
        ASSERT_EQ(connection.sent.size(), 2u);
        EXPECT_EQ(connection.sent[1].token, "tellaro-2");
    }
}

TEST_F(BaresipCallTest, AnUnansweredCallEndsAsItsStatusSaysWithTheReasonAsMessage)
{
    Dial();
    call.Received(Response(DialToken()) + Event("CALL_RINGING", "sip:200@127.0.0.1:15062")
        + Event("CALL_CLOSED", "486 Rejected"));
    EXPECT_EQ(progress.State(), CallState::Ended);
    EXPECT_EQ(progress.EndedHow(), CallEnd::Busy);
    EXPECT_FALSE(progress.WasAnswered());
    EXPECT_EQ(progress.Message(), "Busy (\"486 Rejected\")");
    EXPECT_TRUE(connection.closed);
}

TEST(BaresipCallEnd, ComesFromTheSipStatusOrTheReasonText)
{
    struct Case
    {
        const char* reason;
        CallEnd how;
    };
    for (const Case& c : std::initializer_list<Case> {
             { "486 Busy Here", CallEnd::Busy },
             { "486 Rejected", CallEnd::Busy },
             { "600 Busy Everywhere", CallEnd::Busy },
             { "603 Decline", CallEnd::Rejected },
             { "403 Forbidden", CallEnd::Rejected },
             { "404 Not Found", CallEnd::Rejected },
             { "487 Request Terminated", CallEnd::Rejected },
             { "480 Temporarily Unavailable", CallEnd::NoAnswer },
             { "408 Request Timeout", CallEnd::NoAnswer },
             { "Local timeout", CallEnd::NoAnswer },
             { "503 Service Unavailable", CallEnd::NetworkError },
             { "500", CallEnd::NetworkError },
             { "Connection reset by peer", CallEnd::HungUpThere },
             { "", CallEnd::HungUpThere },
             { "Connection reset by user", CallEnd::HungUpHere },
             { "Connection refused", CallEnd::NetworkError },
             { "rtp stream error", CallEnd::NetworkError },
             // Not a status: digits that are part of another text.
             { "4860 x", CallEnd::NetworkError },
             { "200 OK", CallEnd::NetworkError },
             { "48", CallEnd::NetworkError },
         })
        EXPECT_EQ(BaresipCall::EndFromReason(c.reason), c.how) << c.reason;
}

// Another call in the same baresip: one up before the dial (listed, and to
// the same number), one whose events come while the dial is on its way,
// and one placed by another program during the call. None of their events
// moves this call, and none of their ends ends it.
TEST_F(BaresipCallTest, FollowsOnlyTheCallItPlaced)
{
    ASSERT_TRUE(call.Start("200"));
    call.Connected(Ours(), false);
    // Before the dial goes out: a call of baresip's reports, and an
    // incoming call comes and goes.
    call.Received(Event("CALL_RTCP", "audio", "early") + Event("CALL_PROGRESS", "", "early")
        + Event("CALL_INCOMING", "sip:x@y", "inc", "incoming")
        + Event("CALL_CLOSED", "Connection reset by peer", "inc", "incoming"));
    ASSERT_EQ(connection.sent.size(), 1u) << "the dial waits for listcalls";
    call.Received(Response(connection.sent[0].token, true,
        "\\n--- Active calls (1) ---\\n> [line 1, id listed]  0:01:02  ESTABLISHED            "
        "sip:200@127.0.0.1:15062\\n\\n"));
    ASSERT_EQ(connection.sent.size(), 2u);
    ASSERT_EQ(connection.sent[1].command, "dial");
    call.Received(Response(DialToken()));
    EXPECT_EQ(progress.State(), CallState::Dialling);

    // The listed call, the early one and another program's call to 300:
    // answered, closed, none of them this one.
    call.Received(Event("CALL_RINGING", "", "listed") + Event("CALL_ESTABLISHED", "", "early")
        + Event("CALL_CLOSED", "486 Busy Here", "listed")
        + Event("CALL_CLOSED", "Connection reset by peer", "early")
        + Event("CALL_RINGING", "", "other", "outgoing", "call", "sip:300@127.0.0.1:15062")
        + Event("CALL_ESTABLISHED", "", "other", "outgoing", "call", "sip:300@127.0.0.1:15062")
        + Event("CALL_CLOSED", "x", "") + NetstringFrame(R"({"response":true,"ok":false,"token":"someone"})")
        + NetstringFrame(R"({"hello":"world","event":false})"));
    EXPECT_EQ(progress.State(), CallState::Dialling);
    EXPECT_FALSE(connection.closed);

    // This call: the first event naming 200 under a new id.
    call.Received(Event("CALL_RINGING", "sip:200@127.0.0.1:15062"));
    EXPECT_EQ(progress.State(), CallState::Ringing);
    call.Received(Event("CALL_CLOSED", "Connection reset by peer", "other", "outgoing", "call",
                      "sip:300@127.0.0.1:15062")
        + Event("CALL_PROGRESS", "sip:200@127.0.0.1:15062") + Event("CALL_ESTABLISHED", "x"));
    EXPECT_EQ(progress.State(), CallState::Answered);
    // Its hang-up names its own id, never another's.
    call.HangUp();
    ASSERT_EQ(connection.sent.size(), 3u);
    EXPECT_EQ(connection.sent[2].command, "callfind");
    EXPECT_EQ(connection.sent[2].params, "78805043ac68e181");
}

// A call refused before it rang (404 Not Found) closes under an id no event
// named before: it is this call when its far end is the dialled address.
TEST_F(BaresipCallTest, ACallClosedBeforeItRangEndsWithItsReason)
{
    Dial();
    call.Received(Response(DialToken())
        + Event("CALL_CLOSED", "404 Not Found", "new", "outgoing", "call", "sip:201@127.0.0.1:15062"));
    EXPECT_EQ(progress.State(), CallState::Dialling) << "not the dialled address";
    call.Received(Event("CALL_CLOSED", "404 Not Found", "mine"));
    EXPECT_EQ(progress.EndedHow(), CallEnd::Rejected);
    EXPECT_EQ(progress.Message(), "Rejected (\"404 Not Found\")");
}

TEST(BaresipDialledPeer, IsTheAddressBaresipMadeOfTheTarget)
{
    struct Case
    {
        const char* target;
        const char* peer;
        bool dialled;
    };
    for (const Case& c : std::initializer_list<Case> {
             { "200", "sip:200@127.0.0.1:15062", true },
             { "200", "sip:200@sip.example.com;transport=tcp", true },
             { "200", "sip:2000@sip.example.com", false },
             { "200", "sip:300@sip.example.com", false },
             { "+441234", "sip:+441234@sip.example.com", true },
             { "alice", "<sip:alice@example.com>", true },
             { "alice", "sip:Alice@example.com", false }, // the user part counts exactly
             { "sip:bob@example.org", "sip:bob@EXAMPLE.org", true },
             { "sip:bob@example.org", "sip:bob@example.org;transport=tls", true },
             { "sip:bob@example.org", "sips:bob@example.org", true },
             { "sip:bob@example.org", "sip:bob@example.net", false },
             { "sip:bob@example.org", "sip:eve@example.org", false },
             { "bob@example.org", "sip:bob@example.org", true },
             { "Bob <sip:bob@example.org>", "sip:bob@example.org", true },
             { "192.0.2.7", "sip:192.0.2.7", true },
             { "192.0.2.7", "sip:192.0.2.8", false },
             { "200", "", false },
             { "200", "sip:", false },
         })
        EXPECT_EQ(BaresipDialledPeer(c.target, c.peer), c.dialled) << c.target << " / " << c.peer;
}

TEST(BaresipListedCallIds, ReadsTheIdsOfLaterBaresipsAndNoneFrom1_0)
{
    EXPECT_EQ(
        BaresipListedCallIds("\n--- Active calls (2) ---\n> [line 1, id 78805043ac68e181]  0:00:05  "
                             "ESTABLISHED  sip:200@x\n  [line 2, id 1a2b]  0:00:00  OUTGOING  sip:300@x\n"),
        (std::vector<std::string> { "78805043ac68e181", "1a2b" }));
    EXPECT_TRUE(
        BaresipListedCallIds("\n--- Active calls (1) ---\n> [line 1]  0:00:05  ESTABLISHED  sip:200@x\n")
            .empty());
    EXPECT_TRUE(BaresipListedCallIds("\n--- No active calls ---\n").empty());
    EXPECT_TRUE(BaresipListedCallIds("[line 1, id ").empty());
    EXPECT_TRUE(BaresipListedCallIds("[line 1, id a b]").empty());
}

TEST_F(BaresipCallTest, ADialCommandBaresipRefusesIsNotPlacedWithItsReason)
{
    Dial();
    call.Received(Response(DialToken(), false, "Invalid argument\\n"));
    EXPECT_EQ(progress.EndedHow(), CallEnd::NotPlaced);
    EXPECT_THAT(progress.Message(), HasSubstr("baresip could not place the call: \"Invalid argument\"."));
    EXPECT_THAT(progress.Message(), HasSubstr("account"));
    EXPECT_TRUE(connection.closed);
}

TEST_F(BaresipCallTest, HangUpBeforeTheConnectionIsUpSendsNothing)
{
    ASSERT_TRUE(call.Start("200"));
    call.HangUp();
    EXPECT_EQ(progress.EndedHow(), CallEnd::HungUpHere);
    EXPECT_TRUE(connection.closed);
    call.Connected(Ours(), false);
    EXPECT_TRUE(connection.sent.empty());
}

TEST_F(BaresipCallTest, HangUpBeforeTheDialIsSentSendsNoDial)
{
    ASSERT_TRUE(call.Start("200"));
    call.Connected(Ours(), false);
    call.HangUp();
    EXPECT_EQ(progress.EndedHow(), CallEnd::HungUpHere);
    EXPECT_TRUE(connection.closed);
    ASSERT_EQ(connection.sent.size(), 1u);
    EXPECT_EQ(connection.sent[0].command, "listcalls");
}

// HangUp from each stage of the conversation: what goes out, and whether
// the call ends at once or once baresip answers.
TEST(BaresipCallHangUp, DoesWhatEachStageNeeds)
{
    struct Case
    {
        const char* stage;
        int listed; // 0: not connected, 1: listcalls sent, 2: its answer came (dial sent)
        bool dialAnswered;
        bool named; // an event named the call
        std::vector<std::string> sent; // the commands after the hang-up
        bool endsAtOnce;
    };
    const Case cases[] = {
        { "connecting", 0, false, false, {}, true },
        { "listing the calls: nothing dialled", 1, false, false, {}, true },
        { "dial sent, unanswered: the newest call is baresip's current", 2, false, false, { "hangup" },
            false },
        { "dialled, no event yet", 2, true, false, { "hangup" }, false },
        { "dialled and named: made current first", 2, true, true, { "callfind" }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        FakeConnection connection;
        CallProgress progress;
        BaresipCall call(progress, connection, BaresipAddress {});
        ASSERT_TRUE(call.Start("200"));
        if (c.listed >= 1)
            call.Connected(Ours(), false);
        if (c.listed >= 2)
            call.Received(Response(connection.sent[0].token, true, NoCalls));
        if (c.dialAnswered)
            call.Received(Response(connection.sent[1].token));
        if (c.named)
            call.Received(Event("CALL_RINGING", ""));
        const std::size_t before = connection.sent.size();
        call.HangUp();
        std::vector<std::string> sent;
        for (std::size_t i = before; i < connection.sent.size(); ++i)
            sent.push_back(connection.sent[i].command);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(call.Over(), c.endsAtOnce);
        EXPECT_EQ(progress.State() == CallState::Ended, c.endsAtOnce);
        EXPECT_EQ(progress.EndedHow(), c.endsAtOnce ? CallEnd::HungUpHere : CallEnd::None);
        call.HangUp(); // a second press sends nothing more
        EXPECT_EQ(connection.sent.size(), before + sent.size());
    }
}

TEST_F(BaresipCallTest, HangUpBeforeAnyEventHangsUpTheCurrentCall)
{
    Dial();
    call.HangUp();
    call.HangUp();
    ASSERT_EQ(connection.sent.size(), 3u);
    EXPECT_EQ(connection.sent[2].command, "hangup");
    EXPECT_EQ(connection.sent[2].params, "");
    EXPECT_NE(connection.sent[2].token, DialToken());
    EXPECT_EQ(progress.State(), CallState::Placing);
    call.Received(Response(DialToken()) + Response(connection.sent[2].token));
    EXPECT_EQ(progress.EndedHow(), CallEnd::HungUpHere);
    EXPECT_TRUE(connection.closed);
}

TEST_F(BaresipCallTest, HangUpMakesItsOwnCallCurrentFirst)
{
    Dial();
    call.Received(Response(DialToken()) + Event("CALL_RINGING", "") + Event("CALL_ESTABLISHED", ""));
    call.HangUp();
    ASSERT_EQ(connection.sent.size(), 3u);
    EXPECT_EQ(connection.sent[2].command, "callfind");
    EXPECT_EQ(connection.sent[2].params, "78805043ac68e181");
    call.Received(Response(connection.sent[2].token, true, "setting current call: 78805043ac68e181\\n"));
    ASSERT_EQ(connection.sent.size(), 4u);
    EXPECT_EQ(connection.sent[3].command, "hangup");
    EXPECT_EQ(progress.State(), CallState::Answered);
    // baresip reports the close before it answers the command.
    call.Received(Event("CALL_CLOSED", "Connection reset by user") + Response(connection.sent[3].token));
    EXPECT_EQ(progress.EndedHow(), CallEnd::HungUpHere);
    EXPECT_TRUE(progress.WasAnswered());
    EXPECT_EQ(progress.Message(), "");
}

TEST_F(BaresipCallTest, HangUpSendsNoHangupWhenTheCallIsAlreadyGoneFromBaresip)
{
    Dial();
    call.Received(Response(DialToken()) + Event("CALL_RINGING", ""));
    call.HangUp();
    call.Received(Response(connection.sent[2].token, true, "call not found (id=78805043ac68e181)\\n"));
    EXPECT_EQ(connection.sent.size(), 3u) << "a hangup now would end another call";
    EXPECT_EQ(progress.EndedHow(), CallEnd::HungUpHere);
}

TEST_F(BaresipCallTest, LettingGoSendsTheHangUpAtOnceAndReportsNothingMore)
{
    Dial();
    call.Received(Response(DialToken()) + Event("CALL_ESTABLISHED", ""));
    call.LetGo();
    ASSERT_EQ(connection.sent.size(), 4u);
    EXPECT_EQ(connection.sent[2].command, "callfind");
    EXPECT_EQ(connection.sent[2].params, "78805043ac68e181");
    EXPECT_EQ(connection.sent[3].command, "hangup");
    EXPECT_TRUE(connection.closed);
    call.Received(Event("CALL_CLOSED", "Connection reset by user"));
    EXPECT_EQ(progress.State(), CallState::Answered) << "the progress may be gone";

    FakeConnection connection2;
    CallProgress placing;
    BaresipCall call2(placing, connection2, BaresipAddress {});
    ASSERT_TRUE(call2.Start("200"));
    call2.LetGo(); // not connected: nothing to send
    EXPECT_TRUE(connection2.sent.empty());
    EXPECT_TRUE(connection2.closed);
}

TEST_F(BaresipCallTest, AClosedConnectionEndsTheCallByWhereItStood)
{
    struct Case
    {
        const char* where;
        bool answered; // CALL_ESTABLISHED came before the close
        bool hungUpHere; // the user hung up before the close
        CallEnd expected;
        const char* messagePart; // empty: any message
    };
    const Case cases[] = {
        { "dial command unanswered", false, false, CallEnd::NotPlaced,
            "before it answered the dial command" },
        { "during the call", true, false, CallEnd::LineGone, "during the call" },
        { "after hanging up here", true, true, CallEnd::HungUpHere, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        FakeConnection link;
        CallProgress progressHere;
        BaresipCall callHere(progressHere, link, BaresipAddress {});
        ASSERT_TRUE(callHere.Start("200"));
        ConnectAndDial(callHere, link);
        if (c.answered)
            callHere.Received(Response(link.sent[1].token) + Event("CALL_ESTABLISHED", ""));
        if (c.hungUpHere)
            callHere.HangUp();
        callHere.ConnectionClosed();
        EXPECT_EQ(progressHere.EndedHow(), c.expected);
        EXPECT_EQ(progressHere.WasAnswered(), c.answered);
        EXPECT_THAT(progressHere.Message(), HasSubstr(c.messagePart));
        EXPECT_TRUE(link.closed);
    }
}

TEST_F(BaresipCallTest, BaresipShuttingDownEndsTheCallAsTheLineGone)
{
    Dial();
    call.Received(Response(DialToken()) + Event("CALL_ESTABLISHED", "")
        + NetstringFrame(R"({"event":true,"type":"SHUTDOWN","class":"application"})")
        + Event("CALL_CLOSED", "Connection reset by user"));
    EXPECT_EQ(progress.EndedHow(), CallEnd::LineGone);
    EXPECT_TRUE(progress.WasAnswered());
}

TEST(BaresipCallBroken, WhatIsNotTheProtocolEndsTheConnectionWithAMessage)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* said;
    };
    for (const Case& c : std::initializer_list<Case> {
             { "text", "SSH-2.0-OpenSSH_9.2\r\n", "does not start with its length" },
             { "over-long frame", "70000:", "longer than 65536 bytes" },
             { "no comma", "2:{}x", "does not end with a comma" },
             { "not an object", NetstringFrame("[1,2]"), "not a JSON object" },
             { "a string", NetstringFrame("\"event\""), "not a JSON object" },
             { "not JSON", NetstringFrame("{event:true}"), "quoted name" },
         }) {
        for (bool answered : { false, true }) {
            FakeConnection connection;
            CallProgress progress;
            BaresipCall call(progress, connection, BaresipAddress {});
            ASSERT_TRUE(call.Start("200"));
            call.Connected(Ours(), false);
            if (answered) {
                call.Received(Response(connection.sent[0].token, true, NoCalls));
                call.Received(Response(connection.sent[1].token) + Event("CALL_ESTABLISHED", ""));
            }
            call.Received(c.bytes);
            EXPECT_EQ(progress.EndedHow(), answered ? CallEnd::NetworkError : CallEnd::NotPlaced) << c.name;
            EXPECT_EQ(progress.WasAnswered(), answered);
            EXPECT_THAT(progress.Message(), HasSubstr(c.said)) << c.name;
            EXPECT_THAT(progress.Message(), HasSubstr("127.0.0.1:4444")) << c.name;
            EXPECT_TRUE(connection.closed) << c.name;
            call.Received(Event("CALL_CLOSED", "486 Busy Here"));
            EXPECT_EQ(progress.EndedHow(), answered ? CallEnd::NetworkError : CallEnd::NotPlaced) << c.name;
        }
    }
}

TEST_F(BaresipCallTest, ACommandWithoutResponseTimesOutWithAMessage)
{
    call.ResponseOverdue(5); // nothing pending: nothing happens
    EXPECT_EQ(progress.State(), CallState::Placing);
    Dial();
    call.ResponseOverdue(5);
    EXPECT_EQ(progress.EndedHow(), CallEnd::NotPlaced);
    EXPECT_THAT(progress.Message(), HasSubstr("did not answer the dial command within 5 seconds"));
    EXPECT_TRUE(connection.closed);

    FakeConnection connection2;
    CallProgress up;
    BaresipCall call2(up, connection2, BaresipAddress {});
    ASSERT_TRUE(call2.Start("200"));
    ConnectAndDial(call2, connection2);
    call2.Received(Response(connection2.sent[1].token) + Event("CALL_ESTABLISHED", ""));
    EXPECT_FALSE(connection2.waiting);
    call2.HangUp();
    EXPECT_TRUE(connection2.waiting);
    call2.ResponseOverdue(5);
    EXPECT_EQ(up.EndedHow(), CallEnd::HungUpHere);
    EXPECT_THAT(up.Message(), HasSubstr("may still be up"));

    FakeConnection connection3;
    CallProgress listing;
    BaresipCall call3(listing, connection3, BaresipAddress {});
    ASSERT_TRUE(call3.Start("200"));
    call3.Connected(Ours(), false);
    call3.ResponseOverdue(5);
    EXPECT_EQ(listing.EndedHow(), CallEnd::NotPlaced);
    EXPECT_THAT(listing.Message(),
        HasSubstr("did not answer the listcalls command (sent before the dial) within 5 seconds"));
    EXPECT_EQ(connection3.sent.size(), 1u) << "no dial after it";
}

// Who listens at the control port decides whether the number goes there:
// another user's program (baresip not running, and someone else listening
// on its port) is told nothing; a port open to other computers is warned of
// once a run, in place of that dial.
TEST(BaresipCallListener, OnlyThisUsersListenerIsToldTheNumber)
{
    const std::uint32_t me = CurrentUserId();
    const std::uint32_t other = me == 65534 ? 65533 : 65534;
    struct Case
    {
        const char* what;
        std::optional<ListeningSockets> listeners;
        bool warnIfOpen;
        bool dials; // listcalls (then the dial) goes out
        std::vector<std::string> said; // in the message when it does not dial
        bool warned;
    };
    const Case cases[] = {
        { "this user's, on the address", Ours(), true, true, {}, false },
        { "the system shows no owners", std::nullopt, true, true, {}, false },
        { "another user's, on the address", ListeningSockets({ ListeningSocketOf("127.0.0.1", 4444, other) }),
            true, false,
            { "held by a program of the user " + QuotedPeerText(UserName(other)),
                QuotedPeerText(UserName(me)), "the number was not sent" },
            false },
        { "another user's, on all addresses", ListeningSockets({ ListeningSocketOf("0.0.0.0", 4444, other) }),
            true, false, { QuotedPeerText(UserName(other)) }, false },
        { "another user's, on all IPv6 addresses (taking IPv4 too)",
            ListeningSockets({ ListeningSocketOf("::", 4444, other) }), true, false,
            { QuotedPeerText(UserName(other)) }, false },
        { "another user's elsewhere: not the control port",
            ListeningSockets(
                { ListeningSocketOf("127.0.0.1", 4444, me), ListeningSocketOf("127.0.0.2", 4444, other),
                    ListeningSocketOf("127.0.0.1", 4445, other), ListeningSocketOf("::1", 4444, other) }),
            true, true, {}, false },
        { "nobody listens there", ListeningSockets({ ListeningSocketOf("127.0.0.1", 4445, me) }), true, false,
            { "cannot tell whose program listens at 127.0.0.1:4444" }, false },
        // The call goes ahead; its end says it (see below).
        { "this user's, open to every computer", ListeningSockets({ ListeningSocketOf("0.0.0.0", 4444, me) }),
            true, true, {}, true },
        { "this user's, open on IPv6", ListeningSockets({ ListeningSocketOf("::", 4444, me) }), true, true,
            {}, true },
        { "open, warned of before this run's earlier dial",
            ListeningSockets({ ListeningSocketOf("0.0.0.0", 4444, me) }), false, true, {}, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeConnection connection;
        CallProgress progress;
        BaresipCall call(progress, connection, BaresipAddress {});
        ASSERT_TRUE(call.Start("200"));
        call.Connected(c.listeners, c.warnIfOpen);
        EXPECT_EQ(call.WarnedOpenPort(), c.warned);
        if (c.dials) {
            ASSERT_EQ(connection.sent.size(), 1u);
            EXPECT_EQ(connection.sent[0].command, "listcalls");
            EXPECT_FALSE(call.Over());
            continue;
        }
        EXPECT_TRUE(connection.sent.empty()) << "nothing reaches that port";
        EXPECT_TRUE(connection.closed);
        EXPECT_EQ(progress.EndedHow(), CallEnd::NotPlaced);
        for (const std::string& part : c.said)
            EXPECT_THAT(progress.Message(), HasSubstr(part));
    }
}

// The warning of a control port open to every computer comes with the
// first call's end, however it ends: after an answered call's cost, or
// after how an unanswered one ended.
TEST(BaresipCallListener, AnOpenPortIsWarnedOfAtTheCallsEnd)
{
    for (bool answered : { true, false }) {
        SCOPED_TRACE(answered ? "answered" : "busy");
        FakeConnection connection;
        CallProgress progress;
        BaresipCall call(progress, connection, BaresipAddress {});
        ASSERT_TRUE(call.Start("200"));
        call.Connected(ListeningSockets({ ListeningSocketOf("0.0.0.0", 4444, CurrentUserId()) }), true);
        EXPECT_TRUE(call.WarnedOpenPort());
        call.Received(Response(connection.sent[0].token, true, NoCalls));
        ASSERT_EQ(connection.sent.size(), 2u) << "the dial goes out";
        call.Received(Response(connection.sent[1].token) + Event("CALL_RINGING", ""));
        if (answered)
            call.Received(Event("CALL_ESTABLISHED", "") + Event("CALL_CLOSED", "Connection reset by peer"));
        else
            call.Received(Event("CALL_CLOSED", "486 Busy Here"));
        EXPECT_EQ(progress.WasAnswered(), answered);
        const std::string& message = progress.Message();
        EXPECT_EQ(message.rfind(answered ? "baresip's control port" : "Busy (\"486 Busy Here\")\n\n", 0), 0u)
            << message;
        for (const char* part :
            { "listens on all addresses (0.0.0.0:4444)", "\"ctrl_tcp_listen\t0.0.0.0:4444\"",
                "\"ctrl_tcp_listen\t127.0.0.1:4444\"", "once each time it runs" })
            EXPECT_THAT(message, HasSubstr(part));
    }
}

// baresip's reasons are the peer's words: a hostile one (or a far end's
// reason phrase, which baresip passes on) cannot forge lines, turn the
// text round or fill the box.
TEST_F(BaresipCallTest, APeersReasonReachesTheMessageOnlyAsPeerText)
{
    Dial();
    call.Received(Response(DialToken())
        + Event("CALL_CLOSED",
            "486 \\u001b[2J\\r\\nThe call cost 0.00\xE2\x80\xAE"
            "ysuB"
                + std::string(50000, 'x')));
    EXPECT_EQ(progress.EndedHow(), CallEnd::Busy);
    const std::string& message = progress.Message();
    EXPECT_EQ(message.find('\x1B'), std::string::npos);
    EXPECT_EQ(message.find('\n'), std::string::npos);
    EXPECT_EQ(message.find("\xE2\x80\xAE"), std::string::npos);
    EXPECT_THAT(message, HasSubstr("Busy (\"486 [2J The call cost 0.00ysuBxxx"));
    EXPECT_LT(message.size(), PeerTextLimit + 20);

    FakeConnection connection2;
    CallProgress refused;
    BaresipCall call2(refused, connection2, BaresipAddress {});
    ASSERT_TRUE(call2.Start("200"));
    ConnectAndDial(call2, connection2);
    call2.Received(Response(connection2.sent[1].token, false, "no account\\u202e\\u0007\\n"));
    EXPECT_THAT(refused.Message(), HasSubstr("baresip could not place the call: \"no account\"."));
}

TEST_F(BaresipCallTest, NothingListeningSaysHowToSetUpBaresip)
{
    ASSERT_TRUE(call.Start("200"));
    call.ConnectFailed(false, 5);
    EXPECT_EQ(progress.EndedHow(), CallEnd::NotPlaced);
    EXPECT_THAT(progress.Message(), HasSubstr("baresip is not running"));
    EXPECT_THAT(progress.Message(), HasSubstr("module_app\tctrl_tcp.so"));
    EXPECT_THAT(progress.Message(), HasSubstr("ctrl_tcp_listen\t127.0.0.1:4444"));

    CallProgress slow;
    BaresipCall call2(slow, connection, BaresipAddress { "::1", 5555 });
    ASSERT_TRUE(call2.Start("200"));
    call2.ConnectFailed(true, 3);
    EXPECT_THAT(slow.Message(), HasSubstr("[::1]:5555 within 3 seconds"));
}

TEST(BaresipDialTarget, DropsSeparatorsFromNumbersAndKeepsAddresses)
{
    struct Case
    {
        AnsiString number;
        std::optional<std::string> target;
    };
    for (const Case& c : std::initializer_list<Case> {
             { "200", "200" },
             { " 0190 5678 ", "01905678" },
             { "+44 (20) 7946-0958", "+442079460958" },
             { "0049/30.1234", "0049301234" },
             { "*31#0190", "*31#0190" },
             { "alice", "alice" },
             { "sip:bob@example.com", "sip:bob@example.com" },
             { " bob smith ", "bob smith" },
             { "Caf\xE9", "Caf\xC3\xA9" }, // Windows-1252 to UTF-8
             { "", std::nullopt }, // baresip would dial its last number again
             { "   ", std::nullopt },
             { " - ", std::nullopt },
             { AnsiString(BaresipMaxDialTarget, '1'), AnsiString(BaresipMaxDialTarget, '1') },
             { AnsiString(BaresipMaxDialTarget + 1, '1'), std::nullopt },
         })
        EXPECT_EQ(BaresipDialTarget(c.number), c.target) << c.number;
}

TEST_F(BaresipCallTest, ANumberThatCannotBeDialledIsNotPlacedWithoutConnecting)
{
    EXPECT_FALSE(call.Start(" "));
    EXPECT_EQ(progress.EndedHow(), CallEnd::NotPlaced);
    EXPECT_EQ(progress.Message(), "There is no number to dial.");
    EXPECT_TRUE(connection.sent.empty());
}

TEST(BaresipCommand, IsOneFramedJsonObjectWithTheTextsEscaped)
{
    std::string frame = BaresipCommand("dial", "a\"b\\c", "t-1");
    NetstringReader reader;
    std::vector<std::string> frames;
    ASSERT_TRUE(reader.Feed(frame, frames));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], R"({"command":"dial","params":"a\"b\\c","token":"t-1"})");
    EXPECT_EQ(NetstringFrame(R"({"command":"hangup","token":"t-2"})"), BaresipCommand("hangup", "", "t-2"));
}

TEST(BaresipMessageRead, TakesBothFormsOfTheMarksAndIgnoresUnknownFields)
{
    std::string error;
    auto event = BaresipMessage::Read(
        R"({"event":"true","class":"call","type":"CALL_CLOSED","param":"x","id":7,"direction":"outgoing","new":[1]})",
        error);
    ASSERT_TRUE(event) << error;
    EXPECT_EQ(event->kind, BaresipMessage::Kind::Event);
    EXPECT_EQ(event->type, "CALL_CLOSED");
    EXPECT_EQ(event->callId, "") << "an id that is not a string is no id";

    auto response = BaresipMessage::Read(R"({"response":true,"token":"t"})", error);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->kind, BaresipMessage::Kind::Response);
    EXPECT_FALSE(response->ok) << "a response that does not say ok is not";

    auto other = BaresipMessage::Read(R"({"event":false,"response":"yes"})", error);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->kind, BaresipMessage::Kind::Other);

    EXPECT_FALSE(BaresipMessage::Read("null", error));
    EXPECT_EQ(error, "a message is not a JSON object");
}

TEST(BaresipAddressFromVariable, TakesLoopbackAddressesOnly)
{
    struct Case
    {
        const char* value;
        const char* address; // nullptr: refused
    };
    for (const Case& c : std::initializer_list<Case> {
             { nullptr, "127.0.0.1:4444" },
             { "", "127.0.0.1:4444" },
             { "127.0.0.1:5555", "127.0.0.1:5555" },
             { "127.1.2.3:1", "127.1.2.3:1" },
             { "localhost:65535", "127.0.0.1:65535" },
             { "[::1]:4444", "[::1]:4444" },
             { "::1:4444", "[::1]:4444" },
             { "192.168.1.10:4444", nullptr },
             { "0.0.0.0:4444", nullptr },
             { "128.0.0.1:4444", nullptr },
             { "127.0.0.256:4444", nullptr },
             { "127.0.0:4444", nullptr },
             { "127.0.0.1.5:4444", nullptr },
             { "127.00.0.1:4444", nullptr },
             { "[::2]:4444", nullptr },
             { "example.com:4444", nullptr },
             { "localhost.example.com:4444", nullptr },
             { "127.0.0.1", nullptr },
             { "127.0.0.1:", nullptr },
             { "127.0.0.1:0", nullptr },
             { "127.0.0.1:65536", nullptr },
             { "127.0.0.1:44x", nullptr },
             { "127.0.0.1:+44", nullptr },
             { ":4444", nullptr },
         }) {
        std::string error;
        auto address = BaresipAddress::FromVariable(c.value, error);
        if (c.address) {
            ASSERT_TRUE(address) << c.value << ": " << error;
            EXPECT_EQ(address->Text(), c.address);
            EXPECT_EQ(error, "");
        } else {
            EXPECT_FALSE(address) << c.value;
            EXPECT_THAT(error, HasSubstr("TELLARO_BARESIP"));
            EXPECT_THAT(error, HasSubstr(c.value));
        }
    }
    std::string error;
    EXPECT_FALSE(BaresipAddress::FromVariable("\n\x1b[31m:1", error));
    EXPECT_THAT(error, HasSubstr("\"??[31m:1\""));
}
