// The line reader of the settings and rate files: SplitTextLines on any bytes,
// checked against ReadTextLines on the same bytes in a file and against
// writing the lines back.

#include "FuzzSupport.h"
#include "core/TextFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace tellaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte asks for 0 to 15 lines; the rest is the file.
    const std::size_t count = data[0] % 16;
    const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::vector<AnsiString> lines = SplitTextLines(content, count);
    FUZZ_CHECK(lines.size() == count);
    std::size_t total = 0;
    for (const AnsiString& line : lines) {
        // A line never holds its own end or the end-of-data mark.
        FUZZ_CHECK(line.find('\r') == AnsiString::npos);
        FUZZ_CHECK(line.find('\x1a') == AnsiString::npos);
        // Every line is a piece of the content.
        FUZZ_CHECK(content.find(line) != std::string_view::npos);
        total += line.size();
    }
    FUZZ_CHECK(total <= content.size());

    // Lines written back read the same.
    FUZZ_CHECK(SplitTextLines(JoinTextLines(lines), count) == lines);

    // The file reader stops early; it must still give the same lines.
    const auto& folder = fuzz::Folder();
    folder.Write("lines.dat", content);
    FUZZ_CHECK(ReadTextLines(folder.File("lines.dat"), count) == lines);
    return 0;
}
