#include "core/LockedAppend.h"

#include "core/Errors.h"
#include "core/FileLock.h"
#include "core/HeldFile.h"
#include "core/OwnedFile.h"

#include <charconv>
#include <optional>

namespace tellaro {

namespace {

// What an appending writer leaves in the lock file while its bytes are on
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

bool SameFile(const FileIdentity& a, const FileIdentity& b)
{
    return a.kind == FileKind::Regular && b.kind == FileKind::Regular && a.device == b.device
        && a.index == b.index;
}

// Cuts the file at `path`, still the file `identity` names, back to `size`
// bytes and flushes it. A file that is no longer that one is left alone.
// Through a handle opened for writing: on Windows a handle that may only
// append cannot cut. Throws FileError ("Cannot create file %s" when it cannot
// be opened).
void CutBack(const std::string& path, const FileIdentity& identity, std::uint64_t size)
{
    const FilePrimitives& system = ActiveFilePrimitives();
    int code = 0;
    const OwnedFile file = OwnedFile::Open(path, OpenFor::Writing, code);
    if (!file.IsOpen())
        throw CannotCreateFile(path, code);
    FileIdentity now;
    if (system.identify(file.Handle(), now, code) && SameFile(now, identity) && now.size > size) {
        system.truncate(file.Handle(), size);
        system.flush(file.Handle());
    }
}

} // namespace

LockedAppendResult AppendUnderLock(FileLock& lock, const std::string& path, const FileIdentity& expected,
    std::uint64_t size, std::string_view bytes)
{
    const FilePrimitives& system = ActiveFilePrimitives();
    int code = 0;
    OwnedFile file = OwnedFile::Open(path, OpenFor::Appending, code);
    if (!file.IsOpen())
        return LockedAppendResult::NotHere;
    FileIdentity before;
    if (!system.identify(file.Handle(), before, code) || !SameFile(before, expected) || before.size != size)
        return LockedAppendResult::FileChanged;
    if (!lock.WriteNote(NoteText({ before.device, before.index, before.size, before.size + bytes.size() })))
        return LockedAppendResult::NotHere;
    try {
        system.writeAll(file.Handle(), bytes.data(), bytes.size());
        system.flush(file.Handle());
        file.Close();
    } catch (const FileError&) {
        file.Drop();
        try {
            CutBack(path, before, before.size);
            lock.ClearNote();
        } catch (const FileError&) {
            // The note stays: the next holder cuts.
        }
        throw;
    }
    lock.ClearNote();
    return LockedAppendResult::Appended;
}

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
                CutBack(path, there, keep);
        }
    }
    lock.ClearNote();
}

} // namespace tellaro
