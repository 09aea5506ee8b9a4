// The export's CSV fields byte by byte: a byte that needs quoting, doubling
// or converting found wherever it lies in a field (the writer looks at a
// field eight bytes at a time), against a plain model of RFC 4180 and of
// Windows-1252 to UTF-8.

#include "tools/CallRecordWriter.h"

#include "core/Cp1252.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace tellaro;
using namespace tellaro::logtool;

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

TEST(CallRecordWriter, FindsEveryByteThatNeedsALookWhereverItLies)
{
    const char specials[] = { ',', '"', '\r', '\n', '\xE9', '\x80', '\xFF' };
    for (const char special : specials) {
        for (std::size_t at = 1; at < 20; ++at) {
            for (std::size_t after = 0; after < 10; ++after) {
                // The first byte a letter, so that no formula guard is due.
                const std::string name = "a" + std::string(at - 1, 'b') + special + std::string(after, 'c');
                const std::string number = std::string(at + after, '5') + "1";
                std::ostringstream out;
                CallRecordWriter writer(out, CallRecordWriter::Format::Csv);
                LoggedCall call;
                call.Number = number;
                call.Name = name;
                call.Cost = 1250;
                call.Date = { 2024, 3, 15 };
                writer.Add(call);
                writer.Finish();
                const std::string expected
                    = "Number,Name,Cost,Date\r\n" + number + "," + ModelField(name) + ",1.250,2024-03-15\r\n";
                ASSERT_EQ(out.str(), expected)
                    << "byte " << static_cast<int>(static_cast<unsigned char>(special)) << " at " << at
                    << ", " << after << " after it";
            }
        }
    }
}

} // namespace
