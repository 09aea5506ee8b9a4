#include "core/TextFile.h"

#include "core/Errors.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tellaro {

namespace {

constexpr char kEndOfData = 26; // Ctrl-Z

// Closes a file descriptor when it goes out of scope.
class FdCloser
{
public:
    explicit FdCloser(int fd)
        : m_fd(fd)
    { }
    ~FdCloser() { ::close(m_fd); }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;

private:
    int m_fd;
};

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
            if (c == kEndOfData || (c == '\r' && ++m_lineEnds >= m_count))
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
    const std::size_t end = content.find(kEndOfData);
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
    // Opened without blocking so that a pipe or device of that name cannot
    // hang the program; an ordinary file reads the same either way.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw FileErrorFromErrno(errno);
    FdCloser closer(fd);

    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        throw FileErrorFromErrno(errno);
    if (S_ISDIR(info.st_mode))
        throw FileErrorFromErrno(EISDIR);

    // Only as much is read as the lines asked for need.
    std::string content;
    char buffer[4096];
    LineEndCounter counter(count);
    while (!counter.Enough()) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw FileErrorFromErrno(errno);
        }
        if (got == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(got));
        counter.Add(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
    return SplitTextLines(content, count);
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
