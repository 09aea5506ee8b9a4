// Inputs the fuzz targets (fuzz/) found faults with, kept as ordinary tests so
// the faults stay fixed.

#include "core/CallLog.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace tellaro;

namespace {

// A carriage return or line feed on its own in the held log text came back
// from the file as a line end, so the next showing of the call window held a
// different text from the one written; a zero byte ended the whole log when
// it was read back, losing every later line. A call line can carry such bytes
// from a phone-book name or number.
struct HeldLineCase
{
    const char* name;
    std::string before; // the log file before the call window is shown
    std::string line; // the call line added
    std::string held; // the held text afterwards
};

class CallLogLineBytes : public ::testing::TestWithParam<HeldLineCase>
{
};

TEST_P(CallLogLineBytes, HeldTextIsWhatTheFileReadsBack)
{
    const HeldLineCase& c = GetParam();
    test::TempFolder folder;
    const std::string path = folder.File("Log.txt");
    folder.Write("Log.txt", c.before);

    CallLog log;
    log.Load(path);
    log.AddCall(c.line);
    EXPECT_EQ(log.Text(), c.held);

    log.Save(path);
    EXPECT_EQ(folder.Read("Log.txt"), c.held);
    CallLog reread;
    reread.Load(path);
    EXPECT_EQ(reread.Text(), c.held);
}

INSTANTIATE_TEST_SUITE_P(FuzzFindings, CallLogLineBytes,
    ::testing::Values(
        // The first finding: a lone carriage return inside the line.
        HeldLineCase { "LoneCarriageReturn", "H\r\n", std::string("sam\re", 5), "H\r\nsam\r\ne\r\n" },
        HeldLineCase { "LoneLineFeed", "H\r\n", "1,A\nB,0.100,1/2/26", "H\r\n1,A\r\nB,0.100,1/2/26\r\n" },
        HeldLineCase { "CrLfInside", "H\r\n", "1,A\r\nB", "H\r\n1,A\r\nB\r\n" },
        HeldLineCase { "EndsWithCarriageReturn", "", "1,A,0.100,x\r", "1,A,0.100,x\r\n\r\n" },
        HeldLineCase { "ZeroByteLeftOut", "H\r\n", std::string("1,A\0B,0.100,1/2/26", 18),
            "H\r\n1,AB,0.100,1/2/26\r\n" },
        HeldLineCase { "AfterUnterminatedLine", "H\r\nlast", "x\ry", "H\r\nlast\r\nx\r\ny" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
