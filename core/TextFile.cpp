#include "core/TextFile.h"

#include "core/Errors.h"
#include "core/HeldFile.h"

namespace tellaro {

namespace {

constexpr char EndOfData = 26; // Ctrl-Z

// Counts line ends as chunks arrive; enough once `count` complete lines or
// the end-of-data mark have been seen, as reading further cannot change the
// result.
class LineEndCounter
{
public:
    explicit LineEndCounter(std::size_t count)
        : m_count(count)
        , m_enough(count == 0)
    { }
    void Add(std::string_view chunk)
    {
        for (const char c : chunk) {
            if (m_enough)
                return;
            if (c == EndOfData || (c == '\r' && ++m_lineEnds >= m_count))
                m_enough = true;
        }
    }
    bool Enough() const { return m_enough; }

private:
    std::size_t m_count;
    std::size_t m_lineEnds = 0;
    bool m_enough;
};

} // namespace

std::vector<AnsiString> SplitTextLines(std::string_view content, std::size_t count)
{
    const std::size_t end = content.find(EndOfData);
    if (end != std::string_view::npos)
        content = content.substr(0, end);

    std::vector<AnsiString> lines(count);
    std::size_t pos = 0;
    for (std::size_t i = 0; i < count && pos < content.size(); ++i) {
        const std::size_t cr = content.find('\r', pos);
        if (cr == std::string_view::npos) {
            lines[i] = AnsiString(content.substr(pos));
            pos = content.size();
            break;
        }
        lines[i] = AnsiString(content.substr(pos, cr - pos));
        pos = cr + 1;
        if (pos < content.size() && content[pos] == '\n')
            ++pos;
    }
    return lines;
}

std::vector<AnsiString> ReadTextLines(const std::string& path, std::size_t count)
{
    // The file errors of these files carry only the system's message.
    try {
        const HeldFile file = HeldFile::Open(path);
        // Only as much is read as the lines asked for need.
        std::string content;
        LineEndCounter counter(count);
        file.ReadWhile([&](std::string_view piece) {
            if (counter.Enough())
                return false;
            content.append(piece);
            counter.Add(piece);
            return !counter.Enough();
        });
        return SplitTextLines(content, count);
    } catch (const FileError& e) {
        throw FileError(e.Code(), FileErrorMessage(e.Code()));
    }
}

std::string JoinTextLines(const std::vector<AnsiString>& lines)
{
    std::string out;
    for (const auto& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

} // namespace tellaro
