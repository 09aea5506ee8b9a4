/*
 * Exercises CallProgress, which turns the raw events of a phone line into a one-way series of
 * states and reports them to an observer. The main test is a table: each row's events are replayed
 * through Give on a fresh call, the observer turns every report into text with Seen, and the
 * collected texts are compared with the row. After the replay the call itself is asked whether it
 * was answered, whether it was placed and which message it kept. Separate tests cover an observer
 * that ends the call from inside a report, a call with no observer, and the texts for unanswered
 * calls.
 */
#include "dialer/CallProgress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tellaro;

namespace {

// One event a line reports.
struct Event
{
    enum Kind
    {
        Dialling,
        Ringing,
        Answered,
        Ended,
        NotPlaced,
    } kind;
    // Read by Give for Ended alone; the defaults here and below let the other events be written
    // with just their kind.
    CallEnd how = CallEnd::None;
    std::string message = {};
};

Event EndedAs(CallEnd how, std::string message = {})
{
    return { Event::Ended, how, std::move(message) };
}

// The reason stays None because NotPlaced takes only a message; the call itself is expected to
// record the end as "not placed".
Event NotPlacedWith(std::string message)
{
    return { Event::NotPlaced, CallEnd::None, std::move(message) };
}

// Makes exactly one call on the progress per event, so a row's events and the calls made match one
// to one. The switch has no default: a new kind without a case here would be dropped silently.
void Give(CallProgress& progress, const Event& event)
{
    switch (event.kind) {
    case Event::Dialling:
        progress.Dialling();
        break;
    case Event::Ringing:
        progress.Ringing();
        break;
    case Event::Answered:
        progress.Answered();
        break;
    case Event::Ended:
        progress.Ended(event.how, event.message);
        break;
    case Event::NotPlaced:
        progress.NotPlaced(event.message);
        break;
    }
}

// Texts make a failed comparison readable and capture the state at the moment of the report.
std::string Seen(const CallProgress& progress)
{
    switch (progress.State()) {
    case CallState::Placing:
        return "placing";
    case CallState::Dialling:
        return "dialling";
    case CallState::Ringing:
        return "ringing";
    case CallState::Answered:
        return "answered";
    case CallState::Ended:
        break;
    }
    // Indexed by the numeric value of CallEnd, so the order must match the enumerators: "none" is
    // 0 and "not placed" is 8. A new enumerator needs its text at the same position, or later ends
    // get the wrong text or read past the array.
    static const char* const ends[] = { "none", "hung up here", "hung up there", "busy", "no answer",
        "rejected", "network error", "line gone", "not placed" };
    return std::string("ended: ") + ends[static_cast<int>(progress.EndedHow())];
}

struct Order
{
    const char* what;
    std::vector<Event> events;
    std::vector<std::string> seen; // what the observer sees, one entry per call
    // Stays true once the call has ended, so it can't be derived from the final state.
    bool answered;
    // True once dialling, ringing or answered came before the end. Dialling followed by NotPlaced
    // therefore ends as "not placed" and still counts as placed, while Busy as the very first
    // event does not.
    bool placed;
    // The text given with the end that counted; a later one doesn't replace it, as "486 Busy Here"
    // surviving "late" shows.
    std::string message;
};

// Every order of events a line can report, and what the window observing
// the call sees: each transition once, in order, and nothing that would go
// backwards or come after the end.
TEST(CallProgress, TheObserverSeesEachTransitionThatCanHappenOnce)
{
    const Event dialling { Event::Dialling };
    const Event ringing { Event::Ringing };
    const Event answered { Event::Answered };
    // The reported end can differ from the one given: None after an answer becomes "hung up
    // there", and HungUpThere as the first event becomes "not placed". Repeats vanish, so the six
    // events of the duplicates row give three reports.
    const Order orders[] = {
        { "answered, the far end hangs up", { dialling, ringing, answered, EndedAs(CallEnd::HungUpThere) },
            { "dialling", "ringing", "answered", "ended: hung up there" }, true, true, "" },
        { "answered, this side hangs up", { dialling, ringing, answered, EndedAs(CallEnd::HungUpHere) },
            { "dialling", "ringing", "answered", "ended: hung up here" }, true, true, "" },
        { "answered, the network fails",
            { dialling, answered, EndedAs(CallEnd::NetworkError, "Call dropped") },
            { "dialling", "answered", "ended: network error" }, true, true, "Call dropped" },
        { "answered, the line goes", { dialling, ringing, answered, EndedAs(CallEnd::LineGone) },
            { "dialling", "ringing", "answered", "ended: line gone" }, true, true, "" },
        { "an end without a reason after the answer is the far end's", { answered, EndedAs(CallEnd::None) },
            { "answered", "ended: hung up there" }, true, true, "" },
        { "busy", { dialling, ringing, EndedAs(CallEnd::Busy) }, { "dialling", "ringing", "ended: busy" },
            false, true, "" },
        { "nobody answers", { dialling, ringing, EndedAs(CallEnd::NoAnswer) },
            { "dialling", "ringing", "ended: no answer" }, false, true, "" },
        { "rejected while dialling", { dialling, EndedAs(CallEnd::Rejected) },
            { "dialling", "ended: rejected" }, false, true, "" },
        { "this side hangs up while dialling", { dialling, EndedAs(CallEnd::HungUpHere) },
            { "dialling", "ended: hung up here" }, false, true, "" },
        { "this side hangs up while ringing", { dialling, ringing, EndedAs(CallEnd::HungUpHere) },
            { "dialling", "ringing", "ended: hung up here" }, false, true, "" },
        { "the line goes while ringing", { ringing, EndedAs(CallEnd::LineGone) },
            { "ringing", "ended: line gone" }, false, true, "" },
        { "answered at once, without dialling or ringing", { answered, EndedAs(CallEnd::HungUpThere) },
            { "answered", "ended: hung up there" }, true, true, "" },
        { "the line cannot place the call", { NotPlacedWith("The SIM card is locked") },
            { "ended: not placed" }, false, false, "The SIM card is locked" },
        { "the line gives up after it started", { dialling, NotPlacedWith("No reply from the modem") },
            { "dialling", "ended: not placed" }, false, true, "No reply from the modem" },
        { "a far end hanging up a call never started means it was not placed",
            { EndedAs(CallEnd::HungUpThere) }, { "ended: not placed" }, false, false, "" },
        { "busy before the line said it started", { EndedAs(CallEnd::Busy) }, { "ended: busy" }, false, false,
            "" },
        { "this side hangs up before the line started", { EndedAs(CallEnd::HungUpHere) },
            { "ended: hung up here" }, false, false, "" },
        { "duplicate events", { dialling, dialling, ringing, ringing, answered, answered },
            { "dialling", "ringing", "answered" }, true, true, "" },
        { "events that would go backwards", { ringing, dialling, answered, ringing, dialling },
            { "ringing", "answered" }, true, true, "" },
        { "nothing after the end",
            { dialling, EndedAs(CallEnd::Busy, "486 Busy Here"), ringing, answered,
                EndedAs(CallEnd::HungUpThere), NotPlacedWith("late") },
            { "dialling", "ended: busy" }, false, true, "486 Busy Here" },
        { "nothing after not placed",
            { NotPlacedWith("No network"), dialling, answered, NotPlacedWith("again") },
            { "ended: not placed" }, false, false, "No network" },
    };
    for (const Order& order : orders) {
        SCOPED_TRACE(order.what);
        std::vector<std::string> seen;
        CallProgress progress([&seen](const CallProgress& p) { seen.push_back(Seen(p)); });
        // Asked directly, since the starting state is never reported: no row expects "placing"
        // among its reports.
        EXPECT_EQ(Seen(progress), "placing");
        for (const Event& event : order.events)
            Give(progress, event);
        EXPECT_EQ(seen, order.seen);
        EXPECT_EQ(progress.WasAnswered(), order.answered);
        EXPECT_EQ(progress.WasPlaced(), order.placed);
        EXPECT_EQ(progress.Message(), order.message);
    }
}

// The observer may read the call, and may hang it up from inside (the user's
// button runs while a report is being handled): the end it reports comes
// through once, after the report that caused it.
TEST(CallProgress, AnObserverThatEndsTheCallSeesTheEndOnce)
{
    std::vector<std::string> seen;
    // The observer is handed a const call, so it ends the call through this pointer, which must be
    // set before the first Answered.
    CallProgress* self = nullptr;
    CallProgress progress([&](const CallProgress& p) {
        // Recorded before the call is ended, so a report made from inside Ended lands behind
        // "answered". That nested report has the state Ended, fails the check below and doesn't
        // end the call again.
        seen.push_back(Seen(p));
        if (p.State() == CallState::Answered)
            self->Ended(CallEnd::HungUpHere);
    });
    self = &progress;
    progress.Dialling();
    progress.Answered();
    // The line's own end arrives after the observer's and must neither add a fourth entry nor
    // replace the reason.
    progress.Ended(CallEnd::HungUpThere);
    EXPECT_EQ(seen, (std::vector<std::string> { "dialling", "answered", "ended: hung up here" }));
}

TEST(CallProgress, WorksWithoutAnObserver)
{
    // With no callback, the state and the reason must still be kept.
    CallProgress progress;
    progress.Ringing();
    progress.Ended(CallEnd::NoAnswer);
    EXPECT_EQ(progress.State(), CallState::Ended);
    EXPECT_EQ(progress.EndedHow(), CallEnd::NoAnswer);
}

// What the user is told about a call that was not answered.
TEST(CallEndText, SaysHowAnUnansweredCallEnded)
{
    // Both hang-ups share one text, so it doesn't tell the user which side ended the call.
    const std::pair<CallEnd, const char*> texts[] = {
        { CallEnd::Busy, "Busy" },
        { CallEnd::NoAnswer, "No answer" },
        { CallEnd::Rejected, "Rejected" },
        { CallEnd::NetworkError, "Network error" },
        { CallEnd::LineGone, "Line gone" },
        { CallEnd::NotPlaced, "Not placed" },
        { CallEnd::HungUpThere, "Hung up" },
        { CallEnd::HungUpHere, "Hung up" },
    };
    for (const auto& [how, text] : texts)
        EXPECT_STREQ(CallEndText(how), text);
}

} // namespace
