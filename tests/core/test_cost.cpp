#include "core/CallLog.h"
#include "core/Cost.h"
#include "core/CostText.h"
#include "core/Errors.h"
#include "core/ExtendedPrecision.h"
#include "core/FinishCall.h"

#include "support/FakeMessageBoxes.h"
#include "support/TempFolder.h"
#include "support/Throws.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace tellaro;

namespace {

std::string Exact(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.22e", value);
    return buffer;
}

struct CostCase
{
    const char* name;
    int hrs, mins, secs;
    double rate;
    const char* minimum;
    double expected; // compared bit for bit
    const char* printed; // the log's form of the stored cost
};

class CostTable : public ::testing::TestWithParam<CostCase>
{
};

TEST_P(CostTable, StoresTheCostBitForBit)
{
    const CostCase& c = GetParam();
    TCallData data;
    data.Hrs = c.hrs;
    data.Mins = c.mins;
    data.Secs = c.secs;
    data.CurrentRate = c.rate;
    data.MinimumCharge = c.minimum;
    ComputeCost(data, RegionalSettings {});
    EXPECT_EQ(Exact(data.CallCost), Exact(c.expected));
    EXPECT_EQ(FormatCostFixed(data.CallCost, RegionalSettings {}), c.printed);
}

// 150 s at 6 lands on the upper neighbour of 0.15 (an exact tie between the two
// doubles in extended precision, rounded to even). The two half-thousandth
// cases differ from plain 64-bit arithmetic in the last
// bit (0x1.cac083126e978p-9 and 0x1.26e978d4fdf3cp-8 there), which would print
// 0.003 and 0.005.
INSTANTIATE_TEST_SUITE_P(Cost, CostTable,
    ::testing::Values(CostCase { "TwoMinutesThirtyAtSix", 0, 2, 30, 6, "0", 0x1.3333333333334p-3, "0.150" },
        CostCase { "MinimumAboveTheCost", 0, 2, 30, 6, "20", 0.2, "0.200" },
        CostCase { "MinimumBelowTheCost", 0, 2, 30, 6, "10", 0x1.3333333333334p-3, "0.150" },
        CostCase { "TwentyOneSecondsAtOne", 0, 0, 21, 1, "0", 0x1.cac083126e979p-9, "0.004" },
        CostCase { "TwentySevenSecondsAtOne", 0, 0, 27, 1, "0", 0x1.26e978d4fdf3bp-8, "0.004" },
        CostCase { "ElapsedZeroNoMinimum", 0, 0, 0, 6, "0", 0.0, "0.000" },
        CostCase { "ElapsedZeroWithMinimum", 0, 0, 0, 6, "15", 0.15, "0.150" },
        CostCase { "MinimumWithBlanksAndExponent", 0, 0, 0, 6, " 2.5e1 ", 0.25, "0.250" },
        CostCase { "HoursCount", 2, 0, 0, 6, "0", 7.2, "7.200" },
        CostCase { "AllThreeCounters", 1, 2, 5, 6, "0", 3.725, "3.725" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cost, DecimalExactValuesOfTheHalfThousandthCases)
{
    TCallData data;
    data.CurrentRate = 1;
    data.MinimumCharge = "0";
    data.Secs = 21;
    ComputeCost(data, RegionalSettings {});
    EXPECT_EQ(Exact(data.CallCost), "3.5000000000000000728584e-03");
    data.Secs = 27;
    ComputeCost(data, RegionalSettings {});
    EXPECT_EQ(Exact(data.CallCost), "4.4999999999999996599942e-03");
}

// The process starts with the x87 unit at 64 bits, but a library of the host
// process may leave it at 53 (some graphics and database libraries on
// Windows do) or 24: the cost keeps its extended steps all the same (at 53
// bits the half-thousandth cases would store the plain 64-bit results and
// print 0.003 and 0.005), and the caller's precision comes back.
TEST(Cost, KeepsItsPrecisionWhateverTheProcessWasLeftAt)
{
    ASSERT_EQ(ExtendedPrecision::SignificandBits(), 64) << "programs start with extended precision";
    struct Case
    {
        int secs;
        double rate;
        double expected;
        const char* printed;
    };
    const Case cases[] = { { 21, 1, 0x1.cac083126e979p-9, "0.004" }, { 27, 1, 0x1.26e978d4fdf3bp-8, "0.004" },
        { 150, 6, 0x1.3333333333334p-3, "0.150" } };
    for (const int bits : { 53, 24 }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(c.secs) + " s");
            TCallData data;
            data.Secs = c.secs;
            data.CurrentRate = c.rate;
            data.MinimumCharge = "0";
            ExtendedPrecision::SetSignificandBits(bits);
            ComputeCost(data, RegionalSettings {});
            const int after = ExtendedPrecision::SignificandBits();
            ExtendedPrecision::SetSignificandBits(64);
            EXPECT_EQ(after, bits) << "the caller's precision is given back";
            EXPECT_EQ(Exact(data.CallCost), Exact(c.expected));
            EXPECT_EQ(FormatCostFixed(data.CallCost, RegionalSettings {}), c.printed);
        }
    }
}

TEST(Cost, MinimumIsReadWithTheRegionalDecimalSeparator)
{
    RegionalSettings german;
    german.DecimalSeparator = ",";
    german.ThousandSeparator = ".";
    TCallData data;
    data.CurrentRate = 6;
    data.MinimumCharge = "2,5";
    ComputeCost(data, german);
    EXPECT_EQ(Exact(data.CallCost), Exact(0.025));

    data.MinimumCharge = "2.5"; // the point is no separator here
    EXPECT_THROW(ComputeCost(data, german), ConvertError);
}

// A minimum charge that is not a number (an empty one when the rate file is
// short) stops the call's finish before anything is logged, written or shown.
class MinimumNotANumber : public ::testing::TestWithParam<const char*>
{
};

TEST_P(MinimumNotANumber, ThrowsAndLogsNothing)
{
    const std::string minimum = GetParam();
    test::TempFolder folder;
    const std::string before = "Number,Name,Cost,Date\r\n0123,Ann,0.150,1/2/26\r\n";
    folder.Write("Log.txt", before);

    TCallData data;
    data.LogPath = folder.File("Log.txt");
    data.CurrentRate = 6;
    data.Mins = 2;
    data.MinimumCharge = minimum;
    data.LogNumber = "0456";
    data.CallName = "Bob";
    data.StartDate = "1/2/26";
    data.CallCost = 9.5;

    CallLog log;
    log.LoadOrStart(data.LogPath);
    test::FakeMessageBoxes boxes;

    if (const auto e = test::Thrown<ConvertError>(
            [&] { FinishCall(data, log, RegionalSettings {}, boxes); }, "no error for '" + minimum + "'")) {
        EXPECT_EQ(std::string(e->what()), "'" + minimum + "' is not a valid floating point value");
    }
    EXPECT_EQ(log.Text(), before);
    EXPECT_TRUE(log.UnsavedCalls().empty());
    EXPECT_EQ(folder.Read("Log.txt"), before);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(data.CallCost, 9.5);
}

INSTANTIATE_TEST_SUITE_P(Cost, MinimumNotANumber, ::testing::Values("", "abc", "1,5", "2 0", "$20"));

// A minimum or a cost too large for a 64-bit value stops the finish like a
// minimum that is not a number: no INF reaches the log or the cost box.
TEST(Cost, AValueTooLargeToStoreIsAnOverflow)
{
    struct Case
    {
        const char* name;
        double rate;
        std::uint16_t hours;
        const char* minimum;
    };
    for (const Case& c : { Case { "minimum", 6, 0, "1e400" }, Case { "cost", 1e308, 1000, "0" } }) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const std::string before = "Number,Name,Cost,Date\r\n";
        folder.Write("Log.txt", before);
        TCallData data;
        data.LogPath = folder.File("Log.txt");
        data.CurrentRate = c.rate;
        data.Hrs = c.hours;
        data.Mins = 2;
        data.MinimumCharge = c.minimum;
        data.CallCost = 9.5;
        CallLog log;
        log.LoadOrStart(data.LogPath);
        test::FakeMessageBoxes boxes;
        try {
            FinishCall(data, log, RegionalSettings {}, boxes);
            ADD_FAILURE() << "no error";
        } catch (const OverflowError& e) {
            EXPECT_EQ(std::string(e.what()), "Floating point overflow");
        }
        EXPECT_EQ(folder.Read("Log.txt"), before);
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(data.CallCost, 9.5);
    }
}

} // namespace
