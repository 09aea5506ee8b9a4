// What the status bar says before Dial: the price of a call to the current
// record if it began now, under the carrier choice's tariff and, when the
// other choice has one too, which of the two is cheaper for three minutes.

#include "core/PricePreview.h"

#include "support/FakeTimeZone.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace tellaro;
using tellaro::test::FakeTimeZone;

namespace {

// Day 8, evening 4 a minute in whole minutes; mobile by the second with a
// fee; free numbers; amounts in hundredths.
const char* const Acme = R"([tariff]
name = Acme Voice
[zones]
mobile = 07
free = 0800
default =
[rates]
default  Mon-Fri  08:00-18:00  8   blocks=60/60
default  Mon-Fri  18:00-08:00  4   blocks=60/60
default  Sat,Sun  *            3   blocks=60/60
mobile   *        *            15  fee=5 blocks=60/1
free     *        *            0
)";

// 0.05 a minute in the currency, by the second; no mobile zone.
const char* const Budget = R"([tariff]
name = Budget Line
unit = currency
[zones]
default =
[rates]
default * * 0.05
)";

// In January this zone is one hour ahead of UTC, the same 60 minutes that Wednesday() writes into
// its times, so the clock time and the zone agree on the instant being priced.
const FakeTimeZone CentralEurope;

// 6 January 2027 is a Wednesday, so Acme's Mon-Fri lines apply and only the hour decides between
// day and evening. The closing 60 is the offset from UTC in minutes; it has to match
// CentralEurope's winter offset.
LocalDateTime Wednesday(int hour, int minute)
{
    return { 2027, 1, 6, hour, minute, 0, 0, 60 };
}

TEST(PricePreview, SaysTheZoneTheRateAndWhatIsNotPlain)
{
    const TariffChoice acme = TariffChoice::FromBytes(Acme, "rates.tariff");
    const TariffChoice budget = TariffChoice::FromBytes(Budget, "rates2.tariff");
    // The wrong day stands on the fourth line of this text, and the expected message counts on
    // that. Adding a line above it changes the number in the message.
    const TariffChoice broken
        = TariffChoice::FromBytes("[zones]\ndefault =\n[rates]\ndefault Mon-Fry * 2\n", "rates.tariff");
    // With 07 as the only prefix and no default zone, the number 555 has nowhere to go. The file
    // itself reads without error, so the text must explain the number and not a line.
    const TariffChoice noDefault
        = TariffChoice::FromBytes("[zones]\nmobile = 07\n[rates]\nmobile * * 15\n", "rates.tariff");
    // Only the name differs from Acme, so the two prices must tie. The 10 is the length of "Acme
    // Voice"; if that name is changed in Acme, find() fails and replace() throws.
    std::string twinText = Acme;
    twinText.replace(twinText.find("Acme Voice"), 10, "Acme Twin");
    const TariffChoice twin = TariffChoice::FromBytes(twinText, "rates2.tariff");
    // A default-constructed choice stands for a carrier choice that has no tariff file, which is a
    // different case from the null pointer further down, though both give an empty text.
    const TariffChoice absent;
    RegionalSettings pounds;
    pounds.CurrencySymbol = "£";
    RegionalSettings euros;
    euros.CurrencySymbol = "€";
    // Symbol placement and decimal separator both differ from the pounds settings, so a price
    // written without regard to the settings shows up in the one euro case.
    euros.CurrencyFormat = CurrencyPlacement::AfterWithSpace;
    euros.DecimalSeparator = ",";
    euros.ThousandSeparator = ".";

    // A null current means no choice has been read yet, and a null other means there is nothing to
    // compare with. The regional settings are held by reference, so pounds and euros must outlive
    // the table.
    struct Case
    {
        const char* what;
        const TariffChoice* current;
        const TariffChoice* other;
        const char* number;
        TariffBoxes boxes;
        LocalDateTime now;
        const RegionalSettings& regional;
        std::string text;
    };
    // The comparison prices 180 seconds from now. At 10:00 Acme charges three whole minutes at 8
    // hundredths, 0.240, and Budget 3 times 0.05, 0.150. At 20:00 Acme's rate is 4, which makes
    // 0.120, and the verdict turns round. Swapping current and other changes the order of the
    // sentences but not the winner.
    const Case cases[] = {
        { "the day rate in whole minutes", &acme, nullptr, "555", {}, Wednesday(17, 59), pounds,
            "Acme Voice, zone default: £0.080 a minute, blocks 60/60." },
        { "the evening's from 18:00", &acme, nullptr, "555", {}, Wednesday(18, 0), pounds,
            "Acme Voice, zone default: £0.040 a minute, blocks 60/60." },
        { "a mobile number: the fee", &acme, nullptr, "07700 900123", {}, Wednesday(10, 0), euros,
            "Acme Voice, zone mobile: 0,150 € a minute, blocks 60/1, fee 0,050 €." },
        { "the Mobile box", &acme, nullptr, "555", { false, true }, Wednesday(10, 0), pounds,
            "Acme Voice, zone mobile: £0.150 a minute, blocks 60/1, fee £0.050." },
        { "the Weekend box", &acme, nullptr, "555", { true, false }, Wednesday(10, 0), pounds,
            "Acme Voice, zone default: £0.030 a minute, blocks 60/60." },
        { "by the second, no fee: nothing more said", &budget, nullptr, "555", {}, Wednesday(10, 0), pounds,
            "Budget Line, zone default: £0.050 a minute." },
        { "a free number", &acme, nullptr, "0800 123", {}, Wednesday(10, 0), pounds,
            "Acme Voice, zone free: £0.000 a minute." },
        { "the other carrier cheaper for three minutes", &acme, &budget, "555", {}, Wednesday(10, 0), pounds,
            "Acme Voice, zone default: £0.080 a minute, blocks 60/60. Budget Line: £0.050 a minute; for 3 "
            "minutes now Budget Line is cheaper (£0.150 against £0.240)." },
        { "this one cheaper in the evening", &acme, &budget, "555", {}, Wednesday(20, 0), pounds,
            "Acme Voice, zone default: £0.040 a minute, blocks 60/60. Budget Line: £0.050 a minute; for 3 "
            "minutes now Acme Voice is cheaper (£0.120 against £0.150)." },
        { "seen from the carrier", &budget, &acme, "555", {}, Wednesday(10, 0), pounds,
            "Budget Line, zone default: £0.050 a minute. Acme Voice: £0.080 a minute; for 3 minutes now "
            "Budget Line is cheaper (£0.150 against £0.240)." },
        { "both alike", &acme, &twin, "555", {}, Wednesday(10, 0), pounds,
            "Acme Voice, zone default: £0.080 a minute, blocks 60/60. Acme Twin: £0.080 a minute; for 3 "
            "minutes now both cost £0.240." },
        { "the other cannot price the number: not compared", &acme, &budget, "555", { false, true },
            Wednesday(10, 0), pounds, "Acme Voice, zone mobile: £0.150 a minute, blocks 60/1, fee £0.050." },
        { "the other broken: not compared", &acme, &broken, "555", {}, Wednesday(10, 0), pounds,
            "Acme Voice, zone default: £0.080 a minute, blocks 60/60." },
        { "broken: its first error", &broken, &acme, "555", {}, Wednesday(10, 0), pounds,
            "rates.tariff, line 4: \"Mon-Fry\" is not a day" },
        { "no zone for the number: why", &noDefault, nullptr, "555", {}, Wednesday(10, 0), pounds,
            "rates.tariff has no zone for the number 555: no prefix of its [zones] matches it and it has "
            "no zone \"default\"" },
        { "no number", &acme, &budget, " - ", {}, Wednesday(10, 0), pounds, "" },
        { "no tariff file: nothing", &absent, &acme, "555", {}, Wednesday(10, 0), pounds, "" },
        { "no choice read yet: nothing", nullptr, &acme, "555", {}, Wednesday(10, 0), pounds, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PricePreviewText(c.current, c.other, c.number, c.boxes, c.now, CentralEurope, c.regional),
            c.text);
    }
}

// Two tariffs that bear one name are told apart by their files.
TEST(PricePreview, TwoTariffsOfOneNameAreNamedByTheirFiles)
{
    // Both files say "Acme Voice" on purpose, so the name alone cannot tell which one is cheaper.
    const TariffChoice normal = TariffChoice::FromBytes(Acme, "rates.tariff");
    const TariffChoice carrier = TariffChoice::FromBytes(
        "[tariff]\nname = Acme Voice\n[zones]\ndefault =\n[rates]\ndefault * * 2\n", "rates2.tariff");
    // The current choice keeps its tariff name where it is introduced; the other is called by its
    // file, in the verdict too. Three minutes cost 3 times 2 hundredths, 0.060, against 3 times 8,
    // 0.240. Default regional settings put no currency symbol before the amounts.
    EXPECT_EQ(
        PricePreviewText(&normal, &carrier, "555", {}, Wednesday(10, 0), CentralEurope, RegionalSettings {}),
        "Acme Voice, zone default: 0.080 a minute, blocks 60/60. rates2.tariff: 0.020 a minute; for 3 "
        "minutes now "
        "rates2.tariff is cheaper (0.060 against 0.240).");
}

} // namespace
