/*
 * Gathers the facts about each kind of line into one LineCheckInputs, lets CheckLines judge them,
 * and takes both the printed report and the exit status from that one result. The facts are the
 * serial ports, the program for tel: links, the baresip settings and, where built in,
 * ModemManager's voice modems. The ModemManager question is asynchronous, so AskModemManager runs
 * a local event loop until the reply or the time limit comes, which is why RunLineCheck makes the
 * QCoreApplication first.
 */
#include "ipc/LineCheckRun.h"

#include "core/ProgramFolder.h"
#include "dialer/BaresipAddress.h"
#include "dialer/CommandLine.h"
#include "dialer/ISerialPortOpener.h"
#include "dialer/LineCheck.h"
#include "dialer/MimeAppsLookup.h"
#include "dialer/UrlAssociationLookup.h"
#include "ipc/BaresipLineSource.h"
#ifdef TELLARO_HAVE_MODEMMANAGER
#include "dialer/ModemManagerTypes.h"
#include "ipc/AsyncDBusCall.h"
#include "ipc/ModemManagerBus.h"
#include "ipc/ModemManagerLineSource.h"
#include "ipc/ModemManagerReplies.h"

#include <QDBusMessage>
#include <QEventLoop>

#include <map>
#endif

#include <QCoreApplication>

#ifdef _WIN32
#include "dialer/Win32RegistryReader.h"
#endif

#include <cstdlib>
#include <vector>

namespace tellaro::ipc {

namespace {

// The program the desktop hands tel: links to, found as DesktopTelephony
// finds it before it hands a call over.
TelHandler FindTelHandler()
{
    TelHandler handler;
#if defined(_WIN32)
    const Win32RegistryReader registry;
    const std::optional<std::string> command = UrlAssociationLookup(registry).OpenCommand("tel");
    // True even when no program is registered: an empty program then means that none was found.
    handler.known = true;
    handler.program = command.value_or("");
    handler.isTellaro = command && UrlAssociationLookup::StartsTellaro(*command);
#elif defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    handler.known = true;
    handler.program
        = MimeAppsLookup(MimeAppsLookup::FromEnvironment()).DefaultApplication(TelLinkMimeType).value_or("");
    handler.isTellaro = handler.program == std::string(TellaroDesktopEntryName) + ".desktop";
#endif
    return handler;
}

#ifdef TELLARO_HAVE_MODEMMANAGER
// The voice modems and their states, from one GetManagedObjects on the bus
// the program dials on, read by the source's readers.
ModemManagerFindings AskModemManager(int limitMs)
{
    ModemManagerFindings found;
    found.bus = ModemManagerLineSource::OnSessionBus() ? "session bus" : "system bus";
    // Rounded up to whole seconds: 10000 ms gives 10, and 1 ms gives 1 rather than 0.
    found.limitSeconds = (limitMs + 999) / 1000;
    const QDBusConnection connection = ModemManagerLineSource::EnvironmentBus();
    found.busReached = connection.isConnected();
    if (!found.busReached)
        return found;

    QEventLoop loop;
    bool answered = false;
    const QDBusMessage call = QDBusMessage::createMethodCall(Q(ModemManagerService), Q(ModemManagerPath),
        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    // The call ends by its time limit at the latest (as NoReply).
    AsyncDBusCall(connection, call, limitMs, &loop, [&](const QDBusMessage& reply) {
        answered = true;
        // Asked for first, so that each return below leaves the loop too; the rest of this
        // callback still runs before exec returns.
        loop.quit();
        if (reply.type() != QDBusMessage::ReplyMessage) {
            found.errorName = reply.errorName().toStdString();
            found.errorMessage = reply.errorMessage().toStdString();
            if (found.errorName.empty())
                found.errorName = "org.freedesktop.DBus.Error.NoReply";
            return;
        }
        // An ordered map, so the modems are listed by object path whatever their order in the
        // reply.
        std::map<QString, InterfaceProperties> objects;
        if (!ReadManagedObjects(reply, objects, found.problem))
            return;
        const QString modemInterface = Q(ModemInterface);
        for (const auto& [path, interfaces] : objects) {
            // Only a modem that carries voice calls is a line.
            if (!IsModemObjectPath(path) || !interfaces.contains(modemInterface)
                || !interfaces.contains(Q(VoiceInterface)))
                continue;
            const QVariantMap properties = interfaces.value(modemInterface);
            found.modems.push_back(
                { ModemFromProperties(path, properties), ModemStatusFromProperties(properties) });
        }
    });
    // quit does nothing to a loop that is not running yet: if the callback had already run, exec
    // would never return.
    if (!answered)
        loop.exec();
    return found;
}
#endif

} // namespace

int RunLineCheck(int argc, char** argv, int limitMs)
{
    QCoreApplication app(argc, argv);
    LineCheckInputs inputs;
    inputs.programFolder = ProgramFolder();
    // The opener is owned here and inputs gets a raw pointer, so ports must live until CheckLines
    // has returned.
    const auto ports = MakeSystemSerialPortOpener(inputs.programFolder);
    inputs.ports = ports.get();
    inputs.telHandler = FindTelHandler();
    inputs.baresipItem = BaresipLineText;
    // Null when the variable is not set.
    inputs.baresipVariable = std::getenv(BaresipAddress::Variable);
    inputs.tables = [](std::string_view host, std::uint16_t port) {
        return ListeningSockets::ServingOnThisComputer(host, port);
    };
#ifdef TELLARO_HAVE_MODEMMANAGER
    inputs.modemManager = AskModemManager(limitMs);
#else
    (void)limitMs;
#endif
    const std::vector<LineCheck> checks = CheckLines(inputs);
    // A report that could not be written counts as a failure, whatever the checks found.
    if (!PrintOut(LineCheckText(checks)))
        return 1;
    return LineCheckExitStatus(checks);
}

} // namespace tellaro::ipc
