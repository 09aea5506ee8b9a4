#include "core/CallLog.h"

#include "core/AtomicFile.h"
#include "core/CallLogText.h"
#include "core/Errors.h"
#include "core/FileSystem.h"
#include "core/LineEndScan.h"
#include "core/TemporaryFile.h"

#include <cstdint>

namespace tellaro {

namespace {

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
