#include "dialer/CallProgress.h"
#include "dialer/MobileModem.h"
#include "dialer/ModemManagerMessages.h"
#include "ipc/ModemManagerLineSource.h"
#include "support/TempFolder.h"
#include "support/TestModemManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace tellaro;
using tellaro::test::AtModemResponder;
using tellaro::test::PrivateBus;
using tellaro::test::TempFolder;
using tellaro::test::TestModemManager;
using tellaro::test::WaitUntil;

namespace {

// Generous: ModemManager probes a new modem for several seconds, more on a
// loaded machine.
constexpr int ModemAppears = 120000;
constexpr int CallEnds = 60000;

bool Lists(const ICallLineSource& source, const AnsiString& name)
{
    const auto names = source.LineNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The states a call's progress went through, in order.
struct ProgressRecord
{
    CallProgress progress { [this](const CallProgress& p) { states.push_back(p.State()); } };
    std::vector<CallState> states;

    bool Saw(CallState state) const { return std::find(states.begin(), states.end(), state) != states.end(); }
    bool Ended() const { return progress.State() == CallState::Ended; }
};

// The real ModemManager in its test mode on a private bus, one for all the
// tests here; each test makes its own modem (its own socket and equipment
// identifier, so its own port-box text) with a scripted AT responder.
class ModemManagerLineSourceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new TempFolder;
        s_bus = new PrivateBus;
        // The program's way to the session bus, for the test that makes the
        // source as the program does.
        setenv("DBUS_SESSION_BUS_ADDRESS", s_bus->Address().toUtf8().constData(), 1);
        setenv("TELLARO_MODEMMANAGER_BUS", "session", 1);
        s_modemManager
            = new TestModemManager(*s_bus, QString::fromStdString(s_folder->File("ModemManager.log")));
    }
    static void TearDownTestSuite()
    {
        delete s_modemManager;
        // ModemManager's own log, kept where this names when the suite ends
        // (to see what it did when a test fails).
        if (const char* keep = std::getenv("TELLARO_KEEP_MODEMMANAGER_LOG"))
            std::filesystem::copy_file(
                s_folder->File("ModemManager.log"), keep, std::filesystem::copy_options::overwrite_existing);
        delete s_bus;
        delete s_folder;
    }

    static ipc::ModemManagerLineSource::Limits ShortLimits()
    {
        ipc::ModemManagerLineSource::Limits limits;
        limits.ready = 8000;
        return limits;
    }

    // A modem playing scenario (the responder's options), added to
    // ModemManager; its port-box text.
    AnsiString AddModem(const QStringList& options)
    {
        ++s_modems;
        const QString digits = QString::number(7000 + s_modems);
        m_port = QStringLiteral("abstract:tellaro-test-%1-%2").arg(::getpid()).arg(s_modems);
        const QString folder = QString::fromStdString(m_folder.Path()) + QString::number(s_modems);
        std::filesystem::create_directory(folder.toStdString());
        m_responder = std::make_unique<AtModemResponder>(m_port, folder,
            QStringList { QStringLiteral("--imei"), QStringLiteral("35693803564") + digits } + options);
        s_modemManager->AddModem(QStringLiteral("tellaro-%1").arg(s_modems), m_port);
        return "Acme Voice 4G (" + digits.toStdString() + ")";
    }

    // Dials on the modem's line once the source lists it.
    ICallLine& LineOf(ipc::ModemManagerLineSource& source, const AnsiString& name)
    {
        EXPECT_TRUE(WaitUntil([&] { return Lists(source, name); }, ModemAppears)) << name;
        ICallLine* line = source.FindLine(name);
        EXPECT_NE(line, nullptr);
        return *line;
    }

    // The call objects ModemManager holds for the modem at path.
    static QStringList CallsOf(const QString& modemPath)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ModemManager1"),
            modemPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.freedesktop.ModemManager1.Modem.Voice") << QStringLiteral("Calls");
        const QDBusMessage reply = s_modemManager->Bus().call(get, QDBus::Block, 10000);
        QStringList calls;
        if (reply.type() != QDBusMessage::ReplyMessage)
            return { QStringLiteral("(no answer)") };
        const auto arg = reply.arguments().front().value<QDBusVariant>().variant().value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            QDBusObjectPath path;
            arg >> path;
            calls << path.path();
        }
        arg.endArray();
        return calls;
    }

    static inline TempFolder* s_folder = nullptr;
    static inline PrivateBus* s_bus = nullptr;
    static inline TestModemManager* s_modemManager = nullptr;
    static inline int s_modems = 0;

    TempFolder m_folder;
    QString m_port;
    std::unique_ptr<AtModemResponder> m_responder;
};

TEST_F(ModemManagerLineSourceTest, ListsAVoiceModemByItsName)
{
    const AnsiString name = AddModem({ QStringLiteral("--scenario"), QStringLiteral("answer") });
    // Made as the program makes it: the bus the environment names, looked
    // at once the event loop runs.
    ipc::ModemManagerLineSource source;
    int changes = 0;
    source.SetChangedHandler([&] { ++changes; });
    EXPECT_TRUE(source.LineNames().empty()); // nothing asked before the event loop runs
    ASSERT_TRUE(WaitUntil([&] { return Lists(source, name); }, ModemAppears)) << name;
    EXPECT_GT(changes, 0);
    // The serial port ModemManager holds for it (here a socket it names
    // like a device) is known as the modem's.
    EXPECT_EQ(source.LineHoldingDevice("/dev/" + m_port.toStdString()), name);
    EXPECT_EQ(source.LineHoldingDevice("/dev/ttyS0"), "");
    EXPECT_NE(source.FindLine(name), nullptr);
    EXPECT_EQ(source.FindLine("COM3"), nullptr);
}

TEST_F(ModemManagerLineSourceTest, CountsFromTheAnswerToTheFarEndHangingUp)
{
    // Looking before the modem comes: its InterfacesAdded lists it.
    ipc::ModemManagerLineSource source(s_bus->Connect(), ShortLimits());
    ASSERT_TRUE(WaitUntil([&] { return source.Loaded(); }, 30000));
    const AnsiString name
        = AddModem({ QStringLiteral("--scenario"), QStringLiteral("answer"), QStringLiteral("--answer-after"),
            QStringLiteral("3"), QStringLiteral("--hang-up-after"), QStringLiteral("3") });
    ICallLine& line = LineOf(source, name);
    ProgressRecord call;
    line.Dial("0190 5678", call.progress); // the modem starts disabled: enabled first
    ASSERT_TRUE(WaitUntil([&] { return call.Ended(); }, CallEnds)) << m_responder->Log();
    EXPECT_TRUE(call.Saw(CallState::Dialling));
    EXPECT_TRUE(call.Saw(CallState::Answered));
    EXPECT_TRUE(call.progress.WasAnswered());
    EXPECT_EQ(call.progress.EndedHow(), CallEnd::HungUpThere) << call.progress.Message();
    // The number went out as a modem dials it, and the call object is gone
    // afterwards.
    EXPECT_NE(m_responder->Log().find("'ATD01905678;'"), std::string::npos) << m_responder->Log();
    const QString modemPath = QString::fromStdString(source.FindModem(name)->objectPath);
    EXPECT_TRUE(WaitUntil([&] { return CallsOf(modemPath).isEmpty(); }, 20000))
        << CallsOf(modemPath).join(' ').toStdString();
}

TEST_F(ModemManagerLineSourceTest, EndsABusyCallUnansweredAsBusy)
{
    const AnsiString name = AddModem({ QStringLiteral("--scenario"), QStringLiteral("busy") });
    ipc::ModemManagerLineSource source(s_bus->Connect(), ShortLimits());
    ProgressRecord call;
    LineOf(source, name).Dial("0123", call.progress);
    ASSERT_TRUE(WaitUntil([&] { return call.Ended(); }, CallEnds));
    EXPECT_EQ(call.progress.EndedHow(), CallEnd::Busy) << call.progress.Message();
    EXPECT_FALSE(call.progress.WasAnswered());
    EXPECT_FALSE(call.Saw(CallState::Answered));
}

// How an unanswered call ended, as far as ModemManager lets it be told: the
// modem's BUSY, NO ANSWER and NO CARRIER all reach the bus as the call
// ending without a reason, so only the call's course tells them apart: a
// call that never rang was refused while it was set up, as a busy line is;
// one that rang was not answered, or was turned down while it rang, which
// the message says.
struct UnansweredCase
{
    const char* name;
    QStringList options; // the scripted modem's
    CallEnd how;
    std::string message;
};

void PrintTo(const UnansweredCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnansweredCall : public ModemManagerLineSourceTest, public ::testing::WithParamInterface<UnansweredCase>
{
};

TEST_P(UnansweredCall, EndsAsTheCallsCourseTells)
{
    const AnsiString name = AddModem(GetParam().options);
    ipc::ModemManagerLineSource source(s_bus->Connect(), ShortLimits());
    ProgressRecord call;
    LineOf(source, name).Dial("0123", call.progress);
    ASSERT_TRUE(WaitUntil([&] { return call.Ended(); }, CallEnds)) << m_responder->Log();
    EXPECT_EQ(CallEndText(call.progress.EndedHow()), std::string(CallEndText(GetParam().how)))
        << call.progress.Message() << "\n"
        << m_responder->Log();
    EXPECT_EQ(call.progress.Message(), GetParam().message);
    EXPECT_FALSE(call.progress.WasAnswered());
}

// ModemManager looks at the modem's call list every two seconds: the far
// end rings for longer than that, as every network lets it.
INSTANTIATE_TEST_SUITE_P(Ends, UnansweredCall,
    ::testing::Values(UnansweredCase { "BusyBeforeItRang",
                          { QStringLiteral("--scenario"), QStringLiteral("busy") }, CallEnd::Busy, "" },
        UnansweredCase { "RangUnanswered",
            { QStringLiteral("--scenario"), QStringLiteral("no-answer"), QStringLiteral("--answer-after"),
                QStringLiteral("7") },
            CallEnd::NoAnswer, RangUnansweredMessage() },
        UnansweredCase { "TurnedDownWhileItRang",
            { QStringLiteral("--scenario"), QStringLiteral("busy"), QStringLiteral("--ring-before-busy"),
                QStringLiteral("--busy-after"), QStringLiteral("7") },
            CallEnd::NoAnswer, RangUnansweredMessage() }),
    [](const ::testing::TestParamInfo<UnansweredCase>& info) { return std::string(info.param.name); });

TEST_F(ModemManagerLineSourceTest, HangsUpFromThisSideAndDeletesTheCall)
{
    const AnsiString name
        = AddModem({ QStringLiteral("--scenario"), QStringLiteral("answer"), QStringLiteral("--answer-after"),
            QStringLiteral("2"), QStringLiteral("--hang-up-after"), QStringLiteral("0") });
    ipc::ModemManagerLineSource source(s_bus->Connect(), ShortLimits());
    ICallLine& line = LineOf(source, name);
    ProgressRecord call;
    line.Dial("0123", call.progress);
    ASSERT_TRUE(WaitUntil([&] { return call.progress.WasAnswered() || call.Ended(); }, CallEnds))
        << m_responder->Log();
    ASSERT_FALSE(call.Ended()) << CallEndText(call.progress.EndedHow()) << " " << call.progress.Message()
                               << "\n"
                               << m_responder->Log();
    line.HangUp();
    // The count stops at once; the modem hangs up behind it.
    EXPECT_EQ(call.progress.EndedHow(), CallEnd::HungUpHere);
    EXPECT_TRUE(
        WaitUntil([&] { return m_responder->Log().find("this side hangs up") != std::string::npos; }, 20000))
        << m_responder->Log();
    const QString modemPath = QString::fromStdString(source.FindModem(name)->objectPath);
    EXPECT_TRUE(WaitUntil([&] { return CallsOf(modemPath).isEmpty(); }, 20000));
    line.HangUp(); // nothing left to hang up
    EXPECT_EQ(call.progress.EndedHow(), CallEnd::HungUpHere);
}

TEST_F(ModemManagerLineSourceTest, SaysWhyALockedOrUnregisteredModemCannotCall)
{
    struct Case
    {
        QString scenario;
        std::string (*message)(const AnsiString&);
    };
    const Case cases[] = {
        { QStringLiteral("sim-locked"), SimLockedMessage },
        { QStringLiteral("not-registered"), NotRegisteredMessage },
    };
    for (const Case& c : cases) {
        const AnsiString name = AddModem({ QStringLiteral("--scenario"), c.scenario });
        ipc::ModemManagerLineSource source(s_bus->Connect(), ShortLimits());
        ProgressRecord call;
        LineOf(source, name).Dial("0123", call.progress);
        ASSERT_TRUE(WaitUntil([&] { return call.Ended(); }, CallEnds)) << c.scenario.toStdString();
        EXPECT_EQ(call.progress.EndedHow(), CallEnd::NotPlaced) << c.scenario.toStdString();
        EXPECT_EQ(call.progress.Message(), c.message(name)) << c.scenario.toStdString();
        EXPECT_EQ(m_responder->Log().find("'ATD"), std::string::npos) << "no dial was sent";
        m_responder.reset();
    }
}

// ModemManager in its test mode keeps a modem whose port closed (without
// udev nothing tells it the device left); ModemManager leaving the bus takes
// every modem with it, as an unplugged modem goes. Its own ModemManager, so
// that the others' stays.
TEST(ModemManagerLeaving, EndsTheCallAsTheLineGoneAndEmptiesTheList)
{
    TempFolder folder;
    PrivateBus bus;
    auto modemManager
        = std::make_unique<TestModemManager>(bus, QString::fromStdString(folder.File("ModemManager.log")));
    const QString port = QStringLiteral("abstract:tellaro-test-%1-leaving").arg(::getpid());
    AtModemResponder responder(port, QString::fromStdString(folder.Path()),
        { QStringLiteral("--scenario"), QStringLiteral("answer"), QStringLiteral("--answer-after"),
            QStringLiteral("2"), QStringLiteral("--hang-up-after"), QStringLiteral("0") });
    modemManager->AddModem(QStringLiteral("tellaro-leaving"), port);
    ipc::ModemManagerLineSource source(bus.Connect(), {});
    int changes = 0;
    source.SetChangedHandler([&] { ++changes; });
    const AnsiString name = "Acme Voice 4G (7518)";
    ASSERT_TRUE(WaitUntil([&] { return Lists(source, name); }, ModemAppears));
    ICallLine* line = source.FindLine(name);
    ASSERT_NE(line, nullptr);
    ProgressRecord call;
    line->Dial("0123", call.progress);
    ASSERT_TRUE(WaitUntil([&] { return call.progress.WasAnswered() || call.Ended(); }, CallEnds))
        << responder.Log();
    ASSERT_FALSE(call.Ended()) << CallEndText(call.progress.EndedHow()) << " " << call.progress.Message()
                               << "\n"
                               << responder.Log();

    const int before = changes;
    modemManager.reset();
    ASSERT_TRUE(WaitUntil([&] { return call.Ended(); }, 30000));
    EXPECT_EQ(call.progress.EndedHow(), CallEnd::LineGone); // counted up to here
    EXPECT_EQ(call.progress.Message(), ModemGoneMessage(name));
    EXPECT_TRUE(source.LineNames().empty());
    EXPECT_GT(changes, before);
    line->HangUp(); // the line outlives its modem
    EXPECT_EQ(call.progress.EndedHow(), CallEnd::LineGone);

    // Dialled again while ModemManager is away.
    ProgressRecord again;
    line->Dial("0123", again.progress);
    ASSERT_TRUE(WaitUntil([&] { return again.Ended(); }, 30000));
    EXPECT_EQ(again.progress.Message(), NoModemManagerMessage());
}

// Without ModemManager on the bus: no modems, and a modem kept in the
// settings says so when dialled.
TEST(ModemManagerAbsent, SaysModemManagerIsNotRunning)
{
    PrivateBus bus;
    ipc::ModemManagerLineSource source(bus.Connect(), {});
    ICallLine* line = source.FindLine("Acme Voice 4G (7518)");
    ASSERT_NE(line, nullptr);
    ProgressRecord call;
    line->Dial("0123", call.progress); // before the source asked the bus
    ASSERT_TRUE(WaitUntil([&] { return call.Ended(); }, 30000));
    EXPECT_EQ(call.progress.EndedHow(), CallEnd::NotPlaced);
    EXPECT_EQ(call.progress.Message(), NoModemManagerMessage());
    EXPECT_TRUE(source.LineNames().empty());
    EXPECT_EQ(source.FindLine("COM3"), nullptr);
    EXPECT_EQ(source.FindLine("Phone app"), nullptr);
}

// ModemManager's object manager listing one voice modem, as a stand-in
// service answers GetManagedObjects.
QDBusMessage OneVoiceModemListed(const QDBusMessage& request)
{
    using Interfaces = QMap<QString, QVariantMap>;
    using Objects = QMap<QDBusObjectPath, Interfaces>;
    qDBusRegisterMetaType<Interfaces>();
    qDBusRegisterMetaType<Objects>();
    Objects objects;
    objects[QDBusObjectPath(QStringLiteral("/org/freedesktop/ModemManager1/Modem/0"))] = Interfaces {
        { QStringLiteral("org.freedesktop.ModemManager1.Modem"),
            { { QStringLiteral("Model"), QStringLiteral("Acme Voice 4G") },
                { QStringLiteral("EquipmentIdentifier"), QStringLiteral("356938035647518") } } },
        { QStringLiteral("org.freedesktop.ModemManager1.Modem.Voice"), QVariantMap {} },
    };
    return request.createReply(QVariant::fromValue(objects));
}

// A stand-in under ModemManager's name on a connection of its own to the
// bus, for as long as it lives; what it answers is its subclass's
// handleMessage, sent on that connection (a reply must come from the
// connection the call went to).
class ModemManagerStandIn : public QDBusVirtualObject
{
public:
    explicit ModemManagerStandIn(PrivateBus& bus)
        : m_connection(bus.Connect())
    { }
    ~ModemManagerStandIn() override
    {
        m_connection.unregisterService(QStringLiteral("org.freedesktop.ModemManager1"));
        m_connection.unregisterObject(
            QStringLiteral("/org/freedesktop/ModemManager1"), QDBusConnection::UnregisterTree);
    }
    ModemManagerStandIn(const ModemManagerStandIn&) = delete;
    ModemManagerStandIn& operator=(const ModemManagerStandIn&) = delete;

    // Takes ModemManager's name; once the subclass is made, so that no call
    // reaches half an object.
    void Serve()
    {
        EXPECT_TRUE(m_connection.registerVirtualObject(
            QStringLiteral("/org/freedesktop/ModemManager1"), this, QDBusConnection::SubPath));
        EXPECT_TRUE(m_connection.registerService(QStringLiteral("org.freedesktop.ModemManager1")));
    }

    QString introspect(const QString&) const override { return {}; }

protected:
    QDBusConnection m_connection;
};

// A service under ModemManager's name that lists one voice modem and then
// answers nothing more.
class SilentModemManager : public ModemManagerStandIn
{
public:
    using ModemManagerStandIn::ModemManagerStandIn;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        if (message.member() == QLatin1String("GetManagedObjects"))
            m_connection.send(OneVoiceModemListed(message));
        ++swallowed;
        return true; // handled: no reply, ever
    }

    // Sends as the service.
    bool Send(const QDBusMessage& message) { return m_connection.send(message); }

    int swallowed = 0;
};

// A service under ModemManager's name whose one modem finds its network
// while Tellaro reads its state: the first reading says "enabled"; the
// second is answered "registered" just after the modem's StateChanged to
// registered went out, so that a third reading (the one that signal asks
// for) is on its way when the second answer arrives. Counts the calls made,
// started and deleted.
class RegisteringModemManager : public ModemManagerStandIn
{
public:
    using ModemManagerStandIn::ModemManagerStandIn;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        const QString member = message.member();
        if (member == QLatin1String("GetManagedObjects")) {
            m_connection.send(OneVoiceModemListed(message));
        } else if (member == QLatin1String("GetAll") && message.path() == ModemPath) {
            const int state = ++modemReads == 1 ? Enabled : Registered;
            if (modemReads == 2) {
                QDBusMessage changed = QDBusMessage::createSignal(ModemPath,
                    QStringLiteral("org.freedesktop.ModemManager1.Modem"), QStringLiteral("StateChanged"));
                changed << Enabled << Registered << 0u;
                m_connection.send(changed);
            }
            m_connection.send(message.createReply(QVariant::fromValue(QVariantMap {
                { QStringLiteral("State"), state }, { QStringLiteral("UnlockRequired"), 1u } })));
        } else if (member == QLatin1String("CreateCall")) {
            const QString path = QStringLiteral("/org/freedesktop/ModemManager1/Call/%1").arg(++callsMade);
            m_connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
        } else if (member == QLatin1String("Start")) {
            if (++callsStarted == 1)
                callsMadeAtFirstStart = callsMade;
            m_connection.send(message.createReply());
        } else if (member == QLatin1String("GetAll")) { // the call's: dialling
            m_connection.send(
                message.createReply(QVariant::fromValue(QVariantMap { { QStringLiteral("State"), 1 } })));
        } else {
            if (member == QLatin1String("DeleteCall"))
                deleted << message.arguments().value(0).value<QDBusObjectPath>().path();
            m_connection.send(message.createReply());
        }
        return true;
    }

    static constexpr int Enabled = 6;
    static constexpr int Registered = 8;
    inline static const QString ModemPath = QStringLiteral("/org/freedesktop/ModemManager1/Modem/0");
    int modemReads = 0;
    int callsMade = 0;
    int callsStarted = 0;
    int callsMadeAtFirstStart = 0;
    QStringList deleted;
};

TEST(ModemManagerRegistering, AModemThatRegistersWhileItsStateIsReadGetsOneCall)
{
    PrivateBus bus;
    RegisteringModemManager modemManager(bus);
    modemManager.Serve();
    ipc::ModemManagerLineSource source(bus.Connect(), {});
    ASSERT_TRUE(WaitUntil([&] { return Lists(source, "Acme Voice 4G (7518)"); }, 30000));
    ICallLine* line = source.FindLine("Acme Voice 4G (7518)");
    ProgressRecord call;
    line->Dial("0123", call.progress);
    ASSERT_TRUE(WaitUntil([&] { return modemManager.callsStarted > 0 || call.Ended(); }, 30000));
    ASSERT_EQ(modemManager.modemReads, 3) << "the race was not played";
    // Every answer to a reading came before the first call was started.
    EXPECT_EQ(modemManager.callsMadeAtFirstStart, 1);
    EXPECT_EQ(modemManager.callsStarted, 1);
    ASSERT_TRUE(
        WaitUntil([&] { return call.progress.State() == CallState::Dialling || call.Ended(); }, 30000));
    EXPECT_FALSE(call.Ended()) << call.progress.Message();

    // Hung up from here: the one call made is the one deleted.
    line->HangUp();
    EXPECT_EQ(call.progress.EndedHow(), CallEnd::HungUpHere);
    ASSERT_TRUE(WaitUntil([&] { return !modemManager.deleted.isEmpty(); }, 30000));
    EXPECT_EQ(modemManager.deleted.join(' ').toStdString(), "/org/freedesktop/ModemManager1/Call/1");
    EXPECT_EQ(modemManager.callsMade, 1);
}

// A peer under ModemManager's name that answers with other types than
// ModemManager's interface defines (any process of the session may, with
// TELLARO_MODEMMANAGER_BUS=session), or with a huge error. Reading such an
// answer as if it were ModemManager's crashes in libdbus.
class HostileModemManager : public ModemManagerStandIn
{
public:
    enum class Mode
    {
        ListOfAnotherType, // GetManagedObjects: a{ss}
        SignalsOfAnotherType, // an empty list, then InterfacesAdded of (o, a{ss}) and (o, s)
        PropertiesOfAnotherType, // the modem listed; its GetAll: a{ss}
        CallOfAnotherType, // the modem registered; CreateCall answered with a string
        HugeError, // the modem listed; its GetAll: an error of 100 KB with control characters
    };

    HostileModemManager(PrivateBus& bus, Mode mode)
        : ModemManagerStandIn(bus)
        , m_mode(mode)
    {
        qDBusRegisterMetaType<QMap<QString, QString>>();
        qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
        qDBusRegisterMetaType<QMap<QDBusObjectPath, QMap<QString, QVariantMap>>>();
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        const QString member = message.member();
        using Strings = QMap<QString, QString>;
        if (member == QLatin1String("GetManagedObjects")) {
            if (m_mode == Mode::ListOfAnotherType)
                m_connection.send(message.createReply(
                    QVariant::fromValue(Strings { { QStringLiteral("/org/freedesktop/ModemManager1/Modem/0"),
                        QStringLiteral("org.freedesktop.ModemManager1.Modem") } })));
            else if (m_mode == Mode::SignalsOfAnotherType)
                m_connection.send(message.createReply(
                    QVariant::fromValue(QMap<QDBusObjectPath, QMap<QString, QVariantMap>> {})));
            else
                m_connection.send(OneVoiceModemListed(message));
        } else if (member == QLatin1String("GetAll") && m_mode == Mode::PropertiesOfAnotherType) {
            m_connection.send(message.createReply(
                QVariant::fromValue(Strings { { QStringLiteral("State"), QStringLiteral("8") } })));
        } else if (member == QLatin1String("GetAll") && m_mode == Mode::HugeError) {
            m_connection.send(message.createErrorReply(QStringLiteral("org.example.Error.Huge"),
                QStringLiteral("\x1b[2J\u202eRefused ") + QString(100 * 1024, QLatin1Char('x'))));
        } else if (member == QLatin1String("GetAll")) {
            m_connection.send(message.createReply(QVariant::fromValue(
                QVariantMap { { QStringLiteral("State"), 8 }, { QStringLiteral("UnlockRequired"), 1u } })));
        } else if (member == QLatin1String("CreateCall")) {
            ++callsMade;
            m_connection.send(message.createReply(QStringLiteral("/org/freedesktop/ModemManager1/Call/1")));
        } else {
            m_connection.send(message.createReply());
        }
        return true;
    }

    // Sends a signal as the service.
    bool Send(const QDBusMessage& message) { return m_connection.send(message); }

    int callsMade = 0;

private:
    Mode m_mode;
};

QDBusMessage InterfacesAdded()
{
    return QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ModemManager1"),
        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("InterfacesAdded"));
}

class ModemManagerOfAnotherType : public ::testing::Test
{
protected:
    // The source as the program makes it, on the session bus
    // (TELLARO_MODEMMANAGER_BUS=session), which is the private one here.
    void Start(HostileModemManager::Mode mode)
    {
        setenv("DBUS_SESSION_BUS_ADDRESS", m_bus.Address().toUtf8().constData(), 1);
        setenv("TELLARO_MODEMMANAGER_BUS", "session", 1);
        m_peer = std::make_unique<HostileModemManager>(m_bus, mode);
        m_peer->Serve();
        m_source = std::make_unique<ipc::ModemManagerLineSource>();
        ASSERT_TRUE(WaitUntil([&] { return m_source->Loaded(); }, 30000));
    }

    // Dials the modem's line; the progress once it ended.
    void DialToTheEnd(ProgressRecord& call)
    {
        ICallLine* line = m_source->FindLine("Acme Voice 4G (7518)");
        ASSERT_NE(line, nullptr);
        line->Dial("0123", call.progress);
        ASSERT_TRUE(WaitUntil([&] { return call.Ended(); }, 30000));
    }

    PrivateBus m_bus;
    std::unique_ptr<HostileModemManager> m_peer;
    std::unique_ptr<ipc::ModemManagerLineSource> m_source;
};

TEST_F(ModemManagerOfAnotherType, AListOfAnotherTypeIsLeftUnreadAndADialSaysSo)
{
    Start(HostileModemManager::Mode::ListOfAnotherType);
    EXPECT_TRUE(m_source->LineNames().empty());
    EXPECT_FALSE(m_source->ModemManagerPresent());
    ProgressRecord call;
    DialToTheEnd(call);
    EXPECT_EQ(call.progress.EndedHow(), CallEnd::NotPlaced);
    EXPECT_EQ(call.progress.Message(), UnexpectedReplyMessage("GetManagedObjects", "a{oa{sa{sv}}}", "a{ss}"));
}

TEST_F(ModemManagerOfAnotherType, SignalsOfAnotherTypeAreDropped)
{
    Start(HostileModemManager::Mode::SignalsOfAnotherType);
    using Strings = QMap<QString, QString>;
    const QDBusObjectPath modem(QStringLiteral("/org/freedesktop/ModemManager1/Modem/0"));
    QDBusMessage strings = InterfacesAdded();
    strings << QVariant::fromValue(modem)
            << QVariant::fromValue(Strings {
                   { QStringLiteral("org.freedesktop.ModemManager1.Modem"), QStringLiteral("Acme") } });
    QDBusMessage text = InterfacesAdded();
    text << QVariant::fromValue(modem) << QStringLiteral("org.freedesktop.ModemManager1.Modem.Voice");
    QDBusMessage removed = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ModemManager1"),
        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("InterfacesRemoved"));
    removed << QVariant::fromValue(modem) << 7;
    ASSERT_TRUE(m_peer->Send(strings));
    ASSERT_TRUE(m_peer->Send(text));
    ASSERT_TRUE(m_peer->Send(removed));
    // Then the real thing: the source still follows the bus.
    QDBusMessage added = InterfacesAdded();
    added << QVariant::fromValue(modem)
          << QVariant::fromValue(QMap<QString, QVariantMap> {
                 { QStringLiteral("org.freedesktop.ModemManager1.Modem"),
                     { { QStringLiteral("Model"), QStringLiteral("Acme Voice 4G") },
                         { QStringLiteral("EquipmentIdentifier"), QStringLiteral("356938035647518") } } },
                 { QStringLiteral("org.freedesktop.ModemManager1.Modem.Voice"), QVariantMap {} } });
    ASSERT_TRUE(m_peer->Send(added));
    EXPECT_TRUE(WaitUntil([&] { return Lists(*m_source, "Acme Voice 4G (7518)"); }, 30000));
    EXPECT_EQ(m_source->LineNames().size(), 1u);
}

TEST_F(ModemManagerOfAnotherType, PropertiesOrACallOfAnotherTypeEndTheDialWithAMessage)
{
    struct Case
    {
        HostileModemManager::Mode mode;
        std::string message;
    };
    const Case cases[] = {
        { HostileModemManager::Mode::PropertiesOfAnotherType,
            UnexpectedReplyMessage("the modem's properties (GetAll)", "a{sv}", "a{ss}") },
        { HostileModemManager::Mode::CallOfAnotherType, UnexpectedReplyMessage("CreateCall", "o", "s") },
    };
    for (const Case& c : cases) {
        m_peer.reset();
        m_source.reset();
        Start(c.mode);
        ASSERT_TRUE(WaitUntil([&] { return Lists(*m_source, "Acme Voice 4G (7518)"); }, 30000));
        ProgressRecord call;
        DialToTheEnd(call);
        EXPECT_EQ(call.progress.EndedHow(), CallEnd::NotPlaced);
        EXPECT_EQ(call.progress.Message(), c.message);
    }
}

// A D-Bus error's message reaches the box as the peer's words: short, on
// one line, without control characters or direction marks.
TEST_F(ModemManagerOfAnotherType, AHugeErrorIsShownShortAsThePeersWords)
{
    Start(HostileModemManager::Mode::HugeError);
    ASSERT_TRUE(WaitUntil([&] { return Lists(*m_source, "Acme Voice 4G (7518)"); }, 30000));
    ProgressRecord call;
    DialToTheEnd(call);
    EXPECT_EQ(call.progress.EndedHow(), CallEnd::NotPlaced);
    const std::string& message = call.progress.Message();
    EXPECT_LT(message.size(), 400u);
    EXPECT_NE(message.find("(ModemManager: \"[2JRefused xxx"), std::string::npos) << message;
    EXPECT_EQ(message.find('\x1b'), std::string::npos);
    EXPECT_EQ(message.find("\xE2\x80\xAE"), std::string::npos);
}

// A service under ModemManager's name whose registered modem makes calls
// but never answers Call.Start (some modems answer the dial only once the
// far end does, or never). Records what the line asks of the call.
class StartlessModemManager : public ModemManagerStandIn
{
public:
    using ModemManagerStandIn::ModemManagerStandIn;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        const QString member = message.member();
        if (member == QLatin1String("GetManagedObjects")) {
            m_connection.send(OneVoiceModemListed(message));
        } else if (member == QLatin1String("GetAll")) {
            m_connection.send(message.createReply(QVariant::fromValue(
                QVariantMap { { QStringLiteral("State"), 8 }, { QStringLiteral("UnlockRequired"), 1u } })));
        } else if (member == QLatin1String("CreateCall")) {
            m_connection.send(message.createReply(QVariant::fromValue(
                QDBusObjectPath(QStringLiteral("/org/freedesktop/ModemManager1/Call/1")))));
        } else if (member == QLatin1String("Start")) {
            ++starts; // never answered
        } else {
            asked << member + QLatin1Char(' ') + message.path()
                    + (member == QLatin1String("DeleteCall")
                            ? QLatin1Char(' ') + message.arguments().value(0).value<QDBusObjectPath>().path()
                            : QString());
            m_connection.send(message.createReply());
        }
        return true;
    }

    int starts = 0;
    QStringList asked;
};

TEST(ModemManagerStartUnanswered, TheCallIsPlacedAtOnceAndStopHangsItUp)
{
    PrivateBus bus;
    StartlessModemManager modemManager(bus);
    modemManager.Serve();
    ipc::ModemManagerLineSource source(bus.Connect(), {}); // Start may take its 100 s
    ASSERT_TRUE(WaitUntil([&] { return Lists(source, "Acme Voice 4G (7518)"); }, 30000));
    ICallLine* line = source.FindLine("Acme Voice 4G (7518)");
    ProgressRecord call;
    line->Dial("0123", call.progress);
    // The call window (with Stop) opens once the call is made.
    ASSERT_TRUE(
        WaitUntil([&] { return call.progress.State() == CallState::Dialling || call.Ended(); }, 10000))
        << "still placing while Start is unanswered";
    EXPECT_TRUE(WaitUntil([&] { return modemManager.starts == 1; }, 10000));
    line->HangUp();
    EXPECT_EQ(call.progress.EndedHow(), CallEnd::HungUpHere);
    ASSERT_TRUE(WaitUntil([&] { return modemManager.asked.size() >= 2; }, 30000));
    EXPECT_EQ(modemManager.asked.join(QLatin1Char('|')).toStdString(),
        "Hangup /org/freedesktop/ModemManager1/Call/1|DeleteCall /org/freedesktop/ModemManager1/Modem/0 "
        "/org/freedesktop/ModemManager1/Call/1");
}

// A flood of modems announced one by one, as a ModemManager with many (or
// a hostile peer) sends them: the port box is rebuilt once a turn of the
// event loop, not once a modem; a model name of 100 KB becomes a text the
// port box holds, and the line is found by it.
TEST(ModemManagerFlood, ManyModemsAnnouncedOneByOneChangeTheListAFewTimes)
{
    PrivateBus bus;
    SilentModemManager modemManager(bus); // lists one modem
    modemManager.Serve();
    ipc::ModemManagerLineSource source(bus.Connect(), {});
    int changes = 0;
    source.SetChangedHandler([&] { ++changes; });
    ASSERT_TRUE(WaitUntil([&] { return Lists(source, "Acme Voice 4G (7518)"); }, 30000));
    changes = 0;
    constexpr int Flood = 500;
    using Interfaces = QMap<QString, QVariantMap>;
    for (int i = 0; i < Flood; ++i) {
        QDBusMessage added = InterfacesAdded();
        const QString model = i == 0 ? QString(100 * 1024, QLatin1Char('M')) : QStringLiteral("Flood 4G");
        added << QVariant::fromValue(
            QDBusObjectPath(QStringLiteral("/org/freedesktop/ModemManager1/Modem/%1").arg(i + 1)))
              << QVariant::fromValue(Interfaces { { QStringLiteral("org.freedesktop.ModemManager1.Modem"),
                                                      { { QStringLiteral("Model"), model },
                                                          { QStringLiteral("EquipmentIdentifier"),
                                                              QString::number(350000000000000LL + i) } } },
                     { QStringLiteral("org.freedesktop.ModemManager1.Modem.Voice"), QVariantMap {} } });
        ASSERT_TRUE(modemManager.Send(added));
    }
    ASSERT_TRUE(WaitUntil([&] { return source.LineNames().size() == Flood + 1; }, 60000))
        << source.LineNames().size();
    WaitUntil([] { return false; }, 200); // the last change's handler
    EXPECT_GT(changes, 0);
    EXPECT_LE(changes, Flood / 10) << "the port box was rebuilt per modem";
    const AnsiString longName = std::string(MobileModemNameLimit - 10, 'M') + "... (0000)";
    EXPECT_TRUE(Lists(source, longName));
    EXPECT_NE(source.FindModem(longName), nullptr);
}

TEST(ModemManagerSilent, AReplyThatNeverComesTimesOutWithAMessage)
{
    PrivateBus bus;
    SilentModemManager silent(bus);
    silent.Serve();

    ipc::ModemManagerLineSource::Limits limits;
    limits.reply = 1500;
    ipc::ModemManagerLineSource source(bus.Connect(), limits);
    ASSERT_TRUE(WaitUntil([&] { return Lists(source, "Acme Voice 4G (7518)"); }, 30000));
    ProgressRecord call;
    source.FindLine("Acme Voice 4G (7518)")->Dial("0123", call.progress);
    EXPECT_FALSE(call.Ended()); // Dial returns before any answer
    ASSERT_TRUE(WaitUntil([&] { return call.Ended(); }, 30000));
    EXPECT_EQ(call.progress.EndedHow(), CallEnd::NotPlaced);
    EXPECT_EQ(call.progress.Message(), ModemManagerTimeoutMessage(2));

    // The object manager's word that the modem left takes it off the list.
    QDBusMessage removed = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ModemManager1"),
        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("InterfacesRemoved"));
    removed << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/ModemManager1/Modem/0")))
            << QStringList { QStringLiteral("org.freedesktop.ModemManager1.Modem.Voice"),
                   QStringLiteral("org.freedesktop.ModemManager1.Modem") };
    ASSERT_TRUE(silent.Send(removed));
    EXPECT_TRUE(WaitUntil([&] { return source.LineNames().empty(); }, 30000));
}

} // namespace
