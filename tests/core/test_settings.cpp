#include "core/Errors.h"
#include "core/Rates.h"
#include "core/Settings.h"

#include "support/ChildProcess.h"
#include "support/FakeCallOptions.h"
#include "support/FakeMessageBoxes.h"
#include "support/FileSizeLimit.h"
#include "support/HeldWithoutSharing.h"
#include "support/TempFolder.h"
#include "support/Throws.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace tellaro {
namespace {

using test::FakeCallOptions;
using test::FakeMessageBoxes;
using test::TempFolder;
using Events = std::vector<std::string>;

namespace fs = std::filesystem;

// A program folder with the main window's call options and message boxes.
// Every box shown goes into the options' event list, so that the order of
// what the user sees can be checked, and the prefix in force at each box and
// click is noted.
class SettingsTest : public ::testing::Test
{
protected:
    SettingsTest()
    {
        boxes.onShow = [this](const FakeMessageBoxes::Shown& shown) {
            options.events.push_back("ShowMessage(" + shown.text + ")");
            prefixSeen.push_back(data.CarrierPrefix);
        };
        options.onCarrierClick = [this] { prefixSeen.push_back(data.CarrierPrefix); };
    }

    void Load(const std::string& content)
    {
        folder.Write("settings.dat", content);
        LoadSettings(folder.Path(), data, options, boxes);
    }

    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    TempFolder folder;
    TCallData data;
    FakeCallOptions options;
    FakeMessageBoxes boxes;
    std::vector<AnsiString> prefixSeen;
};

// ---- Loading ----

TEST_F(SettingsTest, WithoutAFileNothingChanges)
{
    data.CarrierPrefix = "*1";
    LoadSettings(folder.Path(), data, options, boxes);

    fs::create_directory(folder.File("settings.dat"));
    LoadSettings(folder.Path(), data, options, boxes);

    EXPECT_EQ(data.CarrierPrefix, "*1");
    EXPECT_TRUE(options.events.empty());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(options.carrierChecked);
    EXPECT_EQ(options.carrierCaption, "NTL");
    EXPECT_EQ(options.portText, "COM3");
}

TEST_F(SettingsTest, AppliesPrefixBoxPortAndCaptionInThatOrder)
{
    Load("1664\r\nTalkTalk\r\nF\r\nCOM1\r\n");

    EXPECT_EQ(data.CarrierPrefix, "1664");
    EXPECT_EQ(options.events,
        (Events { "SetCarrierChecked(false)", "SetPortText(COM1)", "SetCarrierCaption(TalkTalk)" }));
    EXPECT_EQ(prefixSeen, std::vector<AnsiString> { "1664" });
    EXPECT_FALSE(options.carrierChecked);
    EXPECT_TRUE(boxes.shown.empty());
}

struct CarrierFlagCase
{
    const char* name;
    AnsiString line;
    bool checkedBefore;
    bool checkedAfter;
    bool message; // "PhoneCo Not Set"
};

void PrintTo(const CarrierFlagCase& c, std::ostream* os)
{
    *os << c.name;
}

class CarrierFlagTest : public SettingsTest, public ::testing::WithParamInterface<CarrierFlagCase>
{
};

TEST_P(CarrierFlagTest, TheFirstLetterOfTheThirdLineSetsTheBox)
{
    const CarrierFlagCase& c = GetParam();
    options.carrierChecked = c.checkedBefore;

    Load("*1\r\nCarrier\r\n" + c.line + "\r\nCOM2\r\n");

    Events expected;
    if (c.message)
        expected.push_back("ShowMessage(PhoneCo Not Set)");
    // Only a change of state reaches the box (and reloads the rates).
    if (c.checkedAfter != c.checkedBefore)
        expected.push_back(std::string("SetCarrierChecked(") + (c.checkedAfter ? "true" : "false") + ")");
    expected.push_back("SetPortText(COM2)");
    expected.push_back("SetCarrierCaption(Carrier)");
    EXPECT_EQ(options.events, expected);
    EXPECT_EQ(options.carrierChecked, c.checkedAfter);
    EXPECT_EQ(data.CarrierPrefix, "*1");
}

INSTANTIATE_TEST_SUITE_P(Settings, CarrierFlagTest,
    ::testing::Values(CarrierFlagCase { "LowerCaseTSets", "t", false, true, false },
        CarrierFlagCase { "UpperCaseTSets", "T", false, true, false },
        CarrierFlagCase { "TrueSets", "True", false, true, false },
        CarrierFlagCase { "TAlreadySet", "T", true, true, false },
        CarrierFlagCase { "UpperCaseFClears", "F", true, false, false },
        CarrierFlagCase { "FalseClears", "false", true, false, false },
        CarrierFlagCase { "FAlreadyClear", "f", false, false, false },
        CarrierFlagCase { "OtherLetterLeavesSet", "x", true, true, true },
        CarrierFlagCase { "OtherLetterLeavesClear", "x", false, false, true },
        CarrierFlagCase { "EmptyLine", "", true, true, true },
        CarrierFlagCase { "LeadingBlankIsNotTrimmed", " T", false, false, true },
        CarrierFlagCase { "Digit", "1", false, false, true }),
    [](const auto& info) { return std::string(info.param.name); });

struct ShortFileCase
{
    const char* name;
    std::string content;
    AnsiString prefix;
    Events events;
};

void PrintTo(const ShortFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShortFileTest : public SettingsTest, public ::testing::WithParamInterface<ShortFileCase>
{
};

TEST_P(ShortFileTest, MissingLinesReadAsEmpty)
{
    const ShortFileCase& c = GetParam();
    Load(c.content);

    EXPECT_EQ(data.CarrierPrefix, c.prefix);
    EXPECT_EQ(options.events, c.events);
    // The prefix is in force before the box is touched or a message shown.
    for (const AnsiString& seen : prefixSeen)
        EXPECT_EQ(seen, c.prefix);
}

INSTANTIATE_TEST_SUITE_P(Settings, ShortFileTest,
    ::testing::Values(ShortFileCase { "ThreeLines", "*1\r\nCarrier\r\nF\r\n", "*1",
                          { "SetCarrierChecked(false)", "SetPortText()", "SetCarrierCaption(Carrier)" } },
        ShortFileCase { "TwoLines", "*1\r\nCarrier\r\n", "*1",
            { "ShowMessage(PhoneCo Not Set)", "SetPortText()", "SetCarrierCaption(Carrier)" } },
        ShortFileCase { "OneLine", "*1", "*1",
            { "ShowMessage(PhoneCo Not Set)", "SetPortText()", "SetCarrierCaption()" } },
        ShortFileCase {
            "Empty", "", "", { "ShowMessage(PhoneCo Not Set)", "SetPortText()", "SetCarrierCaption()" } },
        // Line feeds alone do not end a line: the whole file is the prefix.
        ShortFileCase { "LineFeedsOnly", "*1\nCarrier\nF\nCOM1\n", "*1\nCarrier\nF\nCOM1\n",
            { "ShowMessage(PhoneCo Not Set)", "SetPortText()", "SetCarrierCaption()" } }),
    [](const auto& info) { return std::string(info.param.name); });

struct ValueCase
{
    const char* name;
    AnsiString line; // line 2, or line 4 for the port
    AnsiString caption;
};

void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.name;
}

class CaptionTest : public SettingsTest, public ::testing::WithParamInterface<ValueCase>
{
};

TEST_P(CaptionTest, TheCaptionIsTheFirst26CharactersOfLineTwoAsStored)
{
    const ValueCase& c = GetParam();
    Load(" *1 \r\n" + c.line + "\r\nT\r\n COM1 \r\n");

    EXPECT_EQ(options.carrierCaption, c.caption);
    EXPECT_EQ(options.portText, " COM1 ");
    EXPECT_EQ(data.CarrierPrefix, " *1 ");
}

INSTANTIATE_TEST_SUITE_P(Settings, CaptionTest,
    ::testing::Values(
        ValueCase { "ThirtyCharacters", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "ABCDEFGHIJKLMNOPQRSTUVWXYZ" },
        ValueCase { "TwentySixCharacters", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ" },
        ValueCase { "Ampersands", "&&AT&&T &Home", "&&AT&&T &Home" },
        ValueCase { "BlanksKept", "  NTL  ", "  NTL  " },
        // Windows-1252 bytes count one each.
        ValueCase { "EightBitCharacters",
            "T\xE9l\xE9\x63om \xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3"
            "\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3",
            "T\xE9l\xE9\x63om \xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3"
            "\xA3\xA3" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, AnyPortTextIsTaken)
{
    for (const AnsiString port : { "COM9", "", "modem" }) {
        Load("\r\nNTL\r\nT\r\n" + port + "\r\n");
        EXPECT_EQ(options.portText, port);
    }
}

TEST_F(SettingsTest, ChangingTheBoxReloadsTheRatesOfTheCarrierNowChosen)
{
    folder.Write("rates.dat", "1\r\n2\r\n3\r\n4\r\n5\r\n");
    folder.Write("rates2.dat", "10\r\n20\r\n30\r\n40\r\n50\r\n");
    options.onCarrierClick = [this] { LoadRates(folder.Path(), options.CarrierChecked(), data); };
    LoadRates(folder.Path(), options.CarrierChecked(), data);
    ASSERT_EQ(data.DayRate, "10");

    Load("*1\r\nCarrier\r\nF\r\nCOM1\r\n");

    EXPECT_EQ(data.DayRate, "1");
    EXPECT_EQ(data.MinimumCharge, "5");
}

TEST_F(SettingsTest, AnUnreadableFileThrowsBeforeAnythingChanges)
{
    folder.Write("settings.dat", "*1\r\nCarrier\r\nF\r\nCOM1\r\n");
    const auto check = [&] {
        data.CarrierPrefix = "old";
        EXPECT_THROW(LoadSettings(folder.Path(), data, options, boxes), FileError);
        EXPECT_EQ(data.CarrierPrefix, "old");
        EXPECT_TRUE(options.events.empty());
    };
#ifdef _WIN32
    // Windows' own unreadable file: another program holds it.
    const test::HeldWithoutSharing held(folder.File("settings.dat"));
    check();
#else
    fs::permissions(folder.File("settings.dat"), fs::perms::none);
    const auto outcome = test::RunInChild(check, { .asNobody = true });
    if (outcome == test::ChildOutcome::CannotDropRoot)
        GTEST_SKIP() << "running as root and cannot become an unprivileged user: root reads any file";
    EXPECT_EQ(outcome, test::ChildOutcome::Passed);
#endif
}

// ---- Saving ----

struct SaveCase
{
    const char* name;
    AnsiString prefix;
    AnsiString caption;
    bool checked;
    AnsiString port;
    std::string file;
};

void PrintTo(const SaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class SaveTest : public SettingsTest, public ::testing::WithParamInterface<SaveCase>
{
};

TEST_P(SaveTest, WritesFourLinesEachEndedByCrLf)
{
    const SaveCase& c = GetParam();
    // A longer old file leaves nothing behind.
    folder.Write("settings.dat", std::string(200, 'x') + "\r\nold\r\nT\r\nCOM4\r\n");
    data.CarrierPrefix = c.prefix;
    options.carrierCaption = c.caption;
    options.carrierChecked = c.checked;
    options.portText = c.port;

    EXPECT_TRUE(SaveSettings(folder.Path(), data, options, boxes));

    EXPECT_EQ(folder.Read("settings.dat"), c.file);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(FolderEntries(), Events { "settings.dat" });
}

INSTANTIATE_TEST_SUITE_P(Settings, SaveTest,
    ::testing::Values(SaveCase { "DesignTimeValues", "", "NTL", true, "COM3", "\r\nNTL\r\nT\r\nCOM3\r\n" },
        SaveCase { "CarrierClear", "1664", "TalkTalk", false, "COM1", "1664\r\nTalkTalk\r\nF\r\nCOM1\r\n" },
        SaveCase { "AnyPortText", "", "NTL", true, "COM9", "\r\nNTL\r\nT\r\nCOM9\r\n" },
        SaveCase { "AllEmpty", "", "", false, "", "\r\n\r\nF\r\n\r\n" },
        SaveCase { "AmpersandsAndBlanksAsStored", " *1 ", "&&AT&&T &Home", true, " COM2",
            " *1 \r\n&&AT&&T &Home\r\nT\r\n COM2\r\n" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, SaveWithoutAnOldFileCreatesIt)
{
    EXPECT_TRUE(SaveSettings(folder.Path(), data, options, boxes));
    EXPECT_EQ(folder.Read("settings.dat"), "\r\nNTL\r\nT\r\nCOM3\r\n");
}

TEST_F(SettingsTest, LoadThenSaveWritesTheSameLinesButTheCutCaptionAndANormalisedFlag)
{
    struct Case
    {
        std::string before;
        std::string after;
    };
    const std::vector<Case> cases {
        { " *131 \r\nABCDEFGHIJKLMNOPQRSTUVWXYZ1234\r\ntrue\r\nCOM9\r\n",
            " *131 \r\nABCDEFGHIJKLMNOPQRSTUVWXYZ\r\nT\r\nCOM9\r\n" },
        { "1664\r\n&&AT&&T\r\nfalse\r\n COM1 \r\nfifth line\r\n", "1664\r\n&&AT&&T\r\nF\r\n COM1 \r\n" },
        { "1664\r\nNTL\r\nF\r\nCOM4", "1664\r\nNTL\r\nF\r\nCOM4\r\n" },
        { "\xA3\r\nT\xE9l\xE9\x63om\r\nt\r\nCOM2\r\n", "\xA3\r\nT\xE9l\xE9\x63om\r\nT\r\nCOM2\r\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        Load(c.before);
        ASSERT_TRUE(SaveSettings(folder.Path(), data, options, boxes));
        EXPECT_EQ(folder.Read("settings.dat"), c.after);
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SettingsTest, TheWriteProbeLeavesTheOldFileAlone)
{
    EXPECT_TRUE(SettingsWritable(folder.Path()));
    EXPECT_FALSE(folder.Exists("settings.dat"));

    const std::string old = "1664\r\nTalkTalk\r\nF\r\nCOM1\r\n";
    folder.Write("settings.dat", old);
    EXPECT_TRUE(SettingsWritable(folder.Path()));
    EXPECT_EQ(folder.Read("settings.dat"), old);
    EXPECT_EQ(FolderEntries(), Events { "settings.dat" });
}

TEST_F(SettingsTest, AReadOnlyFolderShowsTheMessageAndWritesNothing)
{
#ifdef _WIN32
    GTEST_SKIP()
        << "POSIX only: a folder's permission bits (Windows takes a folder's read-only attribute as a mark "
           "of customisation)";
#else
    const std::string old = "1664\r\nTalkTalk\r\nF\r\nCOM1\r\n";
    struct Case
    {
        const char* name;
        bool oldFile;
    };
    for (const Case c : { Case { "no old file", false }, Case { "old file", true } }) {
        SCOPED_TRACE(c.name);
        fs::permissions(folder.Path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove(folder.File("settings.dat"));
        if (c.oldFile)
            folder.Write("settings.dat", old);
        fs::permissions(folder.Path(),
            fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec
                | fs::perms::others_read | fs::perms::others_exec);

        const auto outcome = test::RunInChild(
            [&] {
                data.CarrierPrefix = "*1";
                EXPECT_FALSE(SettingsWritable(folder.Path()));
                EXPECT_TRUE(SaveSettings(folder.Path(), data, options, boxes));
                EXPECT_EQ(boxes.Texts(), Events { "Settings Can Not Be Saved, File Is Read-Only" });
            },
            { .asNobody = true });
        if (outcome == test::ChildOutcome::CannotDropRoot)
            GTEST_SKIP()
                << "running as root and cannot become an unprivileged user: root writes into any folder";
        EXPECT_EQ(outcome, test::ChildOutcome::Passed);
        EXPECT_EQ(FolderEntries(), c.oldFile ? Events { "settings.dat" } : Events {});
        if (c.oldFile) {
            EXPECT_EQ(folder.Read("settings.dat"), old);
        }
    }
#endif
}

// Installed into a folder only an administrator may write, with
// "settings.dat" made writable for the user: it is written in place.
TEST_F(SettingsTest, AWritableFileInAFolderThatRefusesNewFilesIsWrittenInPlace)
{
#ifdef _WIN32
    GTEST_SKIP()
        << "POSIX only: a folder's permission bits, which count for the user nobody (fork and setuid)";
#else
    folder.Write("settings.dat", "1664\r\nTalkTalk Telecom Group\r\nF\r\nCOM1\r\n");
    fs::permissions(folder.File("settings.dat"),
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write
            | fs::perms::others_read | fs::perms::others_write);
    fs::permissions(folder.Path(),
        fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec
            | fs::perms::others_read | fs::perms::others_exec);

    const auto outcome = test::RunInChild(
        [&] {
            data.CarrierPrefix = "*1";
            EXPECT_TRUE(SettingsWritable(folder.Path()));
            EXPECT_TRUE(SaveSettings(folder.Path(), data, options, boxes));
            EXPECT_TRUE(boxes.shown.empty());
        },
        { .asNobody = true });
    fs::permissions(folder.Path(), fs::perms::owner_all, fs::perm_options::add);
    if (outcome == test::ChildOutcome::CannotDropRoot)
        GTEST_SKIP() << "running as root and cannot become an unprivileged user: root writes into any folder";
    EXPECT_EQ(outcome, test::ChildOutcome::Passed);
    EXPECT_EQ(folder.Read("settings.dat"), "*1\r\nNTL\r\nT\r\nCOM3\r\n") << "cut to the new length";
    EXPECT_EQ(FolderEntries(), Events { "settings.dat" });
#endif
}

TEST_F(SettingsTest, AReadOnlyFileShowsTheMessageAndStaysAsItWas)
{
    const std::string old = "1664\r\nTalkTalk\r\nF\r\nCOM1\r\n";
    folder.Write("settings.dat", old);
    // The folder is writable for everybody (the check may run as another user),
    // the file for nobody.
    fs::permissions(folder.Path(), fs::perms::all);
    fs::permissions(
        folder.File("settings.dat"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    const auto check = [&] {
        data.CarrierPrefix = "*1";
        EXPECT_FALSE(SettingsWritable(folder.Path()));
        EXPECT_TRUE(SaveSettings(folder.Path(), data, options, boxes));
        EXPECT_EQ(boxes.Texts(), Events { "Settings Can Not Be Saved, File Is Read-Only" });
    };
#ifdef _WIN32
    // The permissions are the read-only attribute there, which holds for every user.
    check();
#else
    const auto outcome = test::RunInChild(check, { .asNobody = true });
    if (outcome == test::ChildOutcome::CannotDropRoot)
        GTEST_SKIP() << "running as root and cannot become an unprivileged user: root writes any file";
    EXPECT_EQ(outcome, test::ChildOutcome::Passed);
#endif
    EXPECT_EQ(folder.Read("settings.dat"), old);
    EXPECT_EQ(FolderEntries(), Events { "settings.dat" });
}

TEST_F(SettingsTest, ASaveThatFailsHalfWayKeepsTheOldFileAndThrows)
{
    const std::string old = "1664\r\nTalkTalk\r\nF\r\nCOM1\r\n";
    folder.Write("settings.dat", old);

#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a full disk made by a file size limit (setrlimit) in a forked child";
#else
    const auto outcome = test::RunInChild([&] {
        // A disk that fills up after a few bytes.
        const test::FileSizeLimit limit(16);
        data.CarrierPrefix = std::string(4096, '9');
        ASSERT_TRUE(SettingsWritable(folder.Path()));
        if (const auto e = test::Thrown<FileError>([&] { SaveSettings(folder.Path(), data, options, boxes); },
                "the failed write was not reported")) {
            EXPECT_EQ(e->Code(), 112);
            EXPECT_EQ(std::string(e->what()), "I/O error 112");
        }
        EXPECT_TRUE(boxes.shown.empty());
    });
    EXPECT_EQ(outcome, test::ChildOutcome::Passed);
    EXPECT_EQ(folder.Read("settings.dat"), old);
    EXPECT_EQ(FolderEntries(), Events { "settings.dat" });
#endif
}

} // namespace
} // namespace tellaro
