#include "dialer/Dialer.h"

#include "core/Cp1252.h"
#include "dialer/DialerMessages.h"
#include "dialer/TelUri.h"

namespace tellaro {

TDialer::TDialer(IMessageBoxes& boxes, const std::string& programFolder, ITelUriHandler* desktop)
    : m_boxes(boxes)
    , m_ownPorts(MakeSystemSerialPortOpener(programFolder))
    , m_ownTelephony(MakeSystemTelephony(desktop))
    , m_ports(*m_ownPorts)
    , m_telephony(*m_ownTelephony)
{ }

TDialer::TDialer(IMessageBoxes& boxes, ISerialPortOpener& ports, ITelephony& telephony)
    : m_boxes(boxes)
    , m_ports(ports)
    , m_telephony(telephony)
{ }

void TDialer::PlaceCall(AnsiString& result)
{
    if (Mode == mTapi)
        PlaceTelephonyCall(result);
    else
        PlaceDirectCall(result);
}

void TDialer::PlaceTelephonyCall(AnsiString& result)
{
    // The request takes at most 80 characters; a longer number is refused
    // rather than cut, which would dial a different number.
    if (NumberToDial.size() > MaxTelephonyNumberLength) {
        result = "TapiInvalidAddress";
        return;
    }
    switch (m_telephony.RequestMakeCall(NumberToDial, "TDialer", "", "")) {
    case TapiReplyOk:
        result = "TapiConnected";
        break;
    case TapiReplyNoRequestRecipient:
        result = "TapiNotAvailable";
        break;
    case TapiReplyRequestQueueFull:
        result = "TapiFull";
        break;
    case TapiReplyInvalidDestAddress:
        result = "TapiInvalidAddress";
        break;
    default:
        break;
    }
}

void TDialer::PlaceDirectCall(AnsiString& result)
{
    if (Confirm) {
        const auto answer = m_boxes.MessageDlg(
            DialerConfirmText(Language, Cp1252ToUtf8(NumberToDial)), MsgDlgType::Confirm, mbYes | mbNo);
        if (answer == ModalResult::No)
            return;
    }

    const std::string portName = "COM" + std::to_string(static_cast<unsigned>(ComPort) + 1);
    const std::unique_ptr<ISerialPort> port = m_ports.Open(portName);
    if (!port) {
        result = "COMOPENERROR";
        m_boxes.MessageDlg(DialerPortText(Language, portName), MsgDlgType::Error, mbOK);
        return;
    }

    if (port->Write(DialCommand + NumberToDial + "\r\n")) {
        m_boxes.MessageDlg(DialerPickUpText(Language), MsgDlgType::Information, mbOK);
        result = "OK";
        port->Write("ATH\r\n");
    } else {
        m_boxes.MessageDlg(DialerDialFailureText(Language), MsgDlgType::Error, mbOK);
        result = "DIALERROR";
    }
    port->Close();
}

} // namespace tellaro
