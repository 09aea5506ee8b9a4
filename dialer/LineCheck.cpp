#include "dialer/LineCheck.h"

#include "core/Cp1252.h"
#include "dialer/BaresipAddress.h"
#include "dialer/BaresipListener.h"
#include "dialer/DialRequest.h"
#include "dialer/LocalUser.h"
#include "dialer/MobileModemList.h"
#include "dialer/ModemManagerMessages.h"
#include "dialer/PeerText.h"
#include "dialer/PortBoxItem.h"

#include <map>
#include <utility>

namespace tellaro {

namespace {

using Finding = SerialPortCheck::Finding;

LineCheck Entry(std::string item, LineReadiness readiness, std::string detail = {})
{
    LineCheck check;
    check.item = std::move(item);
    check.readiness = readiness;
    if (!detail.empty())
        check.details.push_back(std::move(detail));
    return check;
}

std::string Quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

// The device as the sentences name it: the path, and where a link there
// leads.
std::string Subject(const SerialPortCheck& port)
{
    if (port.linkTarget.empty())
        return port.path;
    const std::string target
        = port.device.empty() || port.device == port.path ? port.linkTarget : port.device;
    return port.path + " (a link to " + target + ")";
}

std::string SerialPortText(
    const std::string& portName, const SerialPortCheck& port, const std::string& folder)
{
    const std::string subject = Subject(port);
    switch (port.finding) {
    case Finding::Ready:
        return subject
            + " is a serial port this user can open, in use by no other program. (Nothing was sent to it: "
              "whether a modem answers there shows when you dial.)";
    case Finding::NotChecked:
        return "This system's serial ports cannot be looked at without dialling.";
    case Finding::NotAPortName:
        return portName + " is not the name of a serial port.";
    case Finding::Missing:
        if (!port.linkTarget.empty())
            return port.path + " is a link to " + port.linkTarget + ", which does not exist.";
#if defined(_WIN32)
        (void)folder;
        return port.path + " does not exist: this computer has no serial port " + portName
            + " (Device Manager lists the ports it has, under Ports).";
#else
        return port.path + " does not exist. Link the modem's serial device as " + portName
            + " in the program folder, e.g. ln -s /dev/ttyACM0 " + folder + portName;
#endif
    case Finding::NotADevice:
        return subject + " is not a device: no file or folder is dialled on.";
    case Finding::NoAccess: {
        const std::string user = UserName(CurrentUserId());
        std::string text = subject + ": this user (" + Quoted(user) + ") may not open it";
        if (!port.systemError.empty())
            text += " (" + port.systemError + ")";
        text += ".";
        if (!port.group.empty())
            text += " It belongs to the group " + Quoted(port.group) + ", whose members may: sudo adduser "
                + user + " " + port.group + ", then log in again.";
        return text;
    }
    case Finding::NoHardware:
        return subject + " has no serial port behind it (" + port.systemError + ").";
    case Finding::HeldByLockFile:
        return subject + " is in use: the lock file " + port.lockFile + " names the running process "
            + std::to_string(port.holder) + ".";
    case Finding::HeldByProgram:
        return subject + " is in use: another program holds it for itself.";
    case Finding::NotATerminal:
        return subject + " is a device, but not a serial port.";
    case Finding::CannotOpen:
        return subject + " cannot be opened (" + port.systemError + ").";
    }
    return {};
}

LineCheck CheckComPort(const PortBoxItem& item, const LineCheckInputs& inputs, const MobileModemList& modems)
{
    const std::string name = item.text;
    if (!inputs.ports)
        return Entry(name, LineReadiness::CannotTell, "No serial ports were looked at.");
    // A modem ModemManager drives is refused before its port is opened, as
    // a dial refuses it: both would talk to the modem at once.
    const std::string device = inputs.ports->RealDevicePath(name);
    const AnsiString holder = device.empty() ? AnsiString() : modems.LineHoldingDevice(device);
    if (!holder.empty()) {
        DialRequestResult refused;
        refused.outcome = DialOutcome::PortHeldByLine;
        refused.portText = name;
        refused.lineName = holder;
        return Entry(
            name, LineReadiness::NotReady, name + " leads to " + device + ". " + DialRefusalText(refused));
    }
    const SerialPortCheck port = inputs.ports->Check(name);
    const LineReadiness readiness = port.finding == Finding::Ready ? LineReadiness::Ready
        : port.finding == Finding::NotChecked                      ? LineReadiness::CannotTell
                                                                   : LineReadiness::NotReady;
    return Entry(name, readiness, SerialPortText(name, port, inputs.programFolder));
}

LineCheck CheckPhoneApp(const TelHandler& handler)
{
#if defined(_WIN32)
    const std::string nobody = "No program on this computer takes phone (tel:) links. ";
    const std::string how
        = "Choose your phone app in Settings, Apps, Default apps: the app for the link type TEL.";
#else
    const std::string nobody = "No program on this desktop takes phone (tel:) links. ";
    const std::string how = "Choose your phone app with: xdg-mime default APP.desktop x-scheme-handler/tel";
#endif
    if (!handler.known)
        return Entry(PhoneAppPortText, LineReadiness::CannotTell,
            "This system names the program that takes a call only when the call is handed over.");
    if (handler.program.empty())
        return Entry(PhoneAppPortText, LineReadiness::NotReady, nobody + how);
    const std::string program = PeerText(handler.program);
    if (handler.isTellaro)
        return Entry(PhoneAppPortText, LineReadiness::NotReady,
            "tel: links go to Tellaro itself (" + program
                + "), which is no phone app: a call handed over would only come back. " + how);
    return Entry(PhoneAppPortText, LineReadiness::Ready, "tel: links go to " + program + ".");
}

LineCheck CheckBaresip(const LineCheckInputs& inputs)
{
    const std::string& item = inputs.baresipItem;
    std::string error;
    const std::optional<BaresipAddress> address = BaresipAddress::FromVariable(inputs.baresipVariable, error);
    if (!address)
        return Entry(item, LineReadiness::NotReady, error);
    const std::string where = "baresip's control port " + address->Text();
    const BaresipListener listener = BaresipListener::Find(
        inputs.tables ? inputs.tables(address->host, address->port) : std::nullopt, *address);
    switch (listener.holder) {
    case BaresipListener::Holder::Unknown:
        return Entry(item, LineReadiness::CannotTell,
            "This system does not show who listens at " + where
                + " (and connecting to look would take the port from a call under way).");
    case BaresipListener::Holder::Nobody:
        return Entry(item, LineReadiness::NotReady,
            "Nothing listens at " + where
                + ": baresip is not running, or it runs without its control port (module ctrl_tcp). "
                + BaresipControlPortAdvice(*address));
    case BaresipListener::Holder::AnotherUser:
        return Entry(item, LineReadiness::NotReady,
            "A program of the user " + QuotedPeerText(UserName(listener.uid)) + " listens at " + where
                + ", not a baresip of yours (" + QuotedPeerText(UserName(CurrentUserId()))
                + "): a dial tells it nothing. Start your own baresip with its control port there (or point "
                + BaresipAddress::Variable + " at its port).");
    case BaresipListener::Holder::ThisUser:
        break;
    }
    LineCheck check = Entry(item, LineReadiness::Ready,
        "A program of yours (" + QuotedPeerText(UserName(listener.uid)) + ") listens at " + where + ".");
    if (listener.openToAll)
        check.warning = OpenControlPortWarning(*listener.openToAll, *address);
    return check;
}

LineCheck CheckModem(const AnsiString& name, const MobileModemStatus& status)
{
    const std::string item = Cp1252ToUtf8(name);
    const ModemReadiness readiness = CheckMobileModem(status, name);
    switch (readiness.step) {
    case ModemReadinessStep::Dial:
        return Entry(item, LineReadiness::Ready, "Registered with a mobile network.");
    case ModemReadinessStep::Enable:
        return Entry(item, LineReadiness::Ready, "Switched off: a dial switches it on first.");
    case ModemReadinessStep::Wait:
        return Entry(item, LineReadiness::NotReady, MobileModemNotReadyMessage(status, name));
    case ModemReadinessStep::Refuse:
        break;
    }
    return Entry(item, LineReadiness::NotReady, readiness.message);
}

// ModemManager's entry, then one per voice modem in the port box's order.
std::vector<LineCheck> CheckModemManager(const ModemManagerFindings& found, const MobileModemList& modems)
{
    const std::string item = "ModemManager";
    LineCheck manager = Entry(item, LineReadiness::NotReady);
    if (!found.busReached) {
        manager.status = "not running (there is no " + found.bus + ")";
        return { manager };
    }
    if (!found.errorName.empty()) {
        if (IsModemManagerAbsentError(found.errorName)) {
            manager.status = "not running on the " + found.bus;
            return { manager };
        }
        manager.readiness = LineReadiness::CannotTell;
        manager.failed = true;
        manager.status = "not checked";
        manager.details.push_back(IsNoReplyError(found.errorName)
                ? ModemManagerTimeoutMessage(found.limitSeconds)
                : "ModemManager on the " + found.bus + " answered with the error "
                    + QuotedPeerText(found.errorName)
                    + (found.errorMessage.empty() ? "" : ": " + QuotedPeerText(found.errorMessage)) + ".");
        return { manager };
    }
    if (!found.problem.empty()) {
        manager.readiness = LineReadiness::CannotTell;
        manager.failed = true;
        manager.status = "not checked";
        manager.details.push_back(found.problem);
        return { manager };
    }
    manager.readiness = LineReadiness::Ready;
    const std::size_t count = modems.Size();
    manager.status = "running on the " + found.bus + ", " + std::to_string(count)
        + (count == 1 ? " voice modem" : " voice modems");
    std::vector<LineCheck> checks { manager };
    std::map<std::string, const MobileModemStatus*> statusByPath;
    for (const ModemManagerFindings::Modem& m : found.modems)
        statusByPath.emplace(m.modem.objectPath, &m.status);
    for (const AnsiString& name : modems.LineNames()) {
        const MobileModem* modem = modems.FindByLineName(name);
        const auto status = modem ? statusByPath.find(modem->objectPath) : statusByPath.end();
        if (status == statusByPath.end())
            continue;
        checks.push_back(CheckModem(name, *status->second));
    }
    return checks;
}

const char* ReadinessWord(LineReadiness readiness)
{
    switch (readiness) {
    case LineReadiness::Ready:
        return "ready";
    case LineReadiness::NotReady:
        return "not ready";
    case LineReadiness::CannotTell:
        break;
    }
    return "cannot tell";
}

void AddIndented(std::string& text, const std::string& paragraph)
{
    std::size_t start = 0;
    while (start <= paragraph.size()) {
        const std::size_t end = paragraph.find('\n', start);
        const std::string_view line = std::string_view(paragraph).substr(
            start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty())
            text += "  ";
        text += line;
        text += '\n';
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

} // namespace

std::vector<LineCheck> CheckLines(const LineCheckInputs& inputs)
{
    MobileModemList modems;
    if (inputs.modemManager)
        for (const ModemManagerFindings::Modem& m : inputs.modemManager->modems)
            modems.Put(m.modem);

    std::vector<LineCheck> checks;
    for (const PortBoxItem& item : FixedPortBoxItems())
        checks.push_back(
            item.mode == mDirect ? CheckComPort(item, inputs, modems) : CheckPhoneApp(inputs.telHandler));
    checks.push_back(CheckBaresip(inputs));
    if (inputs.modemManager)
        for (LineCheck& check : CheckModemManager(*inputs.modemManager, modems))
            checks.push_back(std::move(check));
    return checks;
}

std::string LineCheckText(std::span<const LineCheck> checks)
{
    std::string text;
    for (const LineCheck& check : checks) {
        text += check.item + ": " + (check.status.empty() ? ReadinessWord(check.readiness) : check.status)
            + "\n";
        for (const std::string& detail : check.details)
            AddIndented(text, detail);
        if (!check.warning.empty())
            AddIndented(text, "Warning: " + check.warning);
    }
    return text;
}

int LineCheckExitStatus(std::span<const LineCheck> checks)
{
    for (const LineCheck& check : checks)
        if (check.failed)
            return 1;
    return 0;
}

} // namespace tellaro
