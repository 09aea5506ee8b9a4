#include "core/CallLog.h"

#include "core/AtomicFile.h"
#include "core/CallLogText.h"
#include "core/Errors.h"
#include "core/FileLock.h"
#include "core/FilePrimitives.h"
#include "core/FileSystem.h"
#include "core/LineEndNormaliser.h"
#include "core/LineEndScan.h"
#include "core/LockedAppend.h"
#include "core/TemporaryFile.h"

#include <optional>

namespace tellaro {

namespace {

// Thrown inside a write when the held file lost bytes since it was read.
struct FileChangedWhileHeld
{
};

} // namespace

void CallLog::LoadOrStart(const std::string& path)
{
    m_path = path;
    m_callPending = false;
    if (!FileExists(path))
        m_file.Close();
    else if (!IsHeldAndUnchanged())
        Load(path);
}

bool CallLog::IsHeldAndUnchanged() const
{
    return m_file.IsOpen() && m_file.IsFileAt(m_path) && m_file.Unchanged();
}

void CallLog::Load(const std::string& path)
{
    m_path = path;
    m_callPending = false;
    HeldFile file = HeldFile::Open(path);
    LineEndScan scan;
    const std::uint64_t read = file.Read([&scan](std::string_view piece) { scan.Add(piece); });
    m_fileIsClean = file.IsRegular() && read == file.Size() && scan.Unchanged() && file.Unchanged();
    m_fileEndsWithLineEnd = scan.EndsWithLineEnd();
    m_file = std::move(file);
}

bool CallLog::HoldCurrentFile()
{
    if (!FileExists(m_path)) {
        m_file.Close();
        return false;
    }
    if (!IsHeldAndUnchanged()) {
        const bool pending = m_callPending;
        Load(m_path);
        m_callPending = pending;
    }
    return true;
}

AnsiString CallLog::Tail(bool afterLineEnd) const
{
    AnsiString tail;
    for (const AnsiString& line : m_unsaved) {
        AppendLine(tail, line, tail.empty() ? afterLineEnd : EndsWithLineEnd(tail));
    }
    return tail;
}

void CallLog::AddCall(std::string_view line)
{
    if (m_callPending)
        m_unsaved.pop_back();
    m_unsaved.emplace_back(line);
    m_callPending = true;
}

void CallLog::Save(const std::string& path)
{
    m_path = path;
    FileLock lock = LockedAppend::TakeWritersLock(path, LockFileName);
    if (lock.IsHeld()) {
        RemoveTemporaryFiles(path);
        LockedAppend::MendTornAppend(lock, path, LockedAppend::Torn::WholeLines);
    }

    // What the file holds once written: its size and whether it ends with a
    // line end. It loads as it is in every case.
    std::uint64_t writtenSize = 0;
    bool writtenEndsWithLineEnd = false;
    bool written = false;
    if (!HoldCurrentFile()) {
        AnsiString text;
        AppendLine(text, Header, true);
        text += Tail(true);
        WriteFileAtomically(path, text);
        writtenSize = text.size();
        writtenEndsWithLineEnd = EndsWithLineEnd(text);
        written = true;
    } else if (m_fileIsClean) {
        const AnsiString tail = Tail(m_file.Size() == 0 || m_fileEndsWithLineEnd);
        writtenSize = m_file.Size() + tail.size();
        writtenEndsWithLineEnd = tail.empty() ? m_fileEndsWithLineEnd : EndsWithLineEnd(tail);
        const AppendResult append = lock.IsHeld() ? AppendToHeldFile(lock, tail) : AppendResult::NotHere;
        if (append == AppendResult::Appended) {
            written = true;
        } else if (append == AppendResult::NotHere) {
            try {
                // In place (a folder that refuses new files) the lines are appended.
                WriteFileAtomically(
                    path,
                    [this, &tail](TemporaryFile& file) {
                        if (!file.CopyFrom(m_file))
                            throw FileChangedWhileHeld {};
                        file.Write(tail);
                    },
                    [&tail](const std::string& file) { AppendToFile(file, tail); });
                written = true;
            } catch (const FileChangedWhileHeld&) {
                // Cut while it was copied: taken as it is now, below.
            }
        }
    }
    if (!written) {
        // The load rule changes this log (or it changed under the copy, or
        // was written without the lock since it was held): it is written as
        // it loads.
        const Written rewritten = RewriteAsItLoads();
        writtenSize = rewritten.size;
        writtenEndsWithLineEnd = rewritten.endsWithLineEnd;
    }
    m_unsaved.clear();
    m_callPending = false;
    HoldWrittenFile(writtenSize, writtenEndsWithLineEnd);
}

CallLog::AppendResult CallLog::AppendToHeldFile(FileLock& lock, std::string_view tail)
{
    const FilePrimitives& system = ActiveFilePrimitives();
    FileIdentity held;
    int code = 0;
    if (!system.identify(m_file.NativeHandle(), held, code))
        return AppendResult::NotHere;
    std::optional<LockedAppend> append = LockedAppend::Open(m_path, code);
    if (!append)
        return AppendResult::NotHere;
    // The same file as held, at the held size: nothing was written to it
    // without the lock since it was held.
    if (!SameRegularFile(append->Before(), held) || append->Before().size != m_file.Size())
        return AppendResult::FileChanged;
    return append->Write(&lock, tail) ? AppendResult::Appended : AppendResult::NotHere;
}

CallLog::Written CallLog::RewriteAsItLoads()
{
    const HeldFile old = HeldFile::Open(m_path);
    Written written;
    WriteFileAtomically(
        m_path,
        [&](TemporaryFile& file) {
            LineEndNormaliser loaded(LineEndNormaliser::ZeroByte::EndsText);
            std::string piece;
            old.ReadWhile([&](std::string_view bytes) {
                piece.clear();
                const bool more = loaded.Add(bytes, piece);
                file.Write(piece);
                return more;
            });
            const AnsiString tail = Tail(loaded.Size() == 0 || loaded.EndsWithLineEnd());
            file.Write(tail);
            written = { loaded.Size() + tail.size(),
                tail.empty() ? loaded.EndsWithLineEnd() : EndsWithLineEnd(tail) };
        },
        [&](const std::string& file) {
            // Over the old bytes from the start, since lines appended after a
            // zero byte would not load: the text is read whole first, as the
            // new bytes would overtake the old ones still to be read.
            AnsiString text = LoadedText(ReadAll(old));
            text += Tail(text.empty() || EndsWithLineEnd(text));
            OverwriteFile(file, text);
            written = { text.size(), EndsWithLineEnd(text) };
        });
    return written;
}

void CallLog::HoldWrittenFile(std::uint64_t size, bool endsWithLineEnd)
{
    // Still under the writers' lock: the file is the one just written, known
    // to load as it is, so the next showing need not read it to know that.
    // Not where a log deleted meanwhile could keep its name while held: it
    // must start anew.
    m_file.Close();
    if (!DeletedFileLeavesItsNameAtOnce())
        return;
    try {
        HeldFile file = HeldFile::Open(m_path);
        if (file.IsRegular() && file.Size() == size) {
            m_file = std::move(file);
            m_fileIsClean = true;
            m_fileEndsWithLineEnd = endsWithLineEnd;
        }
    } catch (const FileError&) {
        // Read again at the next showing.
    }
}

AnsiString CallLog::Text() const
{
    AnsiString text;
    if (!m_path.empty()) {
        if (FileExists(m_path))
            text = LoadedText(ReadAll(HeldFile::Open(m_path)));
        else
            AppendLine(text, Header, true);
    }
    return text + Tail(text.empty() || EndsWithLineEnd(text));
}

} // namespace tellaro
