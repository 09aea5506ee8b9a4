#include "ipc/ModemManagerLineSource.h"

#include "dialer/ModemManagerTypes.h"
#include "ipc/AsyncDBusCall.h"
#include "ipc/ModemManagerLine.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QTimer>

#include <cstdlib>
#include <cstring>

namespace tellaro::ipc {

namespace {

QString Q(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

using InterfaceMap = QMap<QString, QVariantMap>;

// a(su): the port names and types of the Ports property.
std::vector<std::string> PortNames(const QVariant& value)
{
    std::vector<std::string> names;
    if (!value.canConvert<QDBusArgument>())
        return names;
    const auto arg = value.value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String("a(su)"))
        return names;
    arg.beginArray();
    while (!arg.atEnd()) {
        QString name;
        uint type = 0;
        arg.beginStructure();
        arg >> name >> type;
        arg.endStructure();
        names.push_back(name.toStdString());
    }
    arg.endArray();
    return names;
}

MobileModem ModemFromProperties(const QString& path, const QVariantMap& modem)
{
    MobileModem m;
    m.objectPath = path.toStdString();
    m.model = modem.value(QStringLiteral("Model")).toString().toStdString();
    m.equipmentIdentifier = modem.value(QStringLiteral("EquipmentIdentifier")).toString().toStdString();
    m.device = modem.value(QStringLiteral("Device")).toString().toStdString();
    m.primaryPort = modem.value(QStringLiteral("PrimaryPort")).toString().toStdString();
    m.ports = PortNames(modem.value(QStringLiteral("Ports")));
    return m;
}

bool IsModemPath(const QString& path)
{
    return path.startsWith(Q(ModemManagerPath) + QStringLiteral("/Modem/"));
}

} // namespace

QDBusConnection ModemManagerLineSource::EnvironmentBus()
{
    const char* bus = std::getenv("TELLARO_MODEMMANAGER_BUS");
    if (bus && std::strcmp(bus, "session") == 0)
        return QDBusConnection::sessionBus();
    return QDBusConnection::systemBus();
}

ModemManagerLineSource::ModemManagerLineSource(QObject* parent)
    : QObject(parent)
    , m_connection(QStringLiteral("tellaro-unconnected"))
{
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
    QTimer::singleShot(0, this, [this] { Connect(); });
}

ModemManagerLineSource::~ModemManagerLineSource() = default;

void ModemManagerLineSource::Connect()
{
    if (!m_connection.isConnected()) {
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
    m_connection.connect(service, path, objectManager, QStringLiteral("InterfacesAdded"), this,
        SLOT(OnInterfacesAdded(QDBusMessage)));
    m_connection.connect(service, path, objectManager, QStringLiteral("InterfacesRemoved"), this,
        SLOT(OnInterfacesRemoved(QDBusMessage)));
    LoadModems();
}

void ModemManagerLineSource::LoadModems()
{
    const unsigned generation = ++m_generation;
    const QDBusMessage call = QDBusMessage::createMethodCall(Q(ModemManagerService), Q(ModemManagerPath),
        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    AsyncDBusCall(m_connection, call, m_limits.reply, this, [this, generation](const QDBusMessage& reply) {
        if (generation != m_generation)
            return;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            // ModemManager is not there (or did not answer in time): no
            // modems, until the bus says it came.
            const bool listed = !m_modems.LineNames().empty();
            m_modems.Clear();
            m_withoutVoice.clear();
            m_present = false;
            m_loaded = true;
            emit LoadedChanged();
            if (listed)
                Changed();
            return;
        }
        std::map<QString, InterfaceMap> objects;
        const auto arg = reply.arguments().front().value<QDBusArgument>();
        arg.beginMap();
        while (!arg.atEnd()) {
            QDBusObjectPath path;
            InterfaceMap interfaces;
            arg.beginMapEntry();
            arg >> path >> interfaces;
            arg.endMapEntry();
            objects[path.path()] = interfaces;
        }
        arg.endMap();
        m_modems.Clear();
        m_withoutVoice.clear();
        for (const auto& [path, interfaces] : objects)
            TakeObject(path, interfaces);
        m_present = true;
        m_loaded = true;
        emit LoadedChanged();
        Changed();
    });
}

void ModemManagerLineSource::ModemManagerLeft()
{
    ++m_generation;
    std::vector<std::string> paths;
    for (const auto& [path, modem] : m_withoutVoice)
        paths.push_back(modem.objectPath);
    for (const AnsiString& name : m_modems.LineNames())
        if (const MobileModem* modem = m_modems.FindByLineName(name))
            paths.push_back(modem->objectPath);
    m_modems.Clear();
    m_withoutVoice.clear();
    m_present = false;
    m_loaded = true;
    for (const std::string& path : paths)
        emit ModemRemoved(QString::fromStdString(path));
    emit LoadedChanged();
    Changed();
}

bool ModemManagerLineSource::TakeObject(const QString& path, const InterfaceMap& interfaces)
{
    if (!IsModemPath(path))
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
    m_withoutVoice.erase(known);
    return true;
}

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
    if (message.arguments().size() < 2)
        return;
    const auto path = message.arguments().at(0).value<QDBusObjectPath>();
    InterfaceMap interfaces;
    message.arguments().at(1).value<QDBusArgument>() >> interfaces;
    // A modem known only by its Voice interface coming later: keep what the
    // Modem interface said when it came.
    if (!interfaces.contains(Q(ModemInterface)) && interfaces.contains(Q(VoiceInterface))
        && !m_withoutVoice.count(path.path()))
        return;
    if (TakeObject(path.path(), interfaces))
        Changed();
}

void ModemManagerLineSource::OnInterfacesRemoved(const QDBusMessage& message)
{
    if (message.arguments().size() < 2)
        return;
    const QString path = message.arguments().at(0).value<QDBusObjectPath>().path();
    const QStringList interfaces = message.arguments().at(1).toStringList();
    if (!interfaces.contains(Q(ModemInterface)) && !interfaces.contains(Q(VoiceInterface)))
        return;
    const bool listed = DropObject(path);
    emit ModemRemoved(path);
    if (listed)
        Changed();
}

void ModemManagerLineSource::Changed()
{
    if (m_changed)
        m_changed();
}

std::vector<AnsiString> ModemManagerLineSource::LineNames() const
{
    return m_modems.LineNames();
}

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
