#include "dialer/CallProgress.h"

#include <utility>

namespace tellaro {

CallProgress::CallProgress(Observer observer)
    : m_observer(std::move(observer))
{ }

void CallProgress::MoveTo(CallState state)
{
    m_state = state;
    if (m_observer)
        m_observer(*this);
}

void CallProgress::Dialling()
{
    if (m_state != CallState::Placing)
        return;
    m_wasPlaced = true;
    MoveTo(CallState::Dialling);
}

void CallProgress::Ringing()
{
    if (m_state != CallState::Placing && m_state != CallState::Dialling)
        return;
    m_wasPlaced = true;
    MoveTo(CallState::Ringing);
}

void CallProgress::Answered()
{
    if (m_state == CallState::Answered || m_state == CallState::Ended)
        return;
    m_wasPlaced = true;
    m_wasAnswered = true;
    MoveTo(CallState::Answered);
}

void CallProgress::Ended(CallEnd how, std::string message)
{
    if (m_state == CallState::Ended)
        return;
    if (how == CallEnd::None)
        how = CallEnd::HungUpThere;
    // A call the line never started cannot have been hung up by the far end:
    // it was not placed. A reason the network gave (busy, rejected...) stays,
    // since the user is told how the call ended.
    if (!m_wasPlaced && how == CallEnd::HungUpThere)
        how = CallEnd::NotPlaced;
    m_end = how;
    m_message = std::move(message);
    MoveTo(CallState::Ended);
}

void CallProgress::NotPlaced(std::string message)
{
    if (m_state == CallState::Ended)
        return;
    m_end = CallEnd::NotPlaced;
    m_message = std::move(message);
    MoveTo(CallState::Ended);
}

const char* CallEndText(CallEnd how)
{
    switch (how) {
    case CallEnd::Busy:
        return "Busy";
    case CallEnd::NoAnswer:
        return "No answer";
    case CallEnd::Rejected:
        return "Rejected";
    case CallEnd::NetworkError:
        return "Network error";
    case CallEnd::LineGone:
        return "Line gone";
    case CallEnd::NotPlaced:
        return "Not placed";
    case CallEnd::HungUpHere:
    case CallEnd::HungUpThere:
    case CallEnd::None:
        break;
    }
    return "Hung up";
}

} // namespace tellaro
