/*
 * Plays calls on a fake line and checks which steps LineCall asks the windows to take. A test
 * dials, then reports what the network does or hangs up as the user would, and compares the
 * recorded steps. The first sign of progress from the line brings the call window, and the answer
 * starts the count. A call that was answered ends with finish, one that was not ends with return.
 * Abandoning a call ends it without a further step.
 */
#include "dialer/LineCall.h"
#include "support/FakeCallLine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tellaro;
using tellaro::test::FakeCallLine;

namespace {

// Steps are recorded as words, so that a failed comparison prints a list that can be read.
const char* Name(LineCall::Step step)
{
    switch (step) {
    case LineCall::Step::ShowCallWindow:
        return "show call window";
    case LineCall::Step::StartCount:
        return "start count";
    case LineCall::Step::Finish:
        return "finish";
    case LineCall::Step::Return:
        return "return";
    }
    return "?";
}

// A call on a fake line, the steps the windows are asked to take recorded.
struct Call
{
    // The callback keeps a pointer to this object, so a Call must stay where it was built and not
    // be copied or moved.
    Call()
        : call(line, [this](LineCall::Step step) { steps.push_back(Name(step)); })
    { }

    // The line and the list of steps come before the call, which is built on the one and reports
    // into the other.
    FakeCallLine line;
    std::vector<std::string> steps;
    LineCall call;
};

struct Story
{
    const char* what;
    std::function<void(Call&)> play; // after Dial
    // The whole sequence, in order: a step too many fails the story as surely as a missing one.
    std::vector<std::string> steps;
    // Stays empty for a call that was answered, and for one that the user ended.
    std::string endText;
    // How often the line was told to hang up. It is 1 only where the user ends a live call; an end
    // reported by the line needs no hang-up.
    int hangUps;
};

// What the windows do as the network reports the call: the count runs from
// the answer to the end only, and an unanswered call returns with how it
// ended (nothing to price or log).
TEST(LineCall, TheWindowsFollowTheNetwork)
{
    const Story stories[] = {
        { "answered, the far end hangs up",
            [](Call& c) {
                // Both Dialling and Ringing arrive before the answer, yet the call window is asked
                // for once.
                c.line.Dialling();
                c.line.Ringing();
                c.line.Answered();
                c.line.Ended(CallEnd::HungUpThere);
            },
            { "show call window", "start count", "finish" }, "", 0 },
        { "answered, the user hangs up",
            [](Call& c) {
                c.line.Dialling();
                c.line.Answered();
                // The fake line confirms a hang-up at once unless told otherwise, so the call is
                // over when this returns.
                c.call.HangUp();
            },
            { "show call window", "start count", "finish" }, "", 1 },
        { "answered, the line goes",
            [](Call& c) {
                c.line.Ringing();
                c.line.Answered();
                c.line.Ended(CallEnd::LineGone);
            },
            { "show call window", "start count", "finish" }, "", 0 },
        { "answered without a word before",
            [](Call& c) {
                // No earlier report has brought the window, so the answer must ask for it first
                // and for the count second.
                c.line.Answered();
                c.line.Ended(CallEnd::NetworkError);
            },
            { "show call window", "start count", "finish" }, "", 0 },
        { "busy",
            [](Call& c) {
                c.line.Dialling();
                c.line.Ringing();
                c.line.Ended(CallEnd::Busy);
            },
            { "show call window", "return" }, "Busy", 0 },
        { "nobody answers",
            [](Call& c) {
                c.line.Ringing();
                c.line.Ended(CallEnd::NoAnswer);
            },
            { "show call window", "return" }, "No answer", 0 },
        { "the line says why it ended",
            [](Call& c) {
                c.line.Dialling();
                // Words sent by the line take the place of the standard text for the reason.
                c.line.Ended(CallEnd::Rejected, "The number is not in service");
            },
            { "show call window", "return" }, "The number is not in service", 0 },
        { "the user hangs up while it rings",
            [](Call& c) {
                c.line.Ringing();
                c.call.HangUp();
            },
            { "show call window", "return" }, "", 1 },
        { "not placed: the main window never leaves",
            [](Call& c) { c.line.NotPlaced("No SIM card in the modem"); }, { "return" },
            "No SIM card in the modem", 0 },
        { "busy before the line said it started", [](Call& c) { c.line.Ended(CallEnd::Busy); }, { "return" },
            "Busy", 0 },
        { "the user cannot hang up a call that is over",
            [](Call& c) {
                c.line.Dialling();
                c.line.Ended(CallEnd::Busy);
                // The line is not told to hang up again, no second return is asked for, and the
                // end text stays "Busy".
                c.call.HangUp();
            },
            { "show call window", "return" }, "Busy", 0 },
    };
    for (const Story& story : stories) {
        SCOPED_TRACE(story.what);
        // A fresh call for each story, so no steps or hang-ups carry over.
        Call c;
        c.call.Dial("0123 456");
        EXPECT_EQ(c.line.dialled, std::vector<AnsiString> { "0123 456" });
        // Dialling alone asks for no step. A call that is never placed can therefore return
        // without a call window having been shown.
        EXPECT_TRUE(c.steps.empty()) << "the call window waits for the line";
        story.play(c);
        EXPECT_EQ(c.steps, story.steps);
        EXPECT_TRUE(c.call.Over());
        EXPECT_EQ(c.call.EndText(), story.endText);
        EXPECT_EQ(c.line.hangUps, story.hangUps);
    }
}

// A peer that takes its time to confirm the hang-up: the call is over only
// when it says so, and only then finished.
TEST(LineCall, AHangUpFinishesTheCallWhenTheLineConfirmsIt)
{
    Call c;
    // Parts the request to hang up from the end of the call, which the fake otherwise joins in one
    // step.
    c.line.confirmsHangUp = false;
    c.call.Dial("555");
    c.line.Answered();
    c.call.HangUp();
    // The line has been asked but has not answered, so the call still counts as running and finish
    // must wait.
    EXPECT_FALSE(c.call.Over());
    EXPECT_EQ(c.steps, (std::vector<std::string> { "show call window", "start count" }));
    c.line.Ended(CallEnd::HungUpHere);
    EXPECT_EQ(c.steps, (std::vector<std::string> { "show call window", "start count", "finish" }));
}

// The program ends during the call: the line hangs up and the windows are
// asked for nothing more.
TEST(LineCall, AnAbandonedCallIsHungUpWithoutSteps)
{
    Call c;
    c.call.Dial("555");
    c.line.Answered();
    // Unlike HangUp, this leaves no finish behind: the steps stay at the two taken before it,
    // although the line was told to hang up and the call is over.
    c.call.Abandon();
    EXPECT_EQ(c.line.hangUps, 1);
    EXPECT_TRUE(c.call.Over());
    EXPECT_EQ(c.steps, (std::vector<std::string> { "show call window", "start count" }));
}

} // namespace
