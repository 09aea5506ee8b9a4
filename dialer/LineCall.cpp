#include "dialer/LineCall.h"

#include <utility>

namespace tellaro {

LineCall::LineCall(ICallLine& line, StepHandler handler)
    : m_line(line)
    , m_handler(std::move(handler))
    , m_progress([this](const CallProgress& progress) { Follow(progress); })
{ }

void LineCall::Dial(const AnsiString& number)
{
    m_line.Dial(number, m_progress);
}

void LineCall::HangUp()
{
    if (!Over())
        m_line.HangUp();
}

void LineCall::Abandon()
{
    m_handler = {};
    HangUp();
}

void LineCall::Take(Step step)
{
    if (m_handler)
        m_handler(step);
}

void LineCall::Follow(const CallProgress& progress)
{
    switch (progress.State()) {
    case CallState::Placing:
        break;
    case CallState::Dialling:
    case CallState::Ringing:
    case CallState::Answered:
        if (!m_callWindowShown) {
            m_callWindowShown = true;
            Take(Step::ShowCallWindow);
        }
        if (progress.State() == CallState::Answered)
            Take(Step::StartCount);
        break;
    case CallState::Ended:
        Take(progress.WasAnswered() ? Step::Finish : Step::Return);
        break;
    }
}

std::string LineCall::EndText() const
{
    if (!Over() || m_progress.WasAnswered() || m_progress.EndedHow() == CallEnd::HungUpHere)
        return {};
    if (!m_progress.Message().empty())
        return m_progress.Message();
    return CallEndText(m_progress.EndedHow());
}

} // namespace tellaro
