#include "core/CallLog.h"

#include "core/AtomicFile.h"
#include "core/Errors.h"
#include "core/FileSystem.h"
#include "core/TemporaryFile.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tellaro {

namespace {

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

// The whole content in one string sized from the file, with room left for
// the next call's line so that adding it does not move the text.
std::string ReadAll(const HeldFile& file)
{
    std::string content;
    content.reserve(static_cast<std::size_t>(file.Size()) + 4096);
    AdviseHugePages(content);
    file.Read([&content](std::string_view piece) { content.append(piece); });
    return content;
}

// Tells, piece by piece, whether loading changes a text: it does not when
// there is no zero byte, every carriage return is followed by a line feed
// and every line feed is preceded by one (every log Tellaro wrote).
class LineEndScan
{
public:
    void Add(std::string_view piece)
    {
        const auto* u = reinterpret_cast<const unsigned char*>(piece.data());
        const std::size_t n = piece.size();
        if (n == 0)
            return;
        // The byte before the text counts as no carriage return.
        unsigned bad
            = static_cast<unsigned>(u[0] == 0) | static_cast<unsigned>((u[0] == '\n') != (m_last == '\r'));
        std::size_t i = 1;
        // Fixed-size blocks of byte masks, so that the compiler checks many
        // bytes at once (about twenty times faster than byte by byte).
        for (; i + 64 <= n; i += 64) {
            unsigned char block = 0;
            for (std::size_t j = 0; j < 64; ++j) {
                const unsigned char c = u[i + j];
                const unsigned char before = u[i + j - 1];
                block |= static_cast<unsigned char>(-static_cast<int>(c == 0))
                    | static_cast<unsigned char>(
                        -static_cast<int>(c == '\n') ^ -static_cast<int>(before == '\r'));
            }
            bad |= block;
        }
        for (; i < n; ++i)
            bad |= static_cast<unsigned>(u[i] == 0)
                | static_cast<unsigned>((u[i] == '\n') != (u[i - 1] == '\r'));
        m_bad |= bad;
        m_beforeLast = n >= 2 ? u[n - 2] : m_last;
        m_last = u[n - 1];
    }

    // After the last piece: a carriage return at the very end is alone.
    bool Unchanged() const { return m_bad == 0 && m_last != '\r'; }
    bool EndsWithLineEnd() const { return m_beforeLast == '\r' && m_last == '\n'; }

private:
    unsigned m_bad = 0;
    unsigned char m_beforeLast = 0;
    unsigned char m_last = 0;
};

bool LoadingChangesNothing(std::string_view bytes)
{
    LineEndScan scan;
    scan.Add(bytes);
    return scan.Unchanged();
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

// The text of a loaded file.
AnsiString LoadedText(std::string bytes)
{
    return LoadingChangesNothing(bytes) ? std::move(bytes) : NormaliseLineEnds(bytes, true);
}

bool EndsWithLineEnd(const AnsiString& text)
{
    return text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
}

// The rule of AddLine, for a held text that is empty or ends with a line end
// (`afterLineEnd`) or not.
void AppendLine(AnsiString& text, std::string_view raw, bool afterLineEnd)
{
    const AnsiString line = NormaliseLineEnds(raw, false);
    if (afterLineEnd) {
        text.append(line);
        text += "\r\n";
    } else {
        text += "\r\n";
        text.append(line);
    }
}

// Thrown inside a write when the kept file lost bytes since it was loaded.
struct FileChangedWhileHeld
{
};

} // namespace

AnsiString CallLog::Text() const
{
    if (!m_file.IsOpen())
        return m_text;
    if (m_file.Unchanged()) {
        std::string bytes = ReadAll(m_file);
        if (bytes.size() == m_file.Size())
            return bytes + m_text;
    }
    return RebuildOverFile(nullptr);
}

bool CallLog::HeldTextEndsWithLineEnd() const
{
    if (!m_text.empty())
        return EndsWithLineEnd(m_text);
    return m_file.IsOpen() && m_fileEndsWithLineEnd;
}

AnsiString CallLog::RebuildOverFile(std::size_t* sizeBeforeLast) const
{
    AnsiString text = LoadedText(ReadAll(m_file));
    for (const AnsiString& line : m_added) {
        if (sizeBeforeLast != nullptr)
            *sizeBeforeLast = text.size();
        AppendLine(text, line, text.empty() || EndsWithLineEnd(text));
    }
    return text;
}

void CallLog::LetGoOfFile()
{
    std::size_t sizeBeforeLast = 0;
    AnsiString text = RebuildOverFile(&sizeBeforeLast);
    m_text = std::move(text);
    if (m_callPending)
        m_sizeBeforeCall = sizeBeforeLast;
    m_file.Close();
    m_added.clear();
}

void CallLog::Load(const std::string& path)
{
    HeldFile file = HeldFile::Open(path);
    LineEndScan scan;
    bool keep = file.IsRegular() && file.Size() > 0;
    if (keep) {
        const std::uint64_t read = file.Read([&scan](std::string_view piece) { scan.Add(piece); });
        // A file that changes while it is read is read again, into memory.
        keep = read == file.Size() && scan.Unchanged() && file.Unchanged();
    }
    if (keep) {
        m_file = std::move(file);
        m_fileEndsWithLineEnd = scan.EndsWithLineEnd();
        m_text.clear();
    } else {
        AnsiString text = LoadedText(ReadAll(file));
        m_file.Close();
        m_text = std::move(text);
    }
    m_added.clear();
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
    const bool empty = m_text.empty() && !m_file.IsOpen();
    AppendLine(m_text, raw, empty || HeldTextEndsWithLineEnd());
    if (m_file.IsOpen())
        m_added.emplace_back(raw);
}

void CallLog::AddCall(std::string_view line)
{
    if (m_callPending) {
        m_text.resize(m_sizeBeforeCall);
        m_unsaved.pop_back();
        if (m_file.IsOpen())
            m_added.pop_back();
    }
    m_sizeBeforeCall = m_text.size();
    AddLine(line);
    m_unsaved.emplace_back(line);
    m_callPending = true;
}

void CallLog::Save(const std::string& path)
{
    if (m_file.IsOpen() && !m_file.Unchanged())
        LetGoOfFile();
    if (m_file.IsOpen()) {
        try {
            WriteFileAtomically(path, [this](TemporaryFile& file) {
                if (!file.CopyFrom(m_file))
                    throw FileChangedWhileHeld {};
                file.Write(m_text);
            });
        } catch (const FileChangedWhileHeld&) {
            LetGoOfFile();
            WriteFileAtomically(path, m_text);
        }
    } else {
        WriteFileAtomically(path, m_text);
    }
    m_unsaved.clear();
    m_callPending = false;
    m_sizeBeforeCall = 0;
}

} // namespace tellaro
