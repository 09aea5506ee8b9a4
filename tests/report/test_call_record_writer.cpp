// The export's records byte by byte: a log's line whose name holds a byte
// that needs quoting, doubling or converting wherever it lies, against a
// plain model of RFC 4180 and of Windows-1252 to UTF-8; a journal's call
// with every field, in CSV and in JSON.

#include "report/CallRecordWriter.h"
#include "report/ReportCalls.h"

#include "core/CallLogReader.h"
#include "core/Cp1252.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace tellaro;
using namespace tellaro::report;

namespace {

// The field as RFC 4180 and the log's code page want it.
std::string ModelField(const std::string& bytes)
{
    const bool quoted = bytes.find_first_of(",\"\r\n") != std::string::npos;
    std::string doubled;
    for (const char c : bytes) {
        if (c == '"')
            doubled += '"';
        doubled += c;
    }
    const std::string text = Cp1252ToUtf8(doubled);
    return quoted ? "\"" + text + "\"" : text;
}

std::string Export(CallFileKind kind, const std::string& text, CallRecordWriter::Format format)
{
    std::ostringstream out;
    CallRecordWriter writer(out, format, kind == CallFileKind::Journal);
    ReadReportCalls(
        kind, text, CallLogReader(RegionalSettings {}), [&](const ReportCall& call) { writer.Add(call); },
        [](const UnreadableLogLine& line) { ADD_FAILURE() << line.Line << ": " << line.Reason; });
    writer.Finish();
    return out.str();
}

TEST(CallRecordWriter, FindsEveryByteOfALogsNameThatNeedsALookWhereverItLies)
{
    const char specials[] = { ',', '"', '\xE9', '\x80', '\x81', '\xFF' };
    for (const char special : specials) {
        for (std::size_t at = 1; at < 20; ++at) {
            for (std::size_t after = 0; after < 10; ++after) {
                // The first byte a letter, so that no formula guard is due.
                const std::string name = "a" + std::string(at - 1, 'b') + special + std::string(after, 'c');
                const std::string number = std::string(at + after, '5') + "1";
                const std::string expected
                    = "Number,Name,Cost,Date\r\n" + number + "," + ModelField(name) + ",1.250,2024-03-15\r\n";
                ASSERT_EQ(Export(CallFileKind::Log, number + "," + name + ",1.250,3/15/24\r\n",
                              CallRecordWriter::Format::Csv),
                    expected)
                    << "byte " << static_cast<int>(static_cast<unsigned char>(special)) << " at " << at
                    << ", " << after << " after it";
            }
        }
    }
}

// A journal's call: its start, length, line and outcome follow the log's
// four fields; its texts are UTF-8 already, guarded and quoted as a log's.
TEST(CallRecordWriter, AJournalsCallWithItsDetails)
{
    const std::string journal
        = "Start,Seconds,Name,Number,Dialled,Line,Carrier,Zone,Tariff,Cost,Outcome\r\n"
          "2027-01-04T17:59:30+01:00,95,\"Two\r\nlines, \"\"quoted\"\"\",'+44 20 7946 0958,"
          "1831+44 20 7946 0958,\"SIP, \"\"baresip\"\"\",,,rates.dat,0.150,answered\r\n"
          "2027-01-05T09:00:00-05:30,0,Ren\xc3\xa9 \\ \t,'=1+1,=1+1,COM3,,,rates.dat,0.000,"
          "no answer\r\n";
    EXPECT_EQ(Export(CallFileKind::Journal, journal, CallRecordWriter::Format::Csv),
        "Number,Name,Cost,Date,Start,Seconds,Line,Outcome\r\n"
        "'+44 20 7946 0958,\"Two\r\nlines, \"\"quoted\"\"\",0.150,2027-01-04,2027-01-04T17:59:30+01:00,95,"
        "\"SIP, \"\"baresip\"\"\",answered\r\n"
        "'=1+1,Ren\xc3\xa9 \\ \t,0.000,2027-01-05,2027-01-05T09:00:00-05:30,0,COM3,no answer\r\n");
    EXPECT_EQ(Export(CallFileKind::Journal, journal, CallRecordWriter::Format::Json),
        "[\n"
        "  {\"number\": \"+44 20 7946 0958\", \"name\": \"Two\\u000d\\u000alines, \\\"quoted\\\"\", "
        "\"cost\": 0.150, \"date\": \"2027-01-04\", \"start\": \"2027-01-04T17:59:30+01:00\", \"seconds\": "
        "95, "
        "\"line\": \"SIP, \\\"baresip\\\"\", \"outcome\": \"answered\"},\n"
        "  {\"number\": \"=1+1\", \"name\": \"Ren\xc3\xa9 \\\\ \\t\", \"cost\": 0.000, \"date\": "
        "\"2027-01-05\", "
        "\"start\": \"2027-01-05T09:00:00-05:30\", \"seconds\": 0, \"line\": \"COM3\", \"outcome\": \"no "
        "answer\"}\n"
        "]\n");
    const std::string empty = "Start,Seconds,Name,Number,Dialled,Line,Carrier,Zone,Tariff,Cost,Outcome\r\n";
    EXPECT_EQ(Export(CallFileKind::Journal, empty, CallRecordWriter::Format::Csv),
        "Number,Name,Cost,Date,Start,Seconds,Line,Outcome\r\n");
    EXPECT_EQ(Export(CallFileKind::Journal, empty, CallRecordWriter::Format::Json), "[]\n");
}

} // namespace
