#pragma once

#include "core/AnsiString.h"
#include "core/MessageBoxes.h"
#include "dialer/ICallLine.h"
#include "dialer/ISerialPortOpener.h"
#include "dialer/ITelephony.h"
#include "dialer/PortBoxItem.h"

namespace tellaro {

// A fixed item of the port box as a line: a TDialer dial through it, the
// modem on COM1 to COM4 (direct mode) or the desktop's phone app (telephony
// mode). Dial runs the whole dial before it returns (the dialer's boxes, the
// pick-up box among them, through boxes) and then reports what its result
// word means for the call:
//   "OK" (the user picked up the handset): Answered; the count starts;
//   "COMOPENERROR", "DIALERROR" (the dialer said why): Dialling; the call
//     window is the user's stopwatch (UserStopwatch);
//   "TapiConnected" (the phone app took the call): Dialling; the user starts
//     the count (ByUser);
//   any other word or none from the phone app: NotPlaced, with
//     PhoneAppRefusalText.
// Nothing more comes from the modem or the phone app: HangUp ends the call
// at once (the modem had its hang-up command when the pick-up box was
// answered; the phone app holds the call itself).
//
// boxes, ports and telephony must outlive the line.
class DialerLine : public ICallLine
{
public:
    DialerLine(
        const PortBoxItem& item, IMessageBoxes& boxes, ISerialPortOpener& ports, ITelephony& telephony);

    void Dial(const AnsiString& number, CallProgress& progress) override;
    void HangUp() override;
    LineTiming Timing() const override;
    AnsiString DialResultWord() const override { return m_word; }

private:
    PortBoxItem m_item;
    IMessageBoxes& m_boxes;
    ISerialPortOpener& m_ports;
    ITelephony& m_telephony;
    AnsiString m_word;
    CallProgress* m_progress = nullptr;
};

} // namespace tellaro
