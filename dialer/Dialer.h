#pragma once

#include "core/AnsiString.h"
#include "core/MessageBoxes.h"
#include "dialer/DialerTypes.h"
#include "dialer/ISerialPortOpener.h"
#include "dialer/ITelUriHandler.h"
#include "dialer/ITelephony.h"

#include <memory>
#include <string>

namespace tellaro {

// Dials one telephone number: in direct mode it writes a modem dial command
// to a serial port, asks the user to pick up the handset and then sends the
// modem its hang-up command; in telephony mode it hands the number to the
// system's telephony service. Create one per call, set the properties, call
// PlaceCall once.
class TDialer
{
public:
    // Uses the system's serial ports (found from the program folder, see
    // MakeSystemSerialPortOpener) and the system's telephony service (through
    // desktop where the system has no telephony library of its own).
    TDialer(IMessageBoxes& boxes, const std::string& programFolder, ITelUriHandler* desktop = nullptr);

    // Uses the given port layer and telephony service; both must outlive the
    // dialer.
    TDialer(IMessageBoxes& boxes, ISerialPortOpener& ports, ITelephony& telephony);

    TDialer(const TDialer&) = delete;
    TDialer& operator=(const TDialer&) = delete;

    // Dials according to the properties and stores a result word into result:
    // "OK", "COMOPENERROR", "DIALERROR", "TapiConnected", "TapiNotAvailable",
    // "TapiFull", "TapiInvalidAddress". When the user answers No to the
    // confirmation, or the telephony service answers with another code,
    // result keeps what it held. The port is closed again before returning.
    void PlaceCall(AnsiString& result);

    // Serial port used in direct mode.
    TComPort ComPort = dpCOM1;
    // Ask the user to confirm before dialling (direct mode only).
    bool Confirm = false;
    // The number (Windows-1252), used unchanged.
    AnsiString NumberToDial;
    // Language of every message the dialer shows.
    TLanguage Language = dlEnglish;
    // Modem command written in front of the number, e.g. "ATDT".
    AnsiString DialCommand;
    TMode Mode = mDirect;

private:
    void PlaceTelephonyCall(AnsiString& result);
    void PlaceDirectCall(AnsiString& result);

    IMessageBoxes& m_boxes;
    std::unique_ptr<ISerialPortOpener> m_ownPorts;
    std::unique_ptr<ITelephony> m_ownTelephony;
    ISerialPortOpener& m_ports;
    ITelephony& m_telephony;
};

} // namespace tellaro
