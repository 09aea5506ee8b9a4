#include "core/CallLog.h"

#include "core/AtomicFile.h"
#include "core/CallLogText.h"
#include "core/Errors.h"
#include "core/FileLock.h"
#include "core/FilePrimitives.h"
#include "core/FileSystem.h"
#include "core/LineEndScan.h"
#include "core/TemporaryFile.h"

#include <charconv>
#include <optional>

namespace tellaro {

namespace {

// Thrown inside a write when the held file lost bytes since it was read.
struct FileChangedWhileHeld
{
};

// The writers' lock of the log at `path`: beside the file a link leads to.
// A lock file that cannot be made (a folder that refuses new files, where the
// log can only be written in place, by appending), or that another user of
// a shared folder made and this one may not open, is done without.
FileLock LockLog(const std::string& path)
{
    std::string target = path;
    try {
        target = FinalPath(path);
    } catch (const FileError&) { }
    const std::string lockFile = FolderOf(target) + "/" + std::string(CallLog::LockFileName);
    FileLock lock;
    try {
        lock = FileLock::Take(lockFile, FileLock::Mode::Exclusive);
    } catch (const FileError&) {
        // A lock file that is there but is no file is told; one that cannot
        // be made is done without.
        if (PathExists(lockFile))
            throw;
        return lock;
    }
    // Another user's lock file this user may not open is done without too.
    if (lock.IsBusy())
        throw FileError(SystemCodes::SharingViolation,
            CannotCreateFile(path, SystemCodes::SharingViolation).what()
                + std::string(": another program is writing it; try again"));
    return lock;
}

// What an appending writer leaves in the log's lock file while its lines are
// on the way: the log (its device and number there), its size before and its
// size once they are all there.
struct AppendNote
{
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    std::uint64_t size = 0;
    std::uint64_t sizeAfter = 0;
};

constexpr std::string_view AppendNoteStart = "append ";

std::string NoteText(const AppendNote& note)
{
    return std::string(AppendNoteStart) + std::to_string(note.device) + " " + std::to_string(note.index) + " "
        + std::to_string(note.size) + " " + std::to_string(note.sizeAfter) + "\n";
}

// The note in `text`; nothing when it holds none (or garbage).
std::optional<AppendNote> ParseNote(std::string_view text)
{
    if (text.substr(0, AppendNoteStart.size()) != AppendNoteStart)
        return std::nullopt;
    text.remove_prefix(AppendNoteStart.size());
    AppendNote note;
    std::uint64_t* const fields[] = { &note.device, &note.index, &note.size, &note.sizeAfter };
    for (std::uint64_t* field : fields) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *field);
        if (error != std::errc() || end == text.data() + text.size() || (*end != ' ' && *end != '\n'))
            return std::nullopt;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
    }
    return note;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b)
{
    return a.kind == FileKind::Regular && b.kind == FileKind::Regular && a.device == b.device
        && a.index == b.index;
}

// Cuts the log at `path`, still the file `identity` names, back to `size`
// bytes and flushes it. A file that is no longer that one is left alone.
// Through a handle opened for writing: on Windows a handle that may only
// append cannot cut. Throws FileError ("Cannot create file %s" when it cannot
// be opened).
void CutLog(const std::string& path, const FileIdentity& identity, std::uint64_t size)
{
    const FilePrimitives& system = ActiveFilePrimitives();
    int code = 0;
    const FileHandle handle = system.open(path, OpenFor::Writing, code);
    if (handle == NoFile)
        throw CannotCreateFile(path, code);
    try {
        FileIdentity now;
        if (system.identify(handle, now, code) && SameFile(now, identity) && now.size > size) {
            system.truncate(handle, size);
            system.flush(handle);
        }
    } catch (...) {
        system.close(handle);
        throw;
    }
    system.close(handle);
}

// Under the lock: a line an earlier writer was appending when it was killed
// is cut off, so no half line is ever kept. The note it left names the log,
// its size before and after. A log at its size after (or beyond: written on
// since without the lock) holds the lines whole, and keeps them even when the
// last has no line end (after a line without one, see Tail). Between the two
// sizes every whole line stays and the bytes after the last line end go. A
// note for another file (the log replaced since) is stale and dropped. Throws
// FileError when the cut fails: the note stays for the next writer.
void MendTornAppend(FileLock& lock, const std::string& path)
{
    const std::string text = lock.Note();
    if (text.empty())
        return;
    if (const std::optional<AppendNote> note = ParseNote(text)) {
        const FilePrimitives& system = ActiveFilePrimitives();
        FileIdentity there;
        int code = 0;
        if (system.identifyPath(path, there, code) && there.kind == FileKind::Regular
            && there.device == note->device && there.index == note->index && there.size > note->size
            && there.size < note->sizeAfter) {
            const HeldFile file = HeldFile::Open(path);
            std::uint64_t keep = note->size;
            std::uint64_t at = note->size;
            char buffer[4096];
            for (;;) {
                const std::size_t n = system.readAt(file.NativeHandle(), false, buffer, sizeof buffer, at);
                if (n == 0)
                    break;
                for (std::size_t i = 0; i < n; ++i)
                    if (buffer[i] == '\n')
                        keep = at + i + 1;
                at += n;
            }
            if (keep < at)
                CutLog(path, there, keep);
        }
    }
    lock.ClearNote();
}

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
    FileLock lock = LockLog(path);
    if (lock.IsHeld()) {
        RemoveTemporaryFiles(path);
        MendTornAppend(lock, path);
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
                    std::string_view(tail));
                written = true;
            } catch (const FileChangedWhileHeld&) {
                // Cut while it was copied: taken as it is now, below.
            }
        }
    }
    if (!written) {
        // The load rule changes this log (or it changed under the copy, or
        // was written without the lock since it was held): it
        // is written as it loads, which in place means over the old bytes,
        // since lines appended after a zero byte would not load.
        AnsiString text = LoadedText(ReadAll(HeldFile::Open(path)));
        text += Tail(text.empty() || EndsWithLineEnd(text));
        WriteFileAtomically(path, text);
        writtenSize = text.size();
        writtenEndsWithLineEnd = EndsWithLineEnd(text);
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
    const FileHandle handle = system.open(m_path, OpenFor::Appending, code);
    if (handle == NoFile)
        return AppendResult::NotHere;
    // The same file as held, at the held size: nothing was written to it
    // without the lock since it was held.
    FileIdentity before;
    if (!system.identify(handle, before, code) || !SameFile(before, held) || before.size != m_file.Size()) {
        system.close(handle);
        return AppendResult::FileChanged;
    }
    if (!lock.WriteNote(NoteText({ before.device, before.index, before.size, before.size + tail.size() }))) {
        system.close(handle);
        return AppendResult::NotHere;
    }
    // On a failure the log is cut back as it was; when even the cut fails,
    // the note stays and the next writer cuts off what is not a whole line.
    const auto cutBack = [&] {
        try {
            CutLog(m_path, before, before.size);
            lock.ClearNote();
        } catch (const FileError&) { }
    };
    try {
        system.writeAll(handle, tail.data(), tail.size());
        system.flush(handle);
    } catch (const FileError&) {
        system.close(handle);
        cutBack();
        throw;
    }
    if (const int failure = system.close(handle); failure != 0) {
        cutBack();
        throw FileErrorFromCode(failure);
    }
    lock.ClearNote();
    return AppendResult::Appended;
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
