#include "dialer/DialerLine.h"

#include "dialer/Dialer.h"
#include "dialer/PhoneAppMessages.h"

namespace tellaro {

DialerLine::DialerLine(
    const PortBoxItem& item, IMessageBoxes& boxes, ISerialPortOpener& ports, ITelephony& telephony)
    : m_item(item)
    , m_boxes(boxes)
    , m_ports(ports)
    , m_telephony(telephony)
{ }

LineTiming DialerLine::Timing() const
{
    return m_item.mode == mTapi ? LineTiming::ByUser : LineTiming::UserStopwatch;
}

void DialerLine::Dial(const AnsiString& number, CallProgress& progress)
{
    m_word.clear();
    {
        TDialer dialer(m_boxes, m_ports, m_telephony);
        dialer.NumberToDial = number;
        dialer.ComPort = m_item.port;
        dialer.Confirm = false;
        dialer.Language = dlEnglish;
        dialer.DialCommand = "ATDT";
        dialer.Mode = m_item.mode;
        dialer.PlaceCall(m_word);
    }
    // The dialer's words mean this much for the call, here and nowhere else.
    m_progress = &progress;
    if (m_word == "OK") {
        progress.Answered();
    } else if (m_item.mode == mDirect || m_word == "TapiConnected") {
        // After a failed dial ("COMOPENERROR", "DIALERROR", said in the
        // dialer's own box) the call window still opens: the user may have
        // dialled by hand and times the call.
        progress.Dialling();
    } else {
        m_progress = nullptr;
        progress.NotPlaced(PhoneAppRefusalText(m_word));
    }
}

void DialerLine::HangUp()
{
    CallProgress* progress = m_progress;
    m_progress = nullptr;
    if (progress)
        progress->Ended(CallEnd::HungUpHere);
}

} // namespace tellaro
