// The tariff of each carrier choice as the main window asks it: absent (the
// five-line file prices the choice), sound, or broken with its error kept,
// so that a dial is refused with it until the file is mended and read again.

#include "core/CarrierTariffs.h"
#include "core/TariffError.h"
#include "core/TariffFiles.h"

#include "support/FakeTimeZone.h"
#include "support/TempFolder.h"
#include "support/Throws.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

using namespace tellaro;
using tellaro::test::FakeTimeZone;
using tellaro::test::TempFolder;

namespace {

const char* const Sound = "[zones]\ndefault =\n[rates]\ndefault * * 6 blocks=60/60\n";
const char* const Broken = "[zones]\ndefault =\n[rates]\ndefault Mon-Fry * 6\ndefault Sat * x\n";

const LocalDateTime Noon { 2027, 1, 6, 12, 0, 0, 0, 60 };
const FakeTimeZone CentralEurope;

std::string Refusal(const TariffChoice& choice)
{
    const auto e = tellaro::test::Thrown<TariffError>(
        [&] { choice.Price("030", Noon, 60, {}, CentralEurope); }, "priced");
    const auto q
        = tellaro::test::Thrown<TariffError>([&] { choice.Quote("030", Noon, {}, CentralEurope); }, "quoted");
    EXPECT_EQ(std::string(e ? e->what() : ""), std::string(q ? q->what() : ""))
        << "the quote and the price are refused alike";
    return e ? e->what() : std::string();
}

TEST(CarrierTariffs, EachCarrierChoiceHasItsFile)
{
    EXPECT_EQ(TariffChoice::FileName(false), "rates.tariff");
    EXPECT_EQ(TariffChoice::FileName(true), "rates2.tariff");
    TempFolder folder;
    folder.Write("rates2.tariff", Sound);
    const CarrierTariffs tariffs = CarrierTariffs::Read(folder.Path());
    EXPECT_FALSE(tariffs.For(false).Present());
    ASSERT_TRUE(tariffs.For(true).Loaded());
    EXPECT_EQ(tariffs.For(true).Loaded()->Label(), "rates2.tariff");
    EXPECT_EQ(tariffs.For(true).Price("030", Noon, 60, {}, CentralEurope).RoundedText(), "0.06");
    EXPECT_EQ(tariffs.For(true).ErrorMessage(), "");
}

TEST(CarrierTariffs, AnAbsentFileLeavesTheChoiceToItsRateFile)
{
    TempFolder folder;
    const TariffChoice choice = TariffChoice::Read(folder.Path(), false);
    EXPECT_FALSE(choice.Present());
    EXPECT_FALSE(choice.Broken());
    EXPECT_EQ(choice.Loaded(), nullptr);
    EXPECT_EQ(Refusal(choice), "There is no rates.tariff: its rate file prices the call");
}

TEST(CarrierTariffs, ABrokenFileRefusesEveryCallWithItsFirstError)
{
    TempFolder folder;
    folder.Write("rates.tariff", Broken);
    CarrierTariffs tariffs = CarrierTariffs::Read(folder.Path());
    const TariffChoice& choice = tariffs.For(false);
    EXPECT_TRUE(choice.Present());
    EXPECT_TRUE(choice.Broken());
    EXPECT_EQ(choice.Loaded(), nullptr);
    EXPECT_EQ(choice.Errors().size(), 2u);
    EXPECT_EQ(choice.ErrorMessage(), "rates.tariff, line 4: \"Mon-Fry\" is not a day");
    EXPECT_EQ(Refusal(choice), "rates.tariff, line 4: \"Mon-Fry\" is not a day");

    // Mended, it is refused until it is read again; then it prices.
    folder.Write("rates.tariff", Sound);
    EXPECT_TRUE(tariffs.For(false).Broken());
    tariffs.Reread(folder.Path(), false);
    EXPECT_FALSE(tariffs.For(false).Broken());
    EXPECT_EQ(tariffs.For(false).Quote("030", Noon, {}, CentralEurope).ThreeMinutes.RoundedText(), "0.18");
}

TEST(CarrierTariffs, AFileThatCannotBeReadIsBroken)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.File("rates.tariff"));
    const TariffChoice choice = TariffChoice::Read(folder.Path(), false);
    EXPECT_TRUE(choice.Broken());
    EXPECT_TRUE(choice.ErrorMessage().starts_with("rates.tariff: cannot be read: ")) << choice.ErrorMessage();
}

TEST(CarrierTariffs, ALinkThatLeadsNowhereIsBroken)
{
#ifdef _WIN32
    GTEST_SKIP() << "a link needs privileges on Windows";
#else
    TempFolder folder;
    std::filesystem::create_symlink(folder.File("gone.tariff"), folder.File("rates.tariff"));
    const TariffChoice choice = TariffChoice::Read(folder.Path(), false);
    EXPECT_TRUE(choice.Broken());
    EXPECT_EQ(choice.ErrorMessage(), "rates.tariff: cannot be read: File not found");
#endif
}

TEST(CarrierTariffs, CopiesShareTheTariff)
{
    const TariffChoice choice = TariffChoice::FromBytes(Sound, "rates.tariff");
    const TariffChoice copy = choice;
    EXPECT_EQ(copy.Loaded(), choice.Loaded());
}

// Whether a choice's file may have changed since it was read, told from its
// name's entry alone: its identity, size and modification time, or a file
// now there or gone. A file that could not be read at all is always read
// again (a permission mended leaves its entry as it was).
TEST(CarrierTariffs, AChangeOnDiskIsToldWithoutReadingTheFile)
{
    namespace fs = std::filesystem;
    const char* const Other = "[zones]\ndefault =\n[rates]\ndefault * * 7 blocks=60/60\n"; // Sound's size
    // Files are read at a whole second, and times put back set the same way:
    // on every platform that is a time the file system keeps exactly.
    using Time = fs::file_time_type;
    struct Change
    {
        const char* what;
        const char* before; // the file when read; null: none
        std::function<void(const TempFolder&, Time read)> change;
        bool changed;
    };
    const Change changes[] = {
        { "nothing", Sound, [](const TempFolder&, Time) {}, false },
        { "no file, still none", nullptr, [](const TempFolder&, Time) {}, false },
        { "the same bytes written in place, its time put back", Sound,
            [](const TempFolder& f, Time read) {
                f.Write("rates.tariff", Sound);
                fs::last_write_time(f.File("rates.tariff"), read);
            },
            false },
        { "another rate of the same size, written in place", Sound,
            [&](const TempFolder& f, Time read) {
                f.Write("rates.tariff", Other);
                fs::last_write_time(f.File("rates.tariff"), read + std::chrono::seconds(1));
            },
            true },
        { "another file of the same size and time put in its place", Sound,
            [&](const TempFolder& f, Time read) {
                f.Write("new.tariff", Other);
                fs::last_write_time(f.File("new.tariff"), read);
                fs::rename(f.File("new.tariff"), f.File("rates.tariff"));
            },
            true },
        { "a longer file", Sound,
            [](const TempFolder& f, Time) { f.Write("rates.tariff", std::string(Sound) + "\n"); }, true },
        { "removed", Sound, [](const TempFolder& f, Time) { fs::remove(f.File("rates.tariff")); }, true },
        { "written where there was none", nullptr,
            [](const TempFolder& f, Time) { f.Write("rates.tariff", Sound); }, true },
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        Time read {};
        if (c.before) {
            folder.Write("rates.tariff", c.before);
            read = std::chrono::floor<std::chrono::seconds>(fs::last_write_time(folder.File("rates.tariff")))
                - std::chrono::seconds(10);
            fs::last_write_time(folder.File("rates.tariff"), read);
        }
        const TariffChoice choice = TariffChoice::Read(folder.Path(), false);
        c.change(folder, read);
        EXPECT_EQ(choice.ChangedOnDisk(folder.Path()), c.changed);
    }

    TempFolder folder;
    fs::create_directory(folder.File("rates.tariff"));
    EXPECT_TRUE(TariffChoice::Read(folder.Path(), false).ChangedOnDisk(folder.Path())) << "unreadable";
    EXPECT_TRUE(TariffChoice::FromBytes(Sound, "rates.tariff").ChangedOnDisk(folder.Path()))
        << "not read from the folder";
}

// Both choices as the program holds them: read when first needed, again when
// changed, and the start-up's read taken only where nothing was read since.
TEST(TariffFiles, EachChoiceIsReadWhenNeededAndAgainWhenChanged)
{
    TempFolder folder;
    folder.Write("rates.tariff", Sound);
    folder.Write("rates2.tariff", Sound);
    TariffFiles files(folder.Path());
    const auto rate = [&](bool carrier) {
        return files.Held(carrier) ? files.Held(carrier)->Quote("030", Noon, {}, CentralEurope).Rate : -1;
    };
    files.Refresh(false);
    EXPECT_EQ(files.Held(false), nullptr) << "never read: left for the start-up's read";

    // The start-up's read began, then a Dial read the normal line's file,
    // edited meanwhile: the read of the Dial is kept.
    const CarrierTariffs startUp = CarrierTariffs::Read(folder.Path());
    folder.Write("rates.tariff", "[zones]\ndefault =\n[rates]\ndefault * * 12\n");
    EXPECT_EQ(files.Fresh(false).Quote("030", Noon, {}, CentralEurope).Rate, 12'000'000);
    files.Take(startUp);
    EXPECT_EQ(rate(false), 12'000'000);
    EXPECT_EQ(rate(true), 6'000'000);

    folder.Write("rates2.tariff", "[zones]\ndefault =\n[rates]\ndefault * * 9\n");
    EXPECT_EQ(rate(true), 6'000'000) << "held: read again only when asked";
    files.Refresh(true);
    EXPECT_EQ(rate(true), 9'000'000);
    const TariffChoice* held = files.Held(true);
    files.Refresh(true);
    EXPECT_EQ(files.Held(true), held) << "unchanged: not read again";
    EXPECT_EQ(&files.Fresh(true), held);
}

} // namespace
