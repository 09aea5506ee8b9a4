#pragma once

#include "core/FileLock.h"
#include "core/FilePrimitives.h"
#include "core/OwnedFile.h"

#include <optional>
#include <string>
#include <string_view>

namespace tellaro {

// Adding lines to the end of a file that several copies of the program write
// (the call log "Log.txt", the journal "calls.csv"), so that none loses
// another's lines and a writer killed at any moment leaves no half of its
// lines behind:
//
// - Writers take the file's lock (TakeWritersLock) first.
// - A writer appends its lines with one write and a flush (LockedAppend).
//   Before the write it leaves a note in the lock file (FileLock::WriteNote:
//   the file's identity, its size before and after) and removes it after the
//   flush; a failed write or flush (a full disk) cuts the file back to its
//   old size at once and throws.
// - The next writer, under the lock, first mends what a killed writer left
//   (MendTornAppend): finding such a note for the file at a size between
//   the two, it cuts off what the killed writer did not finish.
class LockedAppend
{
public:
    // What of a torn append the next writer keeps.
    enum class Torn
    {
        WholeLines, // every line up to the last line end: a line is a record (the log)
        Nothing, // back to the size before: a record may hold line ends (the journal)
    };

    // The writers' lock of the file at `path`: `lockFileName` beside the file
    // a link leads to. A lock file that cannot be made (a folder that refuses
    // new files, where the file can only be written in place) is done without,
    // and so is another user's this one may not open: the lock returned is not
    // held. Throws FileError when the lock file is there but is no file, and
    // (SharingViolation, "Cannot create file <path>: another program is
    // writing it; try again") when another writer kept the lock for the whole
    // wait.
    static FileLock TakeWritersLock(const std::string& path, std::string_view lockFileName);

    // Under the held lock: cuts off what an append a killed writer left
    // unfinished, as `torn` says, and removes its note. A note for another
    // file (the file replaced since) is stale and only removed. A file at
    // its size after (or beyond: written on since without the lock) keeps its
    // bytes. Throws FileError when the cut fails: the note stays for the next
    // writer.
    static void MendTornAppend(FileLock& lock, const std::string& path, Torn torn);

    // Opens the file at `path` for appending; nothing, with the system's code
    // in `code`, when it cannot be. When the system cannot tell what the open
    // file is, Before() names no regular file.
    static std::optional<LockedAppend> Open(const std::string& path, int& code);

    LockedAppend(LockedAppend&& other) noexcept = default;
    LockedAppend& operator=(LockedAppend&&) = delete;
    LockedAppend(const LockedAppend&) = delete;
    LockedAppend& operator=(const LockedAppend&) = delete;

    // The file as it was opened: its identity and size.
    const FileIdentity& Before() const { return m_before; }

    // Appends `tail` with one write and a flush, then closes the file. With a
    // held `lock`, the note for the next writer first: false, and nothing
    // written (the file still open), when the lock file takes no note. Throws
    // FileError when the write, the flush or the close fails, after cutting
    // the file back to its size before.
    bool Write(FileLock* lock, std::string_view tail);

private:
    LockedAppend(std::string path, OwnedFile file, const FileIdentity& before);

    std::string m_path;
    OwnedFile m_file; // open until written
    FileIdentity m_before;
};

// True when both name the same regular file.
bool SameRegularFile(const FileIdentity& a, const FileIdentity& b);

} // namespace tellaro
