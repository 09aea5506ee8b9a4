#include "core/LockedAppend.h"

#include "core/Errors.h"
#include "core/FileSystem.h"
#include "core/HeldFile.h"
#include "core/OwnedFile.h"

#include <charconv>
#include <utility>

namespace tellaro {

namespace {

// What an appending writer leaves in the lock file while its lines are on
// the way: the file (its device and number there), its size before and its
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

// Cuts the file at `path`, still the file `identity` names, back to `size`
// bytes and flushes it. A file that is no longer that one is left alone.
// Through a handle opened for writing: on Windows a handle that may only
// append cannot cut. Throws FileError ("Cannot create file %s" when it cannot
// be opened).
void CutFile(const std::string& path, const FileIdentity& identity, std::uint64_t size)
{
    const FilePrimitives& system = ActiveFilePrimitives();
    int code = 0;
    const OwnedFile file = OwnedFile::Open(path, OpenFor::Writing, code);
    if (!file.IsOpen())
        throw CannotCreateFile(path, code);
    FileIdentity now;
    if (system.identify(file.Handle(), now, code) && SameRegularFile(now, identity) && now.size > size) {
        system.truncate(file.Handle(), size);
        system.flush(file.Handle());
    }
}

} // namespace

bool SameRegularFile(const FileIdentity& a, const FileIdentity& b)
{
    return a.kind == FileKind::Regular && b.kind == FileKind::Regular && a.device == b.device
        && a.index == b.index;
}

FileLock LockedAppend::TakeWritersLock(const std::string& path, std::string_view lockFileName)
{
    std::string target = path;
    try {
        target = FinalPath(path);
    } catch (const FileError&) { }
    const std::string lockFile = FolderOf(target) + "/" + std::string(lockFileName);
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

void LockedAppend::MendTornAppend(FileLock& lock, const std::string& path, Torn torn)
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
            std::uint64_t keep = note->size;
            if (torn == Torn::WholeLines) {
                const HeldFile file = HeldFile::Open(path);
                std::uint64_t at = note->size;
                char buffer[4096];
                for (;;) {
                    const std::size_t n
                        = system.readAt(file.NativeHandle(), false, buffer, sizeof buffer, at);
                    if (n == 0)
                        break;
                    for (std::size_t i = 0; i < n; ++i)
                        if (buffer[i] == '\n')
                            keep = at + i + 1;
                    at += n;
                }
            }
            if (keep < there.size)
                CutFile(path, there, keep);
        }
    }
    lock.ClearNote();
}

std::optional<LockedAppend> LockedAppend::Open(const std::string& path, int& code)
{
    OwnedFile file = OwnedFile::Open(path, OpenFor::Appending, code);
    if (!file.IsOpen())
        return std::nullopt;
    FileIdentity before;
    int ignored = 0;
    if (!ActiveFilePrimitives().identify(file.Handle(), before, ignored))
        before = FileIdentity {};
    return LockedAppend(path, std::move(file), before);
}

LockedAppend::LockedAppend(std::string path, OwnedFile file, const FileIdentity& before)
    : m_path(std::move(path))
    , m_file(std::move(file))
    , m_before(before)
{ }

bool LockedAppend::Write(FileLock* lock, std::string_view tail)
{
    if (!m_file.IsOpen())
        throw FileErrorFromCode(SystemCodes::InvalidHandle);
    const FilePrimitives& system = ActiveFilePrimitives();
    const bool noted = lock != nullptr && lock->IsHeld();
    if (noted
        && !lock->WriteNote(
            NoteText({ m_before.device, m_before.index, m_before.size, m_before.size + tail.size() })))
        return false;
    try {
        system.writeAll(m_file.Handle(), tail.data(), tail.size());
        system.flush(m_file.Handle());
        m_file.Close();
    } catch (const FileError&) {
        // The file is cut back as it was; when even the cut fails, the note
        // stays and the next writer cuts off what is not whole.
        m_file.Drop();
        try {
            CutFile(m_path, m_before, m_before.size);
            if (noted)
                lock->ClearNote();
        } catch (const FileError&) { }
        throw;
    }
    if (noted)
        lock->ClearNote();
    return true;
}

} // namespace tellaro
