#include "core/CallJournal.h"

#include "core/AtomicFile.h"
#include "core/Errors.h"
#include "core/FileSystem.h"
#include "core/HeldFile.h"
#include "core/JournalFormat.h"
#include "core/LockedAppend.h"
#include "core/TemporaryFile.h"

namespace tellaro {

namespace {

// Whether the last of a file's `size` bytes is a line feed.
bool EndsWithLineEnd(const std::string& path, std::uint64_t size)
{
    const HeldFile file = HeldFile::Open(path);
    char last = '\0';
    return ActiveFilePrimitives().readAt(file.NativeHandle(), false, &last, 1, size - 1) == 1 && last == '\n';
}

} // namespace

void CallJournal::Append(const std::string& path, const CallRecord& call)
{
    m_unsaved.push_back(JournalRecord(call));
    try {
        Save(path);
    } catch (const FileError& e) {
        throw FileError(
            e.Code(), "The call could not be added to the journal " + NameOf(path) + ": " + e.what());
    }
    m_unsaved.clear();
}

void CallJournal::Save(const std::string& path)
{
    FileLock lock = LockedAppend::TakeWritersLock(path, LockFileName);
    if (lock.IsHeld()) {
        RemoveTemporaryFiles(path);
        LockedAppend::MendTornAppend(lock, path, LockedAppend::Torn::Nothing);
    }
    std::string records;
    for (const std::string& record : m_unsaved)
        records += record;
    const std::string header = std::string(JournalHeader) + "\r\n";
    if (!FileExists(path)) {
        WriteFileAtomically(path, header + records);
        return;
    }
    int code = 0;
    std::optional<LockedAppend> append = LockedAppend::Open(path, code);
    if (!append)
        throw CannotCreateFile(path, code);
    const std::uint64_t size = append->Before().size;
    const std::string tail = (size == 0 ? header : EndsWithLineEnd(path, size) ? "" : "\r\n") + records;
    // A lock file that takes no note (another user's) leaves the append as it
    // is without it.
    if (!append->Write(&lock, tail))
        append->Write(nullptr, tail);
}

} // namespace tellaro
