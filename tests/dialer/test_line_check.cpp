// The report of `tellaro --check-lines` from what each line's check found:
// the serial ports as their opener saw them, the desktop's tel: handler,
// the socket tables at baresip's control port and ModemManager's answer.
// The real ports, sockets and buses are in tests/app.

#include "dialer/BaresipAddress.h"
#include "dialer/BaresipListener.h"
#include "dialer/LineCheck.h"
#include "dialer/LocalUser.h"
#include "dialer/ModemManagerMessages.h"
#include "dialer/ModemManagerTypes.h"

#include "support/ListeningSocketOf.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace tellaro;
using tellaro::test::ListeningSocketOf;
using Finding = SerialPortCheck::Finding;

namespace {

// Serial ports whose checks the test names; a dial never opens one here.
class CannedPorts : public ISerialPortOpener
{
public:
    // Checking lines must not go down the path that dials, so a call here fails the test. The null
    // pointer only satisfies the signature.
    std::unique_ptr<ISerialPort> Open(const std::string&) override
    {
        ADD_FAILURE() << "a check opens no port for a dial";
        return nullptr;
    }
    // A port the test gave no device for yields an empty path, which stands for nothing known.
    std::string RealDevicePath(const std::string& portName) const override
    {
        const auto found = devices.find(portName);
        return found == devices.end() ? std::string() : found->second;
    }
    SerialPortCheck Check(const std::string& portName) const override
    {
        // Noted before the lookup, so ports without a prepared answer are recorded too, in the
        // order they were asked for.
        looked.push_back(portName);
        const auto found = checks.find(portName);
        if (found != checks.end())
            return found->second;
        SerialPortCheck missing;
        missing.finding = Finding::Missing;
        // The last digit counts from 1 and the device from 0: COM3 ends in '3', and '3' - '1'
        // gives /dev/ttyS2. The name must not be empty, because back() reads its last character.
        missing.path = "/dev/ttyS" + std::to_string(portName.back() - '1');
        return missing;
    }

    // Both maps have the port name as their key, but answer different questions: checks says what
    // looking at the port finds, devices which device the name leads to. A test can fill one
    // without the other.
    std::map<std::string, SerialPortCheck> checks;
    std::map<std::string, std::string> devices;
    // Mutable because Check is const in the interface, yet has to record its calls.
    mutable std::vector<std::string> looked;
};

// Sets only the fields most tests need. The group, the system's error, the lock file and its
// holder keep their defaults until a test fills them in.
SerialPortCheck Port(Finding finding, std::string path, std::string linkTarget = {}, std::string device = {})
{
    SerialPortCheck check;
    check.finding = finding;
    check.path = std::move(path);
    check.linkTarget = std::move(linkTarget);
    check.device = std::move(device);
    return check;
}

ListenerTables Tables(std::vector<ListeningSocket> sockets)
{
    // The sockets are captured by copy, so the function stays usable after the argument is gone.
    // It ignores the address and port it is asked about and returns the whole list: picking out
    // the sockets that matter is left to the code under test. The result always holds a value,
    // which means that the tables could be read, even when the list is empty.
    return [sockets](std::string_view, std::uint16_t) { return std::optional(ListeningSockets(sockets)); };
}

// Makes a modem that needs no unlocking; tests of locked SIM cards change unlockRequired
// afterwards. The line's name in the report is the model with the last four characters of the
// identifier: "Acme Voice 4G" with 356938035647518 becomes "Acme Voice 4G (7518)".
ModemManagerFindings::Modem Modem(std::string path, std::string model, std::string id, MmModemState state,
    std::vector<std::string> ports = {})
{
    ModemManagerFindings::Modem m;
    m.modem.objectPath = std::move(path);
    m.modem.model = std::move(model);
    m.modem.equipmentIdentifier = std::move(id);
    m.modem.ports = std::move(ports);
    m.status.state = static_cast<int>(state);
    m.status.unlockRequired = static_cast<unsigned>(MmModemLock::None);
    return m;
}

// A bus that was reached and a list that was read, with no error set. Tests of failures start from
// this and then fill in errorName or problem, which takes precedence over the empty list.
ModemManagerFindings Running(std::vector<ModemManagerFindings::Modem> modems, std::string bus = "system bus")
{
    ModemManagerFindings found;
    found.bus = std::move(bus);
    found.busReached = true;
    found.modems = std::move(modems);
    return found;
}

// Every line ready but the ones each test sets up otherwise.
struct Fixture
{
    Fixture()
    {
        // name[3] is the digit, and one less gives the device's number: '1' - 1 is '0', so COM1 is
        // /dev/ttyS0 and COM4 is /dev/ttyS3.
        for (const char* name : { "COM1", "COM2", "COM3", "COM4" })
            ports.checks[name] = Port(Finding::Ready, std::string("/dev/ttyS") + char(name[3] - 1));
        inputs.programFolder = "/home/ann/Tellaro/";
        // The inputs point at this object's own ports member, so a copied Fixture would go on
        // using the ports of the one it was copied from. The tests build it in place.
        inputs.ports = &ports;
        inputs.telHandler = { true, "org.gnome.Calls.desktop", false };
        inputs.baresipItem = "SIP (baresip)";
        inputs.tables = Tables({ ListeningSocketOf("127.0.0.1", 4444, CurrentUserId()) });
        inputs.modemManager = Running({});
    }

    // Runs the whole check and picks one entry by its name. The results are kept in the member
    // because a reference into them is returned; the next call replaces them and ends that
    // reference. Set the inputs up before calling.
    const LineCheck& Only(const std::string& item)
    {
        checks = CheckLines(inputs);
        for (const LineCheck& check : checks)
            if (check.item == item)
                return check;
        // ADD_FAILURE does not stop the test, so something valid must still be returned. The
        // static empty entry outlives the call, and the caller's ASSERT on the number of details
        // then ends the test before it reads one.
        ADD_FAILURE() << "no entry " << item;
        static const LineCheck none;
        return none;
    }

    CannedPorts ports;
    LineCheckInputs inputs;
    std::vector<LineCheck> checks;
};

// The report names the user who runs the tests, which differs between computers, so expected texts
// ask for the name instead of spelling it out.
std::string Me()
{
    return UserName(CurrentUserId());
}

std::string Replaced(std::string text, const std::string& what, const std::string& with)
{
    // The search goes on behind the inserted text. Otherwise a replacement that holds the searched
    // word, such as a user called USER1 put in for USER, would be found again without end. The
    // searched text must not be empty, since that matches at every place.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

TEST(LineCheck, ReportsEveryLineOfThePortBoxInItsOrder)
{
    Fixture f;
    // A link in the program folder whose target is gone: the link target is given but no device
    // behind it.
    f.ports.checks["COM1"] = Port(Finding::Missing, "/home/ann/Tellaro/COM1", "/dev/ttyUSB7");
    SerialPortCheck denied = Port(Finding::NoAccess, "/dev/ttyS1");
    denied.group = "dialout";
    denied.systemError = "Permission denied";
    f.ports.checks["COM2"] = denied;
    f.ports.checks["COM3"] = Port(Finding::Ready, "/home/ann/Tellaro/COM3", "/dev/ttyACM0", "/dev/ttyACM0");
    // COM4 leads to ttyUSB2, which the Acme modem below lists among its ports. That alone makes
    // the line not ready, although the fixture's own check for COM4 says Ready.
    f.ports.devices["COM4"] = "/dev/ttyUSB2";
    f.inputs.tables = Tables({ ListeningSocketOf("0.0.0.0", 4444, CurrentUserId()) });
    ModemManagerFindings::Modem locked = Modem(
        "/org/freedesktop/ModemManager1/Modem/3", "Zeta LTE", "990000862471854", MmModemState::Locked);
    locked.status.unlockRequired = static_cast<unsigned>(MmModemLock::SimPin);
    // Listed by ModemManager in another order than the port box's.
    f.inputs.modemManager = Running({ locked,
        Modem("/org/freedesktop/ModemManager1/Modem/0", "Acme Voice 4G", "356938035647518",
            MmModemState::Registered, { "ttyUSB2", "cdc-wdm0" }) });

    const std::vector<LineCheck> checks = CheckLines(f.inputs);
    // The word USER stands where the report names the user and is replaced before the comparison.
    // The modems come after the ModemManager entry in the order of their names, Acme before Zeta,
    // though Zeta was listed first.
    const std::string expected = R"REPORT(COM1: not ready
  /home/ann/Tellaro/COM1 is a link to /dev/ttyUSB7, which does not exist.
COM2: not ready
  /dev/ttyS1: this user ("USER") may not open it (Permission denied). It belongs to the group "dialout", whose members may: sudo adduser USER dialout, then log in again.
COM3: ready
  /home/ann/Tellaro/COM3 (a link to /dev/ttyACM0) is a serial port this user can open, in use by no other program. (Nothing was sent to it: whether a modem answers there shows when you dial.)
COM4: not ready
  COM4 leads to /dev/ttyUSB2. COM4 is the modem "Acme Voice 4G (7518)", which the system's modem manager drives: Tellaro does not write to its port. Choose "Acme Voice 4G (7518)" in the port box to dial with it.
Phone app: ready
  tel: links go to org.gnome.Calls.desktop.
SIP (baresip): ready
  A program of yours ("USER") listens at baresip's control port 127.0.0.1:4444.
  Warning: baresip's control port listens on all addresses (0.0.0.0:4444), so any computer that reaches this one can place calls on your SIP account through it. In baresip's config file (~/.baresip/config), change the line "ctrl_tcp_listen	0.0.0.0:4444" to "ctrl_tcp_listen	127.0.0.1:4444" and start baresip again.
ModemManager: running on the system bus, 2 voice modems
Acme Voice 4G (7518): ready
  Registered with a mobile network.
Zeta LTE (1854): not ready
  The SIM card of Zeta LTE (1854) is locked. Unlock it with its PIN (for example with "mmcli --sim=0 --pin=1234", your PIN in place of 1234) and dial again.
)REPORT";
    EXPECT_EQ(LineCheckText(checks), Replaced(expected, "USER", Me()));
    EXPECT_EQ(LineCheckExitStatus(checks), 0) << "lines not ready are what the check found, not a failure";
    // The port ModemManager drives is not even opened, as a dial writes
    // nothing to it.
    EXPECT_EQ(f.ports.looked, (std::vector<std::string> { "COM1", "COM2", "COM3" }));
}

// What each finding of a serial port means for the line, and that the
// report names what the finding holds.
TEST(LineCheck, SerialPortFindings)
{
    struct Case
    {
        Finding finding;
        LineReadiness readiness;
        // A part of the paragraph, searched for anywhere in it, so that the wording around it is
        // free to differ.
        std::string says;
    };
    const Case cases[] = {
        { Finding::Ready, LineReadiness::Ready, "/dev/ttyS2 is a serial port this user can open" },
        { Finding::NotChecked, LineReadiness::CannotTell, "cannot be looked at" },
#ifdef _WIN32
        { Finding::Missing, LineReadiness::NotReady,
            "/dev/ttyS2 does not exist: this computer has no serial port COM3 (Device Manager lists the "
            "ports it "
            "has, under Ports)." },
#else
        { Finding::Missing, LineReadiness::NotReady,
            "/dev/ttyS2 does not exist. Link the modem's serial device as COM3 in the program folder, e.g. "
            "ln -s "
            "/dev/ttyACM0 /home/ann/Tellaro/COM3" },
#endif
        { Finding::NotADevice, LineReadiness::NotReady, "/dev/ttyS2 is not a device" },
        { Finding::NoAccess, LineReadiness::NotReady, "may not open it (Permission denied)." },
        { Finding::NoHardware, LineReadiness::NotReady, "no serial port behind it (Input/output error)" },
        { Finding::HeldByLockFile, LineReadiness::NotReady,
            "in use: the lock file /var/lock/LCK..ttyS2 names the running process 4321." },
        { Finding::HeldByProgram, LineReadiness::NotReady, "in use: another program holds it for itself" },
        { Finding::NotATerminal, LineReadiness::NotReady, "is a device, but not a serial port" },
        { Finding::CannotOpen, LineReadiness::NotReady, "cannot be opened (Input/output error)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // Each case gets a fixture of its own, so nothing set for one finding is left over for the
        // next.
        Fixture f;
        SerialPortCheck port = Port(c.finding, "/dev/ttyS2");
        // The lock file, its holder and a system error are set for each finding, also where the
        // message has no use for them; the case's own text shows which of them must be named.
        port.lockFile = "/var/lock/LCK..ttyS2";
        port.holder = 4321;
        port.systemError = c.finding == Finding::NoAccess ? "Permission denied" : "Input/output error";
        f.ports.checks["COM3"] = port;
        const LineCheck& check = f.Only("COM3");
        EXPECT_EQ(check.readiness, c.readiness);
        // Stops the case unless there is exactly one paragraph, since the next line reads the
        // first one.
        ASSERT_EQ(check.details.size(), 1u);
        EXPECT_NE(check.details[0].find(c.says), std::string::npos) << check.details[0];
        // A line that is not ready, or of which nothing can be told, is still a check that worked.
        // The failed flag is kept apart from the readiness.
        EXPECT_FALSE(check.failed);
    }
}

TEST(LineCheck, PhoneApp)
{
    struct Case
    {
        TelHandler handler;
        LineReadiness readiness;
        std::string says;
    };
#ifdef _WIN32
    // The advice on choosing a phone app depends on the system, so the expected text is picked by
    // the same platform switch as the cases that use it.
    const std::string how
        = "Choose your phone app in Settings, Apps, Default apps: the app for the link type TEL.";
#else
    const std::string how = "Choose your phone app with: xdg-mime default APP.desktop x-scheme-handler/tel";
#endif
    // The handler's fields are whether the system could be asked, the name it gave, and whether
    // that is Tellaro itself. An empty name from a system that answered means no handler, so not
    // ready; with no answer the result is that it cannot be told. A Windows command line is shown
    // as it is, quotes included.
    const Case cases[] = {
        { { true, "org.gnome.Calls.desktop", false }, LineReadiness::Ready,
            "tel: links go to org.gnome.Calls.desktop." },
        { { true, "\"C:\\Program Files\\Phone\\phone.exe\" \"%1\"", false }, LineReadiness::Ready,
            "tel: links go to \"C:\\Program Files\\Phone\\phone.exe\" \"%1\"." },
        { { true, "", false }, LineReadiness::NotReady, "takes phone (tel:) links. " + how },
        // Tellaro itself would only get its own call back.
        { { true, "tellaro.desktop", true }, LineReadiness::NotReady,
            "tel: links go to Tellaro itself (tellaro.desktop), which is no phone app: a call handed over "
            "would "
            "only come back. "
                + how },
        { { false, "", false }, LineReadiness::CannotTell, "only when the call is handed over" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        Fixture f;
        f.inputs.telHandler = c.handler;
        const LineCheck& check = f.Only("Phone app");
        EXPECT_EQ(check.readiness, c.readiness);
        ASSERT_EQ(check.details.size(), 1u);
        EXPECT_NE(check.details[0].find(c.says), std::string::npos) << check.details[0];
        EXPECT_FALSE(check.failed);
    }
}

TEST(LineCheck, BaresipsControlPort)
{
    const std::uint32_t me = CurrentUserId();
    // Any id but the current user's will do, and it need not belong to an account: the expected
    // text gets its name from the same UserName call.
    const std::uint32_t other = me + 1;
    struct Case
    {
        const char* what;
        const char* variable;
        // No value means that the system has no tables to read, which gives CannotTell. A list
        // without a matching socket means that nothing listens, which gives NotReady.
        std::optional<std::vector<ListeningSocket>> sockets;
        LineReadiness readiness;
        std::string says;
        bool warns;
    };
    // An own program at the exact address is not enough: when another user's socket on all
    // addresses shares the port, the line is not ready. A variable naming another computer is
    // refused even though a local socket has the same port number.
    const Case cases[] = {
        { "this user's baresip", nullptr, std::vector { ListeningSocketOf("127.0.0.1", 4444, me) },
            LineReadiness::Ready, "A program of yours", false },
        { "on all addresses", nullptr, std::vector { ListeningSocketOf("0.0.0.0", 4444, me) },
            LineReadiness::Ready, "A program of yours", true },
        { "on all IPv6 addresses, which take IPv4 too", nullptr,
            std::vector { ListeningSocketOf("::", 4444, me) }, LineReadiness::Ready, "A program of yours",
            true },
        { "nothing on the port", nullptr, std::vector { ListeningSocketOf("127.0.0.1", 5060, me) },
            LineReadiness::NotReady, "Nothing listens at baresip's control port 127.0.0.1:4444", false },
        { "another user's program", nullptr,
            std::vector {
                ListeningSocketOf("127.0.0.1", 4444, me), ListeningSocketOf("0.0.0.0", 4444, other) },
            LineReadiness::NotReady, "A program of the user \"" + UserName(other) + "\" listens", false },
        { "the port the variable names", "127.0.0.2:5555",
            std::vector { ListeningSocketOf("127.0.0.2", 5555, me) }, LineReadiness::Ready, "127.0.0.2:5555",
            false },
        { "a variable that names another computer", "192.0.2.1:4444",
            std::vector { ListeningSocketOf("0.0.0.0", 4444, me) }, LineReadiness::NotReady,
            "TELLARO_BARESIP", false },
        { "no socket tables on this system", nullptr, std::nullopt, LineReadiness::CannotTell,
            "does not show who listens", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.inputs.baresipVariable = c.variable;
        // Unlike Tables, this can also return no value. Capturing the case by reference is fine
        // because the function is used only within this round of the loop.
        f.inputs.tables = [&c](std::string_view, std::uint16_t) -> std::optional<ListeningSockets> {
            if (!c.sockets)
                return std::nullopt;
            return ListeningSockets(*c.sockets);
        };
        const LineCheck& check = f.Only("SIP (baresip)");
        EXPECT_EQ(check.readiness, c.readiness);
        ASSERT_EQ(check.details.size(), 1u);
        EXPECT_NE(check.details[0].find(c.says), std::string::npos) << check.details[0];
        // Compares presence with expectation, so an unwanted warning fails just as a missing one
        // does.
        EXPECT_EQ(!check.warning.empty(), c.warns) << check.warning;
        EXPECT_FALSE(check.failed) << "an answer the system gave is no failed check";
    }
}

// A dial warns of a control port open to other computers with the same
// words, and which line to change to what.
TEST(LineCheck, WarnsOfAnOpenControlPortAsTheDialDoes)
{
    Fixture f;
    // An IPv6 address is written in brackets to keep its colons apart from the one before the
    // port; the parsed host below is without them.
    f.inputs.baresipVariable = "[::1]:4445";
    f.inputs.tables = Tables({ ListeningSocketOf("::", 4445, CurrentUserId()) });
    const LineCheck& check = f.Only("SIP (baresip)");
    BaresipAddress address;
    address.host = "::1";
    address.port = 4445;
    // The expected warning is made for a socket of user 0, while the one checked belongs to the
    // current user: who owns the socket must not change the words.
    EXPECT_EQ(check.warning, OpenControlPortWarning(ListeningSocketOf("::", 4445, 0), address));
    // Checked in full as well, because comparing with the shared function alone would not notice a
    // wrong line. The key and the address are separated by a tab, and only the address changes,
    // from [::] to [::1], with the port kept.
    EXPECT_NE(check.warning.find(
                  "change the line \"ctrl_tcp_listen\t[::]:4445\" to \"ctrl_tcp_listen\t[::1]:4445\""),
        std::string::npos)
        << check.warning;
}

TEST(LineCheck, ModemManagerAndItsModems)
{
    struct Case
    {
        const char* what;
        ModemManagerFindings found;
        std::string report; // the entries after SIP's
        int exitStatus;
    };
    // Not made with Running, which would mark the bus as reached. Without a bus there can be no
    // ModemManager, and that is an answer, so the exit status is 0.
    ModemManagerFindings noBus;
    noBus.bus = "system bus";
    ModemManagerFindings absent = Running({}, "session bus");
    // The bus answered that nobody has the service's name. That settles the question, so it
    // reports "not running" with exit status 0, unlike the errors below.
    absent.errorName = "org.freedesktop.DBus.Error.ServiceUnknown";
    ModemManagerFindings silent = Running({});
    // Here ModemManager may be running but did not answer, so the modems remain unknown: "not
    // checked" and exit status 1. The limit of 10 seconds is repeated in the message.
    silent.errorName = "org.freedesktop.DBus.Error.NoReply";
    silent.limitSeconds = 10;
    ModemManagerFindings refusing = Running({});
    refusing.errorName = "org.freedesktop.DBus.Error.AccessDenied";
    // The line break must come out as a space, giving "Rejected send message", so that text from
    // outside cannot break up the report's lines.
    refusing.errorMessage = "Rejected\nsend message";
    ModemManagerFindings garbled = Running({});
    // A reply of the wrong type arrives as a finished sentence in problem, and the report shows it
    // unchanged.
    garbled.problem = UnexpectedReplyMessage("GetManagedObjects", "a{oa{sa{sv}}}", "s");
    ModemManagerFindings::Modem blocked
        = Modem("/org/freedesktop/ModemManager1/Modem/4", "Blocked", "0004", MmModemState::Locked);
    // A SIM that asks for its PUK gets a message of its own, not the advice to enter a PIN.
    blocked.status.unlockRequired = static_cast<unsigned>(MmModemLock::SimPuk);
    ModemManagerFindings::Modem noSim
        = Modem("/org/freedesktop/ModemManager1/Modem/5", "NoSim", "0005", MmModemState::Failed);
    // The Failed state alone does not say what is wrong; the reason is what selects the message
    // about the missing SIM card.
    noSim.status.failedReason = static_cast<unsigned>(MmModemStateFailedReason::SimMissing);
    // The modems are listed here in another order than the report's, which sorts them by name from
    // Blocked to Starting. Disabled counts as ready because a dial switches the modem on, while
    // Enabling does not. Connected is reported like Registered.
    const Case cases[] = {
        { "no system bus", noBus, "ModemManager: not running (there is no system bus)\n", 0 },
        { "not on its bus", absent, "ModemManager: not running on the session bus\n", 0 },
        { "running without voice modems", Running({}),
            "ModemManager: running on the system bus, 0 voice modems\n", 0 },
        { "no answer in time", silent,
            "ModemManager: not checked\n  " + ModemManagerTimeoutMessage(10) + "\n", 1 },
        { "an error instead of the list", refusing,
            "ModemManager: not checked\n  ModemManager on the system bus answered with the error "
            "\"org.freedesktop.DBus.Error.AccessDenied\": \"Rejected send message\".\n",
            1 },
        { "a list of another type", garbled, "ModemManager: not checked\n  " + garbled.problem + "\n", 1 },
        { "each state a modem can be in",
            Running({ Modem("/org/freedesktop/ModemManager1/Modem/1", "Off", "0001", MmModemState::Disabled),
                Modem("/org/freedesktop/ModemManager1/Modem/2", "Starting", "0002", MmModemState::Enabling),
                Modem("/org/freedesktop/ModemManager1/Modem/3", "Searching", "0003", MmModemState::Searching),
                blocked, noSim,
                Modem(
                    "/org/freedesktop/ModemManager1/Modem/6", "Calling", "0006", MmModemState::Connected) }),
            "ModemManager: running on the system bus, 6 voice modems\n"
            "Blocked (0004): not ready\n  "
                + SimBlockedMessage("Blocked (0004)")
                + "\n"
                  "Calling (0006): ready\n  Registered with a mobile network.\n"
                  "NoSim (0005): not ready\n  "
                + NoSimMessage("NoSim (0005)")
                + "\n"
                  "Off (0001): ready\n  Switched off: a dial switches it on first.\n"
                  "Searching (0003): not ready\n  "
                + NotRegisteredMessage("Searching (0003)")
                + "\n"
                  "Starting (0002): not ready\n  "
                + ModemStillStartingMessage("Starting (0002)") + "\n",
            0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.inputs.modemManager = c.found;
        const std::vector<LineCheck> checks = CheckLines(f.inputs);
        const std::string text = LineCheckText(checks);
        const std::string sipEntry = "SIP (baresip): ready\n";
        // Cuts off the entries before ModemManager's. The search starts behind SIP's heading, so
        // the line break it finds ends SIP's one line of detail, and the text after it is what the
        // case describes. This relies on the fixture's SIP line being ready without a warning,
        // which would add a line.
        const std::size_t after = text.find('\n', text.find(sipEntry) + sipEntry.size());
        ASSERT_NE(after, std::string::npos) << text;
        EXPECT_EQ(text.substr(after + 1), c.report);
        EXPECT_EQ(LineCheckExitStatus(checks), c.exitStatus);
    }
}

// Where the system has no ModemManager (Windows), the report has no entry
// for it, and nothing after SIP's.
TEST(LineCheck, NoModemManagerEntryWhereThereIsNone)
{
    Fixture f;
    // An empty optional means that the system has no ModemManager at all. That differs from
    // findings without a bus, which still give an entry saying that it is not running.
    f.inputs.modemManager.reset();
    const std::vector<LineCheck> checks = CheckLines(f.inputs);
    // back() on an empty list is undefined, so the test stops here if there are no entries.
    ASSERT_FALSE(checks.empty());
    EXPECT_EQ(checks.back().item, "SIP (baresip)");
    // Four COM ports, the phone app and SIP.
    EXPECT_EQ(checks.size(), 6u);
}

// A paragraph of several lines (baresip's config lines) is indented line by
// line; an empty line stays empty.
TEST(LineCheck, ParagraphsOfSeveralLinesAreIndentedLineByLine)
{
    // Built by hand, without CheckLines, so that only the layout of the text is tested.
    LineCheck check;
    check.item = "SIP (baresip)";
    check.readiness = LineReadiness::NotReady;
    check.details = { "first\n\nmodule_app\tctrl_tcp.so" };
    // The two spaces go before "first" and "module_app" but not on the empty line between them,
    // and the tab inside the config line is kept so that it can be copied as it stands.
    EXPECT_EQ(LineCheckText(std::vector { check }),
        "SIP (baresip): not ready\n  first\n\n  module_app\tctrl_tcp.so\n");
}

} // namespace
