#include "core/CallLog.h"

#include "core/AtomicFile.h"
#include "core/Errors.h"
#include "core/ProgramFolder.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <sys/stat.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tellaro {

namespace {

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// A large text is filled page by page: with 4 KiB pages every page costs a
// fault of its own (a 50 MB log: 12,800 faults, some hundreds of
// milliseconds on a virtual machine). Asking for huge pages first makes that
// a few dozen.
void AdviseHugePages(std::string& text)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = 2u << 20;
    if (text.capacity() < 2 * huge)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
    const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
    const std::uintptr_t last = (begin + text.capacity()) & ~(huge - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)text;
#endif
}

// One read into a string sized from the file, with room left for the next
// call's line so that adding it does not move the text.
std::string ReadWholeFile(const std::string& path)
{
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw CannotOpenFile(path, errno);
    struct stat info
    {
    };
    std::size_t expected = 0;
    if (::fstat(::fileno(file.get()), &info) == 0 && S_ISREG(info.st_mode))
        expected = static_cast<std::size_t>(info.st_size);
    std::string content;
    content.reserve(expected + 4096);
    AdviseHugePages(content);
    content.resize(expected);
    std::size_t size = 0;
    while (size < content.size()) {
        const std::size_t n = std::fread(content.data() + size, 1, content.size() - size, file.get());
        if (n == 0)
            break;
        size += n;
    }
    content.resize(size);
    // The file may have grown since it was measured.
    char buffer[65536];
    for (std::size_t n;
         !std::ferror(file.get()) && (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
        content.append(buffer, n);
    if (std::ferror(file.get()))
        throw FileErrorFromErrno(errno);
    return content;
}

// True when loading changes nothing: no zero byte, every carriage return
// followed by a line feed and every line feed preceded by one (every log
// Tellaro wrote). Such a text is held as it was read, without a copy.
bool HasOnlyCrLfLineEnds(std::string_view bytes)
{
    const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    if (size == 0)
        return true;
    if (u[0] == '\n' || u[0] == 0 || u[size - 1] == '\r')
        return false;
    unsigned bad = 0;
    for (std::size_t i = 1; i < size; ++i)
        bad |= static_cast<unsigned>(u[i] == 0) | static_cast<unsigned>((u[i] == '\n') != (u[i - 1] == '\r'));
    return bad == 0;
}

// Lone carriage returns and lone line feeds become CR LF. A zero byte ends
// the text of a loaded file; in a line being added it is left out, since it
// would end the text when the file is loaded again.
AnsiString NormaliseLineEnds(std::string_view bytes, bool zeroEndsText)
{
    AnsiString text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\0') {
            if (zeroEndsText)
                break;
            continue;
        }
        if (c == '\r') {
            text += "\r\n";
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            text += "\r\n";
        } else {
            text += c;
        }
    }
    return text;
}

bool EndsWithLineEnd(const AnsiString& text)
{
    return text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
}

} // namespace

void CallLog::Load(const std::string& path)
{
    std::string bytes = ReadWholeFile(path);
    AnsiString text = HasOnlyCrLfLineEnds(bytes) ? std::move(bytes) : NormaliseLineEnds(bytes, true);
    m_text = std::move(text);
    // Calls whose write failed are not in the file: keep them.
    for (const AnsiString& line : m_unsaved)
        AddLine(line);
    m_callPending = false;
    m_sizeBeforeCall = 0;
}

void CallLog::LoadOrStart(const std::string& path)
{
    if (FileExists(path)) {
        Load(path);
        return;
    }
    AddLine(Header);
    m_callPending = false;
    m_sizeBeforeCall = 0;
}

void CallLog::AddLine(std::string_view raw)
{
    const AnsiString line = NormaliseLineEnds(raw, false);
    if (m_text.empty() || EndsWithLineEnd(m_text)) {
        m_text.append(line);
        m_text += "\r\n";
    } else {
        m_text += "\r\n";
        m_text.append(line);
    }
}

void CallLog::AddCall(std::string_view line)
{
    if (m_callPending) {
        m_text.resize(m_sizeBeforeCall);
        m_unsaved.pop_back();
    }
    m_sizeBeforeCall = m_text.size();
    AddLine(line);
    m_unsaved.emplace_back(line);
    m_callPending = true;
}

void CallLog::Save(const std::string& path)
{
    WriteFileAtomically(path, m_text);
    m_unsaved.clear();
    m_callPending = false;
    m_sizeBeforeCall = 0;
}

} // namespace tellaro
