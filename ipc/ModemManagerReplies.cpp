/*
 * Turns D-Bus messages and property maps into the plain structures the dialler works with. The
 * Read functions compare a message's whole signature with the expected type before touching an
 * argument; on a mismatch they return false, fill error and leave the other outputs as they were.
 * The FromProperties functions cannot fail: each property is checked by itself, and one that is
 * missing or of another type falls back to a default.
 */
#include "ipc/ModemManagerReplies.h"

#include "dialer/ModemManagerMessages.h"
#include "dialer/ModemManagerTypes.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QMetaType>

namespace tellaro::ipc {

namespace {

// True when the message's arguments are of type `expected`; else error says
// what came instead.
bool HasType(
    const QDBusMessage& message, std::string_view what, std::string_view expected, std::string& error)
{
    const QString signature = message.signature();
    // The message kind is tested as well as the signature, because an error reply carries
    // arguments of its own that could happen to match. The callers rely on this check when they
    // take arguments by position.
    if (message.type() != QDBusMessage::ErrorMessage
        && signature == QLatin1String(expected.data(), expected.size()))
        return true;
    error = UnexpectedReplyMessage(what, expected, signature.toStdString());
    return false;
}

// a{sa{sv}}, the argument's signature checked by the caller.
InterfaceProperties Interfaces(const QDBusArgument& arg)
{
    InterfaceProperties interfaces;
    // Extraction moves the argument's read position past the map, so within a larger structure it
    // must happen in the order of the data.
    arg >> interfaces;
    return interfaces;
}

// Compares the exact type and converts nothing: a uint does not pass as an int. A missing property
// yields an invalid QVariant, which fails here as well.
template <typename T> bool Holds(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<T>();
}

std::string Text(const QVariantMap& properties, const char* name)
{
    const QVariant value = properties.value(QLatin1String(name));
    return Holds<QString>(value) ? value.toString().toStdString() : std::string();
}

// Gives absent both for a missing property and for one of another type, so the caller chooses the
// fallback.
template <typename T> T Number(const QVariantMap& properties, const char* name, T absent)
{
    const QVariant value = properties.value(QLatin1String(name));
    return Holds<T>(value) ? value.value<T>() : absent;
}

// a(su): the port names and types of the Ports property.
std::vector<std::string> PortNames(const QVariant& value)
{
    std::vector<std::string> names;
    // Qt leaves a compound value inside a variant as an undecoded QDBusArgument; anything else
    // cannot be the port list.
    if (!Holds<QDBusArgument>(value))
        return names;
    const auto arg = value.value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String("a(su)"))
        return names;
    arg.beginArray();
    while (!arg.atEnd()) {
        QString name;
        uint type = 0;
        arg.beginStructure();
        // The type is read only to get past it, as the fields must be taken in order: an entry
        // ("ttyUSB2", 3) adds just "ttyUSB2".
        arg >> name >> type;
        arg.endStructure();
        names.push_back(name.toStdString());
    }
    arg.endArray();
    return names;
}

} // namespace

bool ReadManagedObjects(
    const QDBusMessage& message, std::map<QString, InterfaceProperties>& objects, std::string& error)
{
    if (!HasType(message, "GetManagedObjects", ManagedObjectsType, error))
        return false;
    const auto arg = message.arguments().front().value<QDBusArgument>();
    arg.beginMap();
    while (!arg.atEnd()) {
        QDBusObjectPath path;
        arg.beginMapEntry();
        // Each entry is a path followed by its interfaces, so the path has to be extracted first.
        arg >> path;
        InterfaceProperties interfaces = Interfaces(arg);
        arg.endMapEntry();
        objects[path.path()] = std::move(interfaces);
    }
    arg.endMap();
    return true;
}

bool ReadInterfacesAdded(
    const QDBusMessage& message, QString& path, InterfaceProperties& interfaces, std::string& error)
{
    if (!HasType(message, "InterfacesAdded", InterfacesAddedType, error))
        return false;
    path = message.arguments().at(0).value<QDBusObjectPath>().path();
    // The path arrives already decoded as a QDBusObjectPath, but the nested map is still a
    // QDBusArgument that has to be unpacked.
    interfaces = Interfaces(message.arguments().at(1).value<QDBusArgument>());
    return true;
}

bool ReadInterfacesRemoved(
    const QDBusMessage& message, QString& path, QStringList& interfaces, std::string& error)
{
    if (!HasType(message, "InterfacesRemoved", InterfacesRemovedType, error))
        return false;
    path = message.arguments().at(0).value<QDBusObjectPath>().path();
    interfaces = message.arguments().at(1).toStringList();
    return true;
}

bool ReadProperties(
    const QDBusMessage& message, std::string_view what, QVariantMap& properties, std::string& error)
{
    if (!HasType(message, what, PropertiesType, error))
        return false;
    message.arguments().front().value<QDBusArgument>() >> properties;
    return true;
}

bool ReadObjectPath(const QDBusMessage& message, std::string_view what, QString& path, std::string& error)
{
    if (!HasType(message, what, ObjectPathType, error))
        return false;
    path = message.arguments().front().value<QDBusObjectPath>().path();
    return true;
}

bool IsModemObjectPath(const QString& path)
{
    // Built with an explicit size, since a string_view does not promise a terminating null.
    const QLatin1String manager(ModemManagerPath.data(), static_cast<qsizetype>(ModemManagerPath.size()));
    // The manager's path followed by "/Modem/0" matches, while "/SIM/0" or "/Modems/0" after it
    // does not.
    return path.startsWith(manager) && path.mid(manager.size()).startsWith(QLatin1String("/Modem/"));
}

// Properties that are missing leave empty texts or an empty port list; the modem is still
// returned, with its object path set.
MobileModem ModemFromProperties(const QString& path, const QVariantMap& modem)
{
    MobileModem m;
    m.objectPath = path.toStdString();
    m.model = Text(modem, "Model");
    m.equipmentIdentifier = Text(modem, "EquipmentIdentifier");
    m.device = Text(modem, "Device");
    m.primaryPort = Text(modem, "PrimaryPort");
    m.ports = PortNames(modem.value(QStringLiteral("Ports")));
    return m;
}

MobileModemStatus ModemStatusFromProperties(const QVariantMap& modem)
{
    MobileModemStatus status;
    // The requested type must be the one sent on the bus, int for State and uint for the other
    // two, or the default of MobileModemStatus stays in place.
    status.state = Number<int>(modem, "State", status.state);
    status.unlockRequired = Number<uint>(modem, "UnlockRequired", status.unlockRequired);
    status.failedReason = Number<uint>(modem, "StateFailedReason", status.failedReason);
    return status;
}

MobileCallStatus CallStatusFromProperties(const QVariantMap& call)
{
    MobileCallStatus status;
    // Here the fallback is 0 for both fields, so a reply lacking them cannot be told from one that
    // reports 0.
    status.state = Number<int>(call, "State", 0);
    status.reason = Number<int>(call, "StateReason", 0);
    return status;
}

} // namespace tellaro::ipc
