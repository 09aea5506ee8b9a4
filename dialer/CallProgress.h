#pragma once

#include <functional>
#include <string>

namespace tellaro {

// Where a call placed on a line that reports its progress stands.
enum class CallState
{
    Placing, // the line was asked to place the call and has not said it started
    Dialling, // the line started the call; the far end has not been reached
    Ringing, // the far end is alerted
    Answered, // the far end answered: the call is up and counted
    Ended, // the call is over (see CallEnd)
};

// How a call ended.
enum class CallEnd
{
    None, // not ended
    HungUpHere, // this side hung up (Stop Timer & Return)
    HungUpThere, // the far end hung up
    Busy, // the far end is busy
    NoAnswer, // nobody answered in time
    Rejected, // the far end or the network refused the call
    NetworkError, // the network or the line failed during the call
    LineGone, // the line itself went away (the modem was unplugged, the program ended)
    NotPlaced, // the line could not place the call at all; Message() says why
};

// The progress of one call, as a line reports it: a state machine that takes
// the line's events in any order and keeps only the transitions that can
// happen (Placing -> Dialling -> Ringing -> Answered -> Ended, where Ringing
// and Dialling may be skipped and Ended may come at any point). An event that
// would go backwards, or anything after Ended, is ignored, so a line may
// report what its peer says without filtering it.
//
// The observer is called once for each transition taken, after the state has
// changed, on the thread the event was given on (the lines give their events
// on the window's thread). It may destroy nothing it does not own; it may
// read this object.
class CallProgress
{
public:
    using Observer = std::function<void(const CallProgress&)>;

    explicit CallProgress(Observer observer = {});

    // The line's events.
    void Dialling();
    void Ringing();
    void Answered();
    // how None counts as HungUpThere; HungUpThere before the call started
    // counts as NotPlaced.
    void Ended(CallEnd how, std::string message = {});
    // The line could not place the call; message says why and what to do
    // (shown to the user as it is). Ends the call as NotPlaced.
    void NotPlaced(std::string message);

    CallState State() const { return m_state; }
    CallEnd EndedHow() const { return m_end; }
    // True once the far end answered, also after the call ended.
    bool WasAnswered() const { return m_wasAnswered; }
    // True from Dialling on: the line started the call.
    bool WasPlaced() const { return m_wasPlaced; }
    // What the line said with NotPlaced or Ended, if anything (UTF-8).
    const std::string& Message() const { return m_message; }

private:
    void MoveTo(CallState state);

    Observer m_observer;
    CallState m_state = CallState::Placing;
    CallEnd m_end = CallEnd::None;
    bool m_wasAnswered = false;
    bool m_wasPlaced = false;
    std::string m_message;
};

// The text that tells the user how an unanswered call ended: "Busy",
// "No answer", "Rejected", "Network error", "Line gone", "Hung up".
const char* CallEndText(CallEnd how);

} // namespace tellaro
