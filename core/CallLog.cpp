#include "core/CallLog.h"

#include "core/AtomicFile.h"
#include "core/Errors.h"
#include "core/ProgramFolder.h"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace tellaro {

namespace {

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string ReadWholeFile(const std::string& path)
{
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw CannotOpenFile(path, errno);
    std::string content;
    char buffer[65536];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        content.append(buffer, n);
        if (n < sizeof buffer) {
            if (std::ferror(file.get()))
                throw FileErrorFromErrno(errno);
            break;
        }
    }
    return content;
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
    AnsiString text = NormaliseLineEnds(ReadWholeFile(path), true);
    m_text = std::move(text);
    // Calls whose write failed are not in the file: keep them.
    for (const AnsiString& line : m_unsaved)
        AddLine(line);
    m_callPending = false;
    m_textBeforeCall.clear();
}

void CallLog::LoadOrStart(const std::string& path)
{
    if (FileExists(path)) {
        Load(path);
        return;
    }
    AddLine(Header);
    m_callPending = false;
    m_textBeforeCall.clear();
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
        m_text = m_textBeforeCall;
        m_unsaved.pop_back();
    }
    m_textBeforeCall = m_text;
    AddLine(line);
    m_unsaved.emplace_back(line);
    m_callPending = true;
}

void CallLog::Save(const std::string& path)
{
    WriteFileAtomically(path, m_text);
    m_unsaved.clear();
    m_callPending = false;
    m_textBeforeCall.clear();
}

} // namespace tellaro
