#include "dialer/DialRequest.h"

#include "core/ControlCharacters.h"
#include "core/Cp1252.h"
#include "dialer/ICallLineSource.h"
#include "dialer/PortBoxItem.h"

namespace tellaro {

namespace {

DialRequestResult Outcome(DialOutcome outcome, const DialRequest& request)
{
    DialRequestResult result;
    result.outcome = outcome;
    result.portText = request.portText;
    return result;
}

// The line of the sources that holds the serial device COMn leads to; empty
// when none does (or nothing says which device it is).
AnsiString LineHoldingPort(const DialRequest& request, const ISerialPortOpener& ports)
{
    if (request.lineSources.empty())
        return {};
    const std::string device = ports.RealDevicePath(request.portText);
    if (device.empty())
        return {};
    for (const ICallLineSource* source : request.lineSources) {
        if (!source)
            continue;
        AnsiString line = source->LineHoldingDevice(device);
        if (!line.empty())
            return line;
    }
    return {};
}

} // namespace

DialRequestResult RunDialRequest(
    const DialRequest& request, IMessageBoxes& boxes, ISerialPortOpener& ports, ITelephony& telephony)
{
    if (request.number.empty() || request.number == request.carrierPrefix)
        return Outcome(DialOutcome::NoNumber, request);

    const PortBoxItem* item = FindFixedPortBoxItem(request.portText);
    if (!item) {
        for (ICallLineSource* source : request.lineSources) {
            ICallLine* line
                = (source && !request.portText.empty()) ? source->FindLine(request.portText) : nullptr;
            if (!line)
                continue;
            if (HoldsControlCharacter(request.number))
                return Outcome(DialOutcome::NumberHoldsControlCharacter, request);
            DialRequestResult result = Outcome(DialOutcome::OnLine, request);
            result.line = line;
            result.lineName = request.portText;
            return result;
        }
        return Outcome(DialOutcome::PortNotSet, request);
    }

    if (item->mode == mDirect) {
        // A carriage return would end the dial command and start another one:
        // nothing reaches the modem. (The phone app's hand-off refuses such a
        // number itself, with its own message.)
        if (HoldsControlCharacter(request.number))
            return Outcome(DialOutcome::NumberHoldsControlCharacter, request);
        // A modem another program drives (ModemManager holds its AT port)
        // must not be written to: both would talk at once.
        AnsiString holder = LineHoldingPort(request, ports);
        if (!holder.empty()) {
            DialRequestResult result = Outcome(DialOutcome::PortHeldByLine, request);
            result.lineName = std::move(holder);
            return result;
        }
    }

    DialRequestResult result = Outcome(DialOutcome::OnLine, request);
    result.dialerLine = std::make_unique<DialerLine>(*item, boxes, ports, telephony);
    result.line = result.dialerLine.get();
    result.lineName = request.portText;
    return result;
}

bool DialRefused(DialOutcome outcome)
{
    switch (outcome) {
    case DialOutcome::NoNumber:
    case DialOutcome::PortNotSet:
    case DialOutcome::NumberHoldsControlCharacter:
    case DialOutcome::PortHeldByLine:
        return true;
    default:
        return false;
    }
}

std::string DialRefusalText(const DialRequestResult& result)
{
    switch (result.outcome) {
    case DialOutcome::NoNumber:
        return "No Phone Number Found";
    case DialOutcome::PortNotSet:
        return "Com Port Not Set Correctly";
    case DialOutcome::NumberHoldsControlCharacter:
        return NumberWithControlCharacterMessage;
    case DialOutcome::PortHeldByLine: {
        const std::string line = Cp1252ToUtf8(result.lineName);
        return Cp1252ToUtf8(result.portText) + " is the modem \"" + line
            + "\", which the system's modem manager drives: Tellaro does not write to its port. Choose \""
            + line + "\" in the port box to dial with it.";
    }
    default:
        return {};
    }
}

} // namespace tellaro
