/*
 * Keeps a list of voice modems in step with ModemManager's object manager on D-Bus and hands out
 * one line object per modem name. Connect subscribes to the signals first, then LoadModems fetches
 * the whole list. After that the interface signals change the list piece by piece, and the service
 * coming or going reloads or empties it. A modem waits in m_withoutVoice until its Voice interface
 * is known, then moves to m_modems. Members are updated before a signal is emitted, because slots
 * may read them back through the accessors.
 */
#include "ipc/ModemManagerLineSource.h"

#include "dialer/ModemManagerTypes.h"
#include "ipc/AsyncDBusCall.h"
#include "ipc/ModemManagerBus.h"
#include "ipc/ModemManagerLine.h"
#include "ipc/ModemManagerReplies.h"

#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QTimer>

#include <cstdlib>
#include <cstring>

namespace tellaro::ipc {

bool ModemManagerLineSource::OnSessionBus()
{
    const char* bus = std::getenv("TELLARO_MODEMMANAGER_BUS");
    // getenv gives null for an unset variable, so that is tested before strcmp. The match is
    // exact: "Session" or an empty value still means the system bus.
    return bus && std::strcmp(bus, "session") == 0;
}

QDBusConnection ModemManagerLineSource::EnvironmentBus()
{
    return OnSessionBus() ? QDBusConnection::sessionBus() : QDBusConnection::systemBus();
}

// QDBusConnection has no default constructor, so m_connection starts as a named connection that is
// not connected and is replaced on the first turn of the event loop.
ModemManagerLineSource::ModemManagerLineSource(QObject* parent)
    : QObject(parent)
    , m_connection(QStringLiteral("tellaro-unconnected"))
{
    MakeChangedTimer();
    // Connecting to the bus is left to the event loop's first turn, after
    // the window is up.
    QTimer::singleShot(0, this, [this] {
        m_connection = EnvironmentBus();
        Connect();
    });
}

ModemManagerLineSource::ModemManagerLineSource(QDBusConnection connection, Limits limits, QObject* parent)
    : QObject(parent)
    , m_connection(std::move(connection))
    , m_limits(limits)
{
    MakeChangedTimer();
    // Deferred so that the creator can connect to LoadedChanged and set the handler first: on a
    // dead connection Connect emits at once.
    QTimer::singleShot(0, this, [this] { Connect(); });
}

void ModemManagerLineSource::MakeChangedTimer()
{
    m_changedLater = new QTimer(this);
    m_changedLater->setSingleShot(true);
    m_changedLater->setInterval(0);
    connect(m_changedLater, &QTimer::timeout, this, [this] {
        // The handler is looked up when the timer fires, so one set after the change was noted
        // still runs, and having none is allowed.
        if (m_changed)
            m_changed();
    });
}

// Defined here because m_lines owns ModemManagerLine objects through unique_ptr, and the header
// only forward-declares that class; deleting them needs the full type.
ModemManagerLineSource::~ModemManagerLineSource() = default;

void ModemManagerLineSource::Connect()
{
    if (!m_connection.isConnected()) {
        // Without a bus there is nothing to wait for: counting as loaded, with no modems present,
        // lets a waiting line learn the outcome.
        m_loaded = true;
        m_present = false;
        emit LoadedChanged();
        return;
    }
    const QString service = Q(ModemManagerService);
    m_watcher = new QDBusServiceWatcher(service, m_connection,
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { LoadModems(); });
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { ModemManagerLeft(); });
    const QString path = Q(ModemManagerPath);
    const QString objectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
    // A slot that takes a QDBusMessage receives the signal whole, with its arguments still unread,
    // so the slot can check their type itself. The SLOT text must match the declaration in the
    // header.
    m_connection.connect(service, path, objectManager, QStringLiteral("InterfacesAdded"), this,
        SLOT(OnInterfacesAdded(QDBusMessage)));
    m_connection.connect(service, path, objectManager, QStringLiteral("InterfacesRemoved"), this,
        SLOT(OnInterfacesRemoved(QDBusMessage)));
    // Asked only after subscribing, so that a modem appearing while the answer is on its way is
    // not missed.
    LoadModems();
}

void ModemManagerLineSource::LoadModems()
{
    // Numbers each load so that a late answer can be recognised. If load 1 is still pending when
    // ModemManager leaves, the counter becomes 2, and the answer carrying 1 is dropped instead of
    // refilling the list.
    const unsigned generation = ++m_generation;
    const QDBusMessage call = QDBusMessage::createMethodCall(Q(ModemManagerService), Q(ModemManagerPath),
        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    AsyncDBusCall(m_connection, call, m_limits.reply, this, [this, generation](const QDBusMessage& reply) {
        if (generation != m_generation)
            return;
        std::map<QString, InterfaceProperties> objects;
        std::string error;
        const bool answered = reply.type() == QDBusMessage::ReplyMessage;
        // An error reply stops at the first test, so m_problem stays empty; only an answer of the
        // wrong type leaves a text there.
        if (!answered || !ReadManagedObjects(reply, objects, error)) {
            // ModemManager is not there, did not answer in time, or answered
            // with something else than its list: no modems, until the bus
            // says it came.
            const bool listed = m_modems.Size() > 0;
            m_modems.Clear();
            m_withoutVoice.clear();
            m_present = false;
            m_problem = answered ? error : std::string();
            m_loaded = true;
            emit LoadedChanged();
            if (listed)
                Changed();
            return;
        }
        m_modems.Clear();
        m_withoutVoice.clear();
        // TakeObject's result is not needed here, since the whole list was rebuilt and Changed
        // follows in any case.
        for (const auto& [path, interfaces] : objects)
            TakeObject(path, interfaces);
        m_present = true;
        m_problem.clear();
        m_loaded = true;
        emit LoadedChanged();
        Changed();
    });
}

void ModemManagerLineSource::ModemManagerLeft()
{
    ++m_generation;
    // The paths are copied out before the lists are cleared. Modems still without Voice are
    // included, and the slots run while the source already reports ModemManager as absent.
    std::vector<std::string> paths;
    for (const auto& [path, modem] : m_withoutVoice)
        paths.push_back(modem.objectPath);
    for (const std::string& path : m_modems.ObjectPaths())
        paths.push_back(path);
    m_modems.Clear();
    m_withoutVoice.clear();
    m_present = false;
    m_problem.clear();
    m_loaded = true;
    for (const std::string& path : paths)
        emit ModemRemoved(QString::fromStdString(path));
    emit LoadedChanged();
    Changed();
}

// Joins the two interfaces, which may come together or apart. With Modem alone the object is
// stored in m_withoutVoice and the result is false; when Voice follows, the stored entry moves to
// m_modems and the result is true. With both at once it passes through both steps in one call.
bool ModemManagerLineSource::TakeObject(const QString& path, const InterfaceProperties& interfaces)
{
    if (!IsModemObjectPath(path))
        return false;
    const QString modemInterface = Q(ModemInterface);
    auto known = m_withoutVoice.find(path);
    if (interfaces.contains(modemInterface)) {
        m_withoutVoice[path] = ModemFromProperties(path, interfaces.value(modemInterface));
        known = m_withoutVoice.find(path);
    }
    if (known == m_withoutVoice.end() || !interfaces.contains(Q(VoiceInterface)))
        return false;
    m_modems.Put(known->second);
    // Erased only after Put, which reads the entry through this iterator.
    m_withoutVoice.erase(known);
    return true;
}

// True only for a modem that was listed; forgetting one that still waited for Voice does not
// change the port box.
bool ModemManagerLineSource::DropObject(const QString& path)
{
    m_withoutVoice.erase(path);
    const MobileModem* modem = m_modems.FindByObjectPath(path.toStdString());
    if (!modem)
        return false;
    m_modems.Remove(path.toStdString());
    return true;
}

void ModemManagerLineSource::OnInterfacesAdded(const QDBusMessage& message)
{
    QString path;
    InterfaceProperties interfaces;
    std::string error;
    if (!ReadInterfacesAdded(message, path, interfaces, error))
        return; // not ModemManager's signal: nothing of it is read
    // A modem known only by its Voice interface coming later: keep what the
    // Modem interface said when it came.
    if (!interfaces.contains(Q(ModemInterface)) && interfaces.contains(Q(VoiceInterface))
        && !m_withoutVoice.count(path))
        return;
    if (TakeObject(path, interfaces))
        Changed();
}

void ModemManagerLineSource::OnInterfacesRemoved(const QDBusMessage& message)
{
    QString path;
    QStringList interfaces;
    std::string error;
    if (!ReadInterfacesRemoved(message, path, interfaces, error))
        return;
    // Losing either interface drops the modem, while the removal of others leaves it alone.
    if (!interfaces.contains(Q(ModemInterface)) && !interfaces.contains(Q(VoiceInterface)))
        return;
    const bool listed = DropObject(path);
    // Emitted for a modem that was not listed too, and after DropObject, so slots no longer find
    // it in the list.
    emit ModemRemoved(path);
    if (listed)
        Changed();
}

void ModemManagerLineSource::Changed()
{
    // Not started again while it waits: a steady stream of news still
    // reaches the handler once a turn.
    if (!m_changedLater->isActive())
        m_changedLater->start();
}

std::vector<AnsiString> ModemManagerLineSource::LineNames() const
{
    return m_modems.LineNames();
}

// Lines are made on first request and stay in m_lines as long as the source lives, so a returned
// pointer outlasts its modem being unplugged, and the same name gives the same object again. Null
// means the name is neither listed nor of the modems' form.
ICallLine* ModemManagerLineSource::FindLine(const AnsiString& name)
{
    auto found = m_lines.find(name);
    if (found != m_lines.end())
        return found->second.get();
    if (!m_modems.FindByLineName(name) && !LooksLikeMobileModemLineName(name))
        return nullptr;
    auto line = std::make_unique<ModemManagerLine>(*this, name);
    ICallLine* result = line.get();
    m_lines.emplace(name, std::move(line));
    return result;
}

void ModemManagerLineSource::SetChangedHandler(std::function<void()> changed)
{
    m_changed = std::move(changed);
}

AnsiString ModemManagerLineSource::LineHoldingDevice(const std::string& devicePath) const
{
    return m_modems.LineHoldingDevice(devicePath);
}

} // namespace tellaro::ipc
