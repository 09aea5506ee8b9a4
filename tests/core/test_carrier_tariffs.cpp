// The tariff of each carrier choice as the main window asks it: absent (the
// five-line file prices the choice), sound, or broken with its error kept,
// so that a dial is refused with it until the file is mended and read again.

#include "core/CarrierTariffs.h"
#include "core/TariffError.h"

#include "support/FakeTimeZone.h"
#include "support/TempFolder.h"
#include "support/Throws.h"

#include <gtest/gtest.h>

#include <filesystem>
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

} // namespace
