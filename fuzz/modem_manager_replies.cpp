// ModemManager's answers as the bus carries them: any arguments of any D-Bus
// type, marshalled as bytes, delivered by libdbus and QtDBus as a real
// connection delivers them, then read by the same readers the line and the
// source use (ipc/ModemManagerReplies). The first byte chooses the reader,
// the next one the length of the arguments' signature, which follows; the
// rest is the marshalled arguments. What libdbus itself refuses as a message
// goes no further, as it would on a connection.
//
// The message travels a peer-to-peer connection inside this process: a
// QDBusServer and a libdbus client connected to it, the client sending each
// input as a method call to the server's object.
//
// Invariants: a reader reads exactly when the signature is its own type, and
// otherwise says so in a message without control characters; whatever it
// read, the modem and call readers make of it stays within what the port box
// and the dial take.

#include "FuzzSupport.h"
#include "ipc/ModemManagerReplies.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusServer>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>

#include <dbus/dbus.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

using namespace tellaro;
using namespace tellaro::ipc;

// QtDBus and libdbus keep what they made for the process's whole run.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6Core\nleak:libQt6DBus\nleak:libdbus-1\nleak:libglib-2.0\n";
}

namespace {

enum Reader : std::uint8_t
{
    ManagedObjects,
    Added,
    Removed,
    Properties,
    ObjectPath,
    Readers,
};

const char* const FuzzPath = "/org/freedesktop/ModemManager1";

void CheckError(const std::string& error)
{
    FUZZ_CHECK(!error.empty());
    for (const char c : error)
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20);
}

void CheckModem(const MobileModem& modem)
{
    const AnsiString name = MobileModemLineName(modem.model, modem.equipmentIdentifier);
    FUZZ_CHECK(name.size() <= MobileModemNameLimit);
    for (const char c : name)
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20);
}

void CheckInterfaces(const QString& path, const InterfaceProperties& interfaces)
{
    for (auto it = interfaces.cbegin(); it != interfaces.cend(); ++it) {
        CheckModem(ModemFromProperties(path, it.value()));
        (void)ModemStatusFromProperties(it.value());
        (void)CallStatusFromProperties(it.value());
    }
}

// Reads one delivered message with the reader its first argument chose.
void ReadAs(Reader reader, const QDBusMessage& message)
{
    const QString signature = message.signature();
    std::string error;
    bool read = false;
    std::string_view type;
    switch (reader) {
    case ManagedObjects: {
        type = ManagedObjectsType;
        std::map<QString, InterfaceProperties> objects;
        read = ReadManagedObjects(message, objects, error);
        for (const auto& [path, interfaces] : objects)
            CheckInterfaces(path, interfaces);
        break;
    }
    case Added: {
        type = InterfacesAddedType;
        QString path;
        InterfaceProperties interfaces;
        read = ReadInterfacesAdded(message, path, interfaces, error);
        CheckInterfaces(path, interfaces);
        break;
    }
    case Removed: {
        type = InterfacesRemovedType;
        QString path;
        QStringList interfaces;
        read = ReadInterfacesRemoved(message, path, interfaces, error);
        break;
    }
    case Properties: {
        type = PropertiesType;
        QVariantMap properties;
        read = ReadProperties(message, "GetAll", properties, error);
        CheckModem(ModemFromProperties(QStringLiteral("/m"), properties));
        (void)ModemStatusFromProperties(properties);
        (void)CallStatusFromProperties(properties);
        break;
    }
    case ObjectPath: {
        type = ObjectPathType;
        QString path;
        read = ReadObjectPath(message, "CreateCall", path, error);
        break;
    }
    case Readers:
        return;
    }
    FUZZ_CHECK(read == (signature == QLatin1String(type.data(), static_cast<qsizetype>(type.size()))));
    if (!read)
        CheckError(error);
}

// The server's object: every call it gets is read, the sentinel counted.
class Receiver : public QDBusVirtualObject
{
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        const QString member = message.member();
        if (member == QLatin1String("Sentinel"))
            ++sentinels;
        else if (member.size() == 1 && member[0].unicode() >= 'a' && member[0].unicode() < 'a' + Readers)
            ReadAs(static_cast<Reader>(member[0].unicode() - 'a'), message);
        return true;
    }
    int sentinels = 0;
};

// The connection, made once.
struct Peers
{
    Peers()
    {
        static int argc = 1;
        static char name[] = "fuzz_modem_manager_replies";
        static char* argv[] = { name, nullptr };
        app = new QCoreApplication(argc, argv);
        server
            = new QDBusServer(QStringLiteral("unix:tmpdir=") + QString::fromStdString(fuzz::Folder().Path()));
        server->setAnonymousAuthenticationAllowed(true);
        QObject::connect(server, &QDBusServer::newConnection, [this](const QDBusConnection& connection) {
            QDBusConnection accepted(connection);
            FUZZ_CHECK(accepted.registerVirtualObject(QLatin1String(FuzzPath), &receiver));
            connected = true;
        });
        FUZZ_CHECK(server->isConnected());
        DBusError error;
        dbus_error_init(&error);
        client = dbus_connection_open_private(server->address().toUtf8().constData(), &error);
        FUZZ_CHECK(client != nullptr);
        QDeadlineTimer deadline(10000);
        while (!connected && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        FUZZ_CHECK(connected);
    }

    // Sends the message, then the sentinel, and runs the event loop until
    // the sentinel came: the message was delivered and read before it.
    void Deliver(DBusMessage* message)
    {
        const int before = receiver.sentinels;
        dbus_connection_send(client, message, nullptr);
        DBusMessage* sentinel = dbus_message_new_method_call(nullptr, FuzzPath, nullptr, "Sentinel");
        dbus_message_set_no_reply(sentinel, true);
        dbus_connection_send(client, sentinel, nullptr);
        dbus_message_unref(sentinel);
        dbus_connection_flush(client);
        QDeadlineTimer deadline(10000);
        while (receiver.sentinels == before && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        FUZZ_CHECK(receiver.sentinels > before);
    }

    QCoreApplication* app = nullptr;
    QDBusServer* server = nullptr;
    Receiver receiver;
    DBusConnection* client = nullptr;
    bool connected = false;
};

void Put(std::vector<std::uint8_t>& out, const void* bytes, std::size_t n)
{
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    out.insert(out.end(), p, p + n);
}

void Align(std::vector<std::uint8_t>& out, std::size_t to)
{
    while (out.size() % to)
        out.push_back(0);
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Align(out, 4);
    const std::uint8_t b[4] = { static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
        static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24) };
    Put(out, b, 4);
}

// A header field: code, its one-letter type, and a string value.
void PutField(std::vector<std::uint8_t>& out, std::uint8_t code, char type, const std::string& value)
{
    Align(out, 8);
    out.push_back(code);
    out.push_back(1);
    out.push_back(static_cast<std::uint8_t>(type));
    out.push_back(0);
    if (type == 'g') {
        out.push_back(static_cast<std::uint8_t>(value.size()));
    } else {
        PutU32(out, static_cast<std::uint32_t>(value.size()));
    }
    Put(out, value.data(), value.size());
    out.push_back(0);
}

// A method call to the server's object, little-endian, with no reply
// expected: member chooses the reader.
std::vector<std::uint8_t> Marshal(
    char member, const std::string& signature, const std::uint8_t* body, std::size_t size)
{
    std::vector<std::uint8_t> fields;
    // The fields start at byte 16 of the message: aligned alike here.
    PutField(fields, 1, 'o', FuzzPath);
    PutField(fields, 3, 's', std::string(1, member));
    if (!signature.empty())
        PutField(fields, 8, 'g', signature);
    std::vector<std::uint8_t> message { 'l', 1 /* method call */, 1 /* no reply expected */, 1 };
    PutU32(message, static_cast<std::uint32_t>(size));
    PutU32(message, 1); // serial
    PutU32(message, static_cast<std::uint32_t>(fields.size()));
    message.insert(message.end(), fields.begin(), fields.end());
    Align(message, 8);
    Put(message, body, size);
    return message;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Peers peers;
    if (size < 2)
        return 0;
    const auto reader = static_cast<Reader>(data[0] % Readers);
    const std::size_t length = data[1];
    if (size < 2 + length)
        return 0;
    const std::string signature(reinterpret_cast<const char*>(data + 2), length);
    if (signature.find('\0') != std::string::npos)
        return 0;
    const std::vector<std::uint8_t> bytes
        = Marshal(static_cast<char>('a' + reader), signature, data + 2 + length, size - 2 - length);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* message = dbus_message_demarshal(
        reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), &error);
    if (!message) {
        dbus_error_free(&error);
        return 0; // libdbus refuses it: no connection would deliver it
    }
    peers.Deliver(message);
    dbus_message_unref(message);
    return 0;
}
