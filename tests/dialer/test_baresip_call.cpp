#include "dialer/BaresipAddress.h"
#include "dialer/BaresipCall.h"
#include "dialer/BaresipCommands.h"
#include "dialer/BaresipMessage.h"
#include "dialer/JsonReader.h"
#include "dialer/NetstringReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tellaro;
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

// Events as baresip 1.0.0 wrote them on loopback, call id 78805043ac68e181.
std::string Event(const std::string& type, const std::string& param,
    const std::string& id = "78805043ac68e181", const std::string& direction = "outgoing",
    const std::string& eventClass = "call")
{
    std::string json = R"({"event":true,"type":")" + type + R"(","class":")" + eventClass
        + R"(","accountaor":"sip:caller@127.0.0.1:15062","direction":")" + direction
        + R"(","peeruri":"sip:200@127.0.0.1:15062")";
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

class BaresipCallTest : public testing::Test
{
protected:
    BaresipCallTest()
        : progress([this](const CallProgress& p) { states.push_back(p.State()); })
        , call(progress, connection, "127.0.0.1:4444")
    { }

    // Starts a call to 200 and connects: the dial command is out.
    void Dial()
    {
        ASSERT_TRUE(call.Start("200"));
        call.Connected();
        ASSERT_EQ(connection.sent.size(), 1u);
        ASSERT_EQ(connection.sent[0].command, "dial");
        ASSERT_EQ(connection.sent[0].params, "200");
        ASSERT_TRUE(connection.waiting);
    }
    std::string DialToken() const { return connection.sent.at(0).token; }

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
        BaresipCall call(progress, connection, "127.0.0.1:4444");
        ASSERT_TRUE(call.Start("200"));
        call.Connected();
        ASSERT_EQ(connection.sent.size(), 1u);
        std::string stream = Event("CALL_LOCAL_SDP", "offer", "", "outgoing", "other")
            + Response(connection.sent[0].token) + Event("CALL_RINGING", "sip:200@127.0.0.1:15062")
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
    EXPECT_EQ(progress.Message(), "Busy (486 Rejected)");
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

TEST_F(BaresipCallTest, FollowsOnlyTheCallItPlaced)
{
    Dial();
    // Before its own call shows: another call's periodic report, and an
    // incoming call, neither of which may become this call.
    call.Received(Event("CALL_RTCP", "audio", "0ther") + Event("CALL_INCOMING", "sip:x@y", "inc", "incoming")
        + Event("CALL_CLOSED", "Connection reset by peer", "inc", "incoming") + Response(DialToken())
        + Event("CALL_RINGING", "sip:200@127.0.0.1:15062"));
    EXPECT_EQ(progress.State(), CallState::Ringing);
    // Another outgoing call answered and closed: not this one.
    call.Received(Event("CALL_ESTABLISHED", "", "0ther") + Event("CALL_CLOSED", "486 Busy Here", "0ther")
        + Event("CALL_CLOSED", "x", "") + NetstringFrame(R"({"response":true,"ok":false,"token":"someone"})")
        + NetstringFrame(R"({"hello":"world","event":false})"));
    EXPECT_EQ(progress.State(), CallState::Ringing);
    EXPECT_FALSE(connection.closed);
    call.Received(Event("CALL_PROGRESS", "sip:200@127.0.0.1:15062") + Event("CALL_ESTABLISHED", "x"));
    EXPECT_EQ(progress.State(), CallState::Answered);
}

TEST_F(BaresipCallTest, ADialCommandBaresipRefusesIsNotPlacedWithItsReason)
{
    Dial();
    call.Received(Response(DialToken(), false, "Invalid argument\\n"));
    EXPECT_EQ(progress.EndedHow(), CallEnd::NotPlaced);
    EXPECT_THAT(progress.Message(), HasSubstr("baresip could not place the call: Invalid argument."));
    EXPECT_THAT(progress.Message(), HasSubstr("account"));
    EXPECT_TRUE(connection.closed);
}

TEST_F(BaresipCallTest, HangUpBeforeTheConnectionIsUpSendsNothing)
{
    ASSERT_TRUE(call.Start("200"));
    call.HangUp();
    EXPECT_EQ(progress.EndedHow(), CallEnd::HungUpHere);
    EXPECT_TRUE(connection.closed);
    call.Connected();
    EXPECT_TRUE(connection.sent.empty());
}

TEST_F(BaresipCallTest, HangUpBeforeAnyEventHangsUpTheCurrentCall)
{
    Dial();
    call.HangUp();
    call.HangUp();
    ASSERT_EQ(connection.sent.size(), 2u);
    EXPECT_EQ(connection.sent[1].command, "hangup");
    EXPECT_EQ(connection.sent[1].params, "");
    EXPECT_NE(connection.sent[1].token, DialToken());
    EXPECT_EQ(progress.State(), CallState::Placing);
    call.Received(Response(DialToken()) + Response(connection.sent[1].token));
    EXPECT_EQ(progress.EndedHow(), CallEnd::HungUpHere);
    EXPECT_TRUE(connection.closed);
}

TEST_F(BaresipCallTest, HangUpMakesItsOwnCallCurrentFirst)
{
    Dial();
    call.Received(Response(DialToken()) + Event("CALL_RINGING", "") + Event("CALL_ESTABLISHED", ""));
    call.HangUp();
    ASSERT_EQ(connection.sent.size(), 2u);
    EXPECT_EQ(connection.sent[1].command, "callfind");
    EXPECT_EQ(connection.sent[1].params, "78805043ac68e181");
    call.Received(Response(connection.sent[1].token, true, "setting current call: 78805043ac68e181\\n"));
    ASSERT_EQ(connection.sent.size(), 3u);
    EXPECT_EQ(connection.sent[2].command, "hangup");
    EXPECT_EQ(progress.State(), CallState::Answered);
    // baresip reports the close before it answers the command.
    call.Received(Event("CALL_CLOSED", "Connection reset by user") + Response(connection.sent[2].token));
    EXPECT_EQ(progress.EndedHow(), CallEnd::HungUpHere);
    EXPECT_TRUE(progress.WasAnswered());
    EXPECT_EQ(progress.Message(), "");
}

TEST_F(BaresipCallTest, HangUpSendsNoHangupWhenTheCallIsAlreadyGoneFromBaresip)
{
    Dial();
    call.Received(Response(DialToken()) + Event("CALL_RINGING", ""));
    call.HangUp();
    call.Received(Response(connection.sent[1].token, true, "call not found (id=78805043ac68e181)\\n"));
    EXPECT_EQ(connection.sent.size(), 2u) << "a hangup now would end another call";
    EXPECT_EQ(progress.EndedHow(), CallEnd::HungUpHere);
}

TEST_F(BaresipCallTest, LettingGoSendsTheHangUpAtOnceAndReportsNothingMore)
{
    Dial();
    call.Received(Response(DialToken()) + Event("CALL_ESTABLISHED", ""));
    call.LetGo();
    ASSERT_EQ(connection.sent.size(), 3u);
    EXPECT_EQ(connection.sent[1].command, "callfind");
    EXPECT_EQ(connection.sent[1].params, "78805043ac68e181");
    EXPECT_EQ(connection.sent[2].command, "hangup");
    EXPECT_TRUE(connection.closed);
    call.Received(Event("CALL_CLOSED", "Connection reset by user"));
    EXPECT_EQ(progress.State(), CallState::Answered) << "the progress may be gone";

    FakeConnection connection2;
    CallProgress placing;
    BaresipCall call2(placing, connection2, "127.0.0.1:4444");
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
        BaresipCall callHere(progressHere, link, "127.0.0.1:4444");
        ASSERT_TRUE(callHere.Start("200"));
        callHere.Connected();
        ASSERT_EQ(link.sent.size(), 1u);
        if (c.answered)
            callHere.Received(Response(link.sent[0].token) + Event("CALL_ESTABLISHED", ""));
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
            BaresipCall call(progress, connection, "127.0.0.1:4444");
            ASSERT_TRUE(call.Start("200"));
            call.Connected();
            if (answered)
                call.Received(Response(connection.sent[0].token) + Event("CALL_ESTABLISHED", ""));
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
    BaresipCall call2(up, connection2, "127.0.0.1:4444");
    ASSERT_TRUE(call2.Start("200"));
    call2.Connected();
    call2.Received(Response(connection2.sent[0].token) + Event("CALL_ESTABLISHED", ""));
    EXPECT_FALSE(connection2.waiting);
    call2.HangUp();
    EXPECT_TRUE(connection2.waiting);
    call2.ResponseOverdue(5);
    EXPECT_EQ(up.EndedHow(), CallEnd::HungUpHere);
    EXPECT_THAT(up.Message(), HasSubstr("may still be up"));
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
    BaresipCall call2(slow, connection, "[::1]:5555");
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
