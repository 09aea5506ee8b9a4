#pragma once

#include "core/FilePrimitives.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tellaro {

class FileLock;

// How an append under a writers' lock went.
enum class LockedAppendResult
{
    Appended,
    FileChanged, // not the file expected at the size expected: nothing written
    NotHere, // the file cannot be opened for appending, or the lock takes no note: nothing written
};

// Appends `bytes` to the file at `path` in one write and a flush, while the
// caller holds `lock`, the lock every writer of that file takes. Only while
// `path` names the file `expected` (its device and index) at `size` bytes:
// nothing was written to it without the lock since the caller read it.
//
// A kill at any moment loses no earlier line and keeps no part of `bytes`:
// before the write the lock file gets a note (FileLock::WriteNote) naming the
// file and its sizes before and after, and loses it after the flush; the next
// holder's MendTornAppend cuts off what a killed writer left. A failed write,
// flush or close (a full disk) cuts the file back to `size` at once, then
// throws the FileError; when even the cut fails, the note stays for the next
// holder.
LockedAppendResult AppendUnderLock(FileLock& lock, const std::string& path, const FileIdentity& expected,
    std::uint64_t size, std::string_view bytes);

// Under `lock`: the part line an earlier holder was appending to `path`
// when it was killed is cut off, and the note it left cleared. The note
// names the file, its size before and after: a file at its size after (or
// beyond: written on since without the lock) holds the lines whole, and
// keeps them even when the last has no line end. Between the two sizes every
// whole line stays and the bytes after the last line end go. A note for
// another file (the file replaced since) is stale and dropped. Throws
// FileError when the cut fails: the note stays for the next holder.
void MendTornAppend(FileLock& lock, const std::string& path);

} // namespace tellaro
