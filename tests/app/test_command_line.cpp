// The program's own options, run as a user runs them: the built program
// copied into a program folder of the test's, with only the environment the
// test gives it (no display among it). --check-lines looks at real lines: a
// pseudo-terminal as COM3, a real baresip on loopback, the desktop's tel:
// handler in a private XDG folder, ModemManager's test mode with the
// scripted modem on a private bus.
//
// TELLARO_UPDATE_COMMAND_LINE_CASES=1 writes the outputs as they are now
// into tests/data/command-line (to review with git diff).

#ifndef _WIN32

#include "support/BaresipProcess.h"
#include "support/GoldenFolders.h"
#include "support/PseudoModem.h"
#include "support/TempFolder.h"
#include "support/TestModemManager.h"
#include "support/ToolRunner.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;
using tellaro::test::BaresipProcess;
using tellaro::test::FreeLoopbackPort;
using tellaro::test::PseudoModem;
using tellaro::test::ReadFile;
using tellaro::test::RunTool;
using tellaro::test::TempFolder;
using tellaro::test::ToolOptions;
using tellaro::test::ToolRun;
using tellaro::test::WaitUntil;

namespace {

const fs::path Golden = fs::path(TELLARO_SOURCE_DIR) / "tests/data/command-line";

bool Updating()
{
    return std::getenv("TELLARO_UPDATE_COMMAND_LINE_CASES") != nullptr;
}

// Compares text with the golden file name, or writes it there when updating.
void ExpectGolden(const std::string& name, const std::string& text)
{
    if (Updating()) {
        tellaro::test::WriteFile(Golden / name, text);
        return;
    }
    ASSERT_TRUE(fs::exists(Golden / name)) << name;
    EXPECT_EQ(text, ReadFile(Golden / name)) << name;
}

std::string Replaced(std::string text, const std::string& what, const std::string& with)
{
    if (what.empty())
        return text;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

std::string UserName()
{
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? entry->pw_name : "";
}

// A program folder of the test's own, with the built program in it: the
// program looks for everything beside its program file.
class ProgramFolder
{
public:
    ProgramFolder()
    {
        fs::copy_file(TELLARO_EXE, Program());
        fs::create_directories(m_home.Path() + "config");
        fs::create_directories(m_home.Path() + "data/applications");
        fs::create_directories(m_home.Path() + "empty");
    }

    std::string Path() const { return m_folder.Path(); }
    std::string Program() const { return m_folder.File("tellaro"); }
    const TempFolder& Folder() const { return m_folder; }

    // The desktop's program for tel: links: a desktop entry in the private
    // data folder made the default in the private configuration.
    void SetTelHandler(const std::string& entry, const std::string& exec)
    {
        tellaro::test::WriteFile(m_home.Path() + "data/applications/" + entry,
            "[Desktop Entry]\nType=Application\nName=Phone\nExec=" + exec
                + " %u\nMimeType=x-scheme-handler/tel;\n");
        tellaro::test::WriteFile(m_home.Path() + "config/mimeapps.list",
            "[Default Applications]\nx-scheme-handler/tel=" + entry + "\n");
    }

    // The environment of a user's shell, less the display: the private home
    // and XDG folders (the system's applications left out, so that what a
    // machine has installed counts for nothing), and no system bus.
    std::vector<std::string> Environment() const
    {
        return { "HOME=" + m_home.Path(), "XDG_CONFIG_HOME=" + m_home.Path() + "config",
            "XDG_CONFIG_DIRS=" + m_home.Path() + "empty", "XDG_DATA_HOME=" + m_home.Path() + "data",
            "XDG_DATA_DIRS=" + m_home.Path() + "empty",
            "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + m_home.Path() + "no-system-bus" };
    }

    ToolRun Run(const std::vector<std::string>& args, std::vector<std::string> extra = {}) const
    {
        ToolOptions options;
        options.folder = m_home.Path();
        options.environment = Environment();
        options.environment.insert(options.environment.end(), extra.begin(), extra.end());
        return RunTool(Program(), args, options);
    }

private:
    TempFolder m_folder;
    TempFolder m_home;
};

// The options that print and end, with no display: each the same wherever
// it runs.
TEST(CommandLine, OptionsThatPrintAndEnd)
{
    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string out; // a golden file's name, or the text itself
        std::string err;
    };
    const std::string version = std::string("Tellaro ") + TELLARO_PROJECT_VERSION + "\n";
    const Case cases[] = {
        { { "--help" }, 0, "help.txt", "" },
        { { "-h" }, 0, "help.txt", "" },
        { { "--version" }, 0, version, "" },
        { { "--foo" }, 2, "", "unknown-option.txt" },
        { { "-" }, 2, "", "tellaro: unknown option \"-\"\n" },
        { { "--Help" }, 2, "", "tellaro: unknown option \"--Help\"\n" },
        // A command takes nothing after it: a link after --check-lines is
        // not silently dropped.
        { { "--check-lines", "tel:123" }, 2, "",
            "tellaro: --check-lines takes nothing after it (\"tel:123\")\n" },
        { { "--version", "--help" }, 2, "", "tellaro: --version takes nothing after it (\"--help\")\n" },
    };
    ProgramFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ToolRun run = folder.Run(c.args);
        EXPECT_EQ(run.status, c.status);
        if (c.out.ends_with(".txt")) {
            ExpectGolden(c.out, run.out);
        } else {
            EXPECT_EQ(run.out, c.out);
        }
        if (c.err.ends_with(".txt")) {
            ExpectGolden(c.err, run.err);
        } else if (c.status == 2) {
            // The error, then the usage's lines and where to read more.
            EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.err) << run.err;
            EXPECT_TRUE(run.err.ends_with("Try \"tellaro --help\" for more.\n")) << run.err;
        } else {
            EXPECT_EQ(run.err, c.err);
        }
    }
}

// Output that cannot be written is an error, not a silent success.
TEST(CommandLine, OutputThatCannotBeWritten)
{
    ProgramFolder folder;
    for (const char* option : { "--help", "--version", "--check-lines" }) {
        SCOPED_TRACE(option);
        ToolOptions options;
        options.environment = folder.Environment();
        options.outFile = "/dev/full";
        const ToolRun run = RunTool(folder.Program(), { option }, options);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tellaro: The output could not be written.\n");
    }
}

// --help names every variable of the program's environment that the README
// documents.
TEST(CommandLine, HelpNamesTheVariablesTheReadmeNames)
{
    const std::string readme = ReadFile(fs::path(TELLARO_SOURCE_DIR) / "README.md");
    const std::regex variable(R"(\b(TELLARO_[A-Z_]+|QT_[A-Z_]+)=)");
    std::set<std::string> named;
    for (std::sregex_iterator it(readme.begin(), readme.end(), variable), end; it != end; ++it)
        named.insert((*it)[1]);
    ASSERT_FALSE(named.empty());
    ProgramFolder folder;
    const ToolRun help = folder.Run({ "--help" });
    for (const std::string& name : named)
        EXPECT_NE(help.out.find(name), std::string::npos) << name;
}

// An argument that is no option stays what it always was: the link of a
// start (a start that, here, finds no display and says so), however
// little of a link it is.
TEST(CommandLine, AnythingButAnOptionStartsTheProgram)
{
    ProgramFolder folder;
    for (const std::string arg : { "tel:+44-20-7946-0958", "callto:0190 5678", "http://example.org", "" }) {
        SCOPED_TRACE(arg);
        const ToolRun run = folder.Run({ arg });
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Tellaro needs a desktop to show its window on"), std::string::npos)
            << run.err;
    }
}

// --check-lines in a program folder whose COM1 leads nowhere, COM2 is a
// file, COM3 a pseudo-terminal and COM4 /dev/null, with the other lines as
// each case sets them up.
class CheckLines : public ::testing::Test
{
protected:
    CheckLines()
    {
        fs::create_symlink(m_folder.Path() + "ttyUSB9", m_folder.Path() + "COM1");
        m_folder.Folder().Write("COM2", "not a modem");
        m_modem.LinkAs(m_folder.Path() + "COM3");
        fs::create_symlink("/dev/null", m_folder.Path() + "COM4");
    }

    // The report with what differs from run to run named.
    std::string Stable(const std::string& text) const
    {
        std::string stable = Replaced(text, m_folder.Path(), "FOLDER/");
        stable = Replaced(stable, fs::canonical(m_modem.PortPath()).string(), "PTY");
        stable = Replaced(stable, ":" + std::to_string(m_port), ":PORT");
        return Replaced(stable, "\"" + UserName() + "\"", "\"USER\"");
    }

    ToolRun Check(std::vector<std::string> extra = {}) const
    {
        extra.push_back("TELLARO_BARESIP=127.0.0.1:" + std::to_string(m_port));
        return m_folder.Run({ "--check-lines" }, extra);
    }

    ProgramFolder m_folder;
    PseudoModem m_modem;
    quint16 m_port = FreeLoopbackPort();
};

TEST_F(CheckLines, NothingSetUp)
{
    const ToolRun run = Check();
    EXPECT_EQ(run.status, 0) << "lines that are not ready are no failed check";
    EXPECT_EQ(run.err, "");
    ExpectGolden("check-lines-nothing-set-up.txt", Stable(run.out));
}

TEST_F(CheckLines, BaresipOnLoopbackAndAPhoneApp)
{
    m_folder.SetTelHandler("org.example.Phone.desktop", "/bin/true");
    BaresipProcess baresip(FreeLoopbackPort(), m_port, "<sip:200@127.0.0.1>;regint=0");
    ASSERT_TRUE(baresip.WaitReady()) << baresip.Log();
    const ToolRun run = Check();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    ExpectGolden("check-lines-baresip-on-loopback.txt", Stable(run.out));
}

// baresip's own default opens its control port to every computer; Tellaro
// made the tel: handler would get its own calls back.
TEST_F(CheckLines, BaresipOnAllAddressesAndTellaroAsThePhoneApp)
{
    m_folder.SetTelHandler("tellaro.desktop", m_folder.Program());
    BaresipProcess baresip(FreeLoopbackPort(), m_port, "<sip:200@127.0.0.1>;regint=0", "0.0.0.0");
    ASSERT_TRUE(baresip.WaitReady()) << baresip.Log();
    const ToolRun run = Check();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    ExpectGolden("check-lines-baresip-on-all-addresses.txt", Stable(run.out));
}

TEST_F(CheckLines, ModemManagerOnTheSessionBus)
{
    TempFolder logs;
    tellaro::test::PrivateBus bus;
    const std::vector<std::string> session
        = { "TELLARO_MODEMMANAGER_BUS=session", "DBUS_SESSION_BUS_ADDRESS=" + bus.Address().toStdString() };
    {
        // The bus without ModemManager on it.
        const ToolRun run = Check(session);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("\nModemManager: not running on the session bus\n"), std::string::npos)
            << run.out;
    }
    tellaro::test::TestModemManager modemManager(bus, QString::fromStdString(logs.File("ModemManager.log")));
    const QString port = QStringLiteral("abstract:tellaro-check-lines-%1").arg(::getpid());
    tellaro::test::AtModemResponder responder(port, QString::fromStdString(logs.Path()),
        { QStringLiteral("--imei"), QStringLiteral("356938035647001"), QStringLiteral("--scenario"),
            QStringLiteral("answer") });
    ASSERT_TRUE(modemManager.AddModem(QStringLiteral("tellaro-check-lines"), port));
    // ModemManager probes the modem for seconds before it lists it as it
    // settles: the report is taken once the modem is there and ready.
    ToolRun run;
    EXPECT_TRUE(WaitUntil(
        [&] {
            run = Check(session);
            return run.out.find("\nAcme Voice 4G (7001): ready\n") != std::string::npos;
        },
        120000))
        << run.out << "\nModemManager's log: " << logs.File("ModemManager.log");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    ExpectGolden("check-lines-modem-manager.txt", Stable(run.out));
}

// A ModemManager that takes the question and never answers (hung): the check
// waits no longer than its limit, says so, and ends with 1, the other lines
// reported all the same.
TEST_F(CheckLines, ModemManagerThatNeverAnswers)
{
    class TakesEverything : public QDBusVirtualObject
    {
    public:
        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
    };
    tellaro::test::PrivateBus bus;
    QDBusConnection connection = bus.Connect();
    TakesEverything silent;
    ASSERT_TRUE(connection.registerVirtualObject(QStringLiteral("/org/freedesktop/ModemManager1"), &silent));
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.ModemManager1")));
    const ToolRun run = Check(
        { "TELLARO_MODEMMANAGER_BUS=session", "DBUS_SESSION_BUS_ADDRESS=" + bus.Address().toStdString() });
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("\nModemManager: not checked\n  ModemManager did not answer within 10 seconds."),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\nCOM3: ready\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("SIP (baresip): not ready\n"), std::string::npos) << run.out;
    connection.unregisterObject(QStringLiteral("/org/freedesktop/ModemManager1"));
}

} // namespace

#else // _WIN32

#include <gtest/gtest.h>

// The program is run as a user runs it through fork and exec, beside a
// pseudo-terminal and programs Windows has not (baresip, ModemManager).
TEST(CommandLine, RunAsAUserRunsIt)
{
    GTEST_SKIP() << "POSIX only: the program is started through fork and exec";
}

#endif // _WIN32
