#pragma once

#include "core/AnsiString.h"
#include "dialer/CallProgress.h"
#include "dialer/ICallLine.h"

#include <string>
#include <vector>

namespace tellaro::test {

// A line that reports a call's progress as the test says: Dial and HangUp are
// recorded, and the test plays the network with Dialling(), Answered(),
// Ended()... Like a real line it reports nothing before Dial and nothing
// after the call ended. HangUp confirms at once with Ended(HungUpHere)
// unless confirmsHangUp is false (a peer that answers later: the test then
// calls Ended(CallEnd::HungUpHere) itself). Its timing is a line's that
// reports its progress unless the test says otherwise (the COM modem's
// stopwatch, the phone app's Start Timer).
class FakeCallLine : public ICallLine
{
public:
    void Dial(const AnsiString& number, CallProgress& progress) override
    {
        dialled.push_back(number);
        m_progress = &progress;
        if (!notPlacedMessage.empty())
            NotPlaced(notPlacedMessage);
    }

    void HangUp() override
    {
        ++hangUps;
        if (confirmsHangUp)
            Ended(CallEnd::HungUpHere);
    }

    LineTiming Timing() const override { return timing; }

    void Dialling()
    {
        if (m_progress)
            m_progress->Dialling();
    }
    void Ringing()
    {
        if (m_progress)
            m_progress->Ringing();
    }
    void Answered()
    {
        if (m_progress)
            m_progress->Answered();
    }
    void Ended(CallEnd how, const std::string& message = {})
    {
        if (!m_progress)
            return;
        CallProgress* progress = m_progress;
        m_progress = nullptr; // nothing is reported after the end
        progress->Ended(how, message);
    }
    void NotPlaced(const std::string& message)
    {
        if (!m_progress)
            return;
        CallProgress* progress = m_progress;
        m_progress = nullptr;
        progress->NotPlaced(message);
    }

    // True while a call is placed or up on the line.
    bool InCall() const { return m_progress != nullptr; }

    std::vector<AnsiString> dialled;
    int hangUps = 0;
    bool confirmsHangUp = true;
    LineTiming timing = LineTiming::Reported;
    // When set, Dial answers at once that the call cannot be placed.
    std::string notPlacedMessage;

private:
    CallProgress* m_progress = nullptr;
};

} // namespace tellaro::test
