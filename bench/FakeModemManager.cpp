#include "bench/FakeModemManager.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QMap>
#include <QThread>
#include <QVariantMap>

namespace tellaro::bench {

namespace {

using InterfaceMap = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceMap>;

const QString Service = QStringLiteral("org.freedesktop.ModemManager1");
const QString Root = QStringLiteral("/org/freedesktop/ModemManager1");
const QString ModemPath = QStringLiteral("/org/freedesktop/ModemManager1/Modem/0");
const QString Modem = QStringLiteral("org.freedesktop.ModemManager1.Modem");
const QString Voice = QStringLiteral("org.freedesktop.ModemManager1.Modem.Voice");
const QString Call = QStringLiteral("org.freedesktop.ModemManager1.Call");
const QString Properties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString ObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");

// What ModemManager says of a registered modem with an unlocked SIM
// (MMModemState 8, MMModemLock 1).
QVariantMap ModemProperties()
{
    return {
        { QStringLiteral("Model"), QStringLiteral("Bench Voice 4G") },
        { QStringLiteral("EquipmentIdentifier"), QStringLiteral("356938035647518") },
        { QStringLiteral("Device"), QStringLiteral("/sys/devices/bench/modem0") },
        { QStringLiteral("PrimaryPort"), QStringLiteral("ttyUSB2") },
        { QStringLiteral("State"), 8 },
        { QStringLiteral("UnlockRequired"), 1u },
        { QStringLiteral("StateFailedReason"), 0u },
    };
}

} // namespace

// The objects under ModemManager's root, served from the stand-in's thread.
class FakeModemManager::Object : public QDBusVirtualObject
{
public:
    explicit Object(FakeModemManager& owner)
        : m_owner(owner)
    { }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString path = message.path();
        const QString interface = message.interface();
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (path == Root && interface == ObjectManager && member == QLatin1String("GetManagedObjects")) {
            ManagedObjects objects;
            objects[QDBusObjectPath(ModemPath)] = InterfaceMap {
                { Modem, ModemProperties() },
                { Voice, QVariantMap {} },
            };
            connection.send(message.createReply(QVariant::fromValue(objects)));
            return true;
        }
        if (interface == Properties && member == QLatin1String("GetAll") && !args.isEmpty()) {
            const QString of = args.front().toString();
            QVariantMap properties;
            if (path == ModemPath && of == Modem)
                properties = ModemProperties();
            else if (path.startsWith(Root + QStringLiteral("/Call/")) && of == Call)
                // Ringing at the far end (MMCallState 2), since it was started
                // (MMCallStateReason 1).
                properties = { { QStringLiteral("State"), 2 }, { QStringLiteral("StateReason"), 1 } };
            connection.send(message.createReply(QVariant(properties)));
            return true;
        }
        if (path == ModemPath && interface == Voice && member == QLatin1String("CreateCall")
            && !args.isEmpty()) {
            const auto now = std::chrono::steady_clock::now();
            QVariantMap options;
            args.front().value<QDBusArgument>() >> options;
            {
                std::lock_guard lock(m_owner.m_mutex);
                ++m_owner.m_calls.created;
                m_owner.m_calls.lastCreated = now;
                m_owner.m_calls.lastNumber = options.value(QStringLiteral("number")).toString();
            }
            const QString callPath = Root + QStringLiteral("/Call/") + QString::number(++m_nextCall);
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(callPath))));
            return true;
        }
        if (path == ModemPath && interface == Voice && member == QLatin1String("DeleteCall")) {
            {
                std::lock_guard lock(m_owner.m_mutex);
                ++m_owner.m_calls.deleted;
            }
            connection.send(message.createReply());
            return true;
        }
        if (interface == Call && (member == QLatin1String("Start") || member == QLatin1String("Hangup"))) {
            connection.send(message.createReply());
            return true;
        }
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
            QStringLiteral("not served by the stand-in: ") + interface + QLatin1Char('.') + member));
        return true;
    }

private:
    FakeModemManager& m_owner;
    int m_nextCall = 0;
};

FakeModemManager::FakeModemManager(const QString& address)
    : m_connectionName(QStringLiteral("bench-modem-manager"))
    , m_thread(std::make_unique<QThread>())
{
    qDBusRegisterMetaType<InterfaceMap>();
    qDBusRegisterMetaType<ManagedObjects>();
    QDBusConnection connection = QDBusConnection::connectToBus(address, m_connectionName);
    if (!connection.isConnected())
        return;
    m_object = new Object(*this);
    // Registered while it is still on this thread (the bus gives it helpers
    // of its own), then moved with them to its thread before any call.
    m_ready = connection.registerVirtualObject(Root, m_object, QDBusConnection::SubPath);
    m_thread->start();
    m_object->moveToThread(m_thread.get());
    m_ready = m_ready && connection.registerService(Service);
}

FakeModemManager::~FakeModemManager()
{
    {
        QDBusConnection connection(m_connectionName);
        connection.unregisterObject(Root, QDBusConnection::UnregisterTree);
        connection.unregisterService(Service);
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_thread->quit();
    m_thread->wait();
    // Its thread has ended: nothing else can reach it now.
    delete m_object;
}

namespace {

QString AnnouncedPath(int n)
{
    return Root + QStringLiteral("/Modem/") + QString::number(n + 1);
}

} // namespace

void FakeModemManager::Announce(int count)
{
    QMetaObject::invokeMethod(
        m_object,
        [this, count] {
            QDBusConnection connection(m_connectionName);
            for (int i = 0; i < count; ++i, ++m_announced) {
                QVariantMap modem = ModemProperties();
                // Half of them one model, each its own identifier.
                modem[QStringLiteral("Model")] = m_announced % 2
                    ? QStringLiteral("Bench Voice 4G")
                    : QStringLiteral("Bench Modem %1").arg(m_announced);
                modem[QStringLiteral("EquipmentIdentifier")]
                    = QString::number(350000000000000LL + m_announced);
                QDBusMessage added
                    = QDBusMessage::createSignal(Root, ObjectManager, QStringLiteral("InterfacesAdded"));
                added << QVariant::fromValue(QDBusObjectPath(AnnouncedPath(m_announced)))
                      << QVariant::fromValue(InterfaceMap { { Modem, modem }, { Voice, QVariantMap {} } });
                connection.send(added);
            }
        },
        Qt::QueuedConnection);
}

void FakeModemManager::Withdraw()
{
    QMetaObject::invokeMethod(
        m_object,
        [this] {
            QDBusConnection connection(m_connectionName);
            for (; m_announced > 0; --m_announced) {
                QDBusMessage removed
                    = QDBusMessage::createSignal(Root, ObjectManager, QStringLiteral("InterfacesRemoved"));
                removed << QVariant::fromValue(QDBusObjectPath(AnnouncedPath(m_announced - 1)))
                        << QStringList { Voice, Modem };
                connection.send(removed);
            }
        },
        Qt::QueuedConnection);
}

FakeModemManager::Calls FakeModemManager::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

} // namespace tellaro::bench
