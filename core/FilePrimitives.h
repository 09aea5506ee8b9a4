#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tellaro {

// The few things the file layer asks of the system, each written once per
// platform (core/PosixFilePrimitives.cpp, core/Win32FilePrimitives.cpp).
// HeldFile, TemporaryFile, FileLock and the in-place writes are written once
// over them. The table can be replaced (ReplaceFilePrimitives), so that a
// test makes a write fail after some bytes, a flush or a rename fail, or the
// disk fill up, on every platform.
//
// Failures carry the Windows-style system code the messages are keyed by
// (core/Errors.h): where a primitive reports a code, that is the one. A
// primitive that fails part-way (an interrupted call on POSIX, a file an
// antivirus holds for a moment on Windows) is tried again inside it.

// The platform's handle of an open file.
using FileHandle = std::intptr_t;
inline constexpr FileHandle NoFile = -1;

enum class FileKind
{
    Regular,
    Folder,
    Other, // a device, a pipe, a socket
};

// What a file is, found from its handle or its name.
struct FileIdentity
{
    FileKind kind = FileKind::Other;
    std::uint64_t size = 0; // a regular file's
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::uint64_t device = 0; // with index, the same file on every name
    std::uint64_t index = 0;
    bool deletePending = false; // deleted, but its name stays until the last handle closes
};

enum class OpenFor
{
    Reading, // an existing file or device, without waiting (a pipe cannot hang the caller)
    Writing, // an existing file, in place from its start
    Appending, // an existing file, at its end
    Locking, // a lock file, made readable by its owner alone when missing; never
             // through a link; read-only where it cannot be written
};

enum class LockResult
{
    Taken,
    Busy, // another holder has it
    Failed,
};

struct FilePrimitives
{
    // Opens a file; NoFile, with the system code in `code`, when it cannot.
    std::function<FileHandle(const std::string& path, OpenFor how, int& code)> open;
    // Creates a file under a name nothing has (a link included), for
    // writing. Its permissions are those of the file `like` names, or the
    // usual ones for a new file when `like` is empty.
    std::function<FileHandle(const std::string& path, const std::string& like, int& code)> create;
    // Reads at most `size` bytes at `offset` (a regular file) or as they come
    // (anything else, `sequential`); 0 at the end. Throws FileError.
    std::function<std::size_t(
        FileHandle, bool sequential, char* buffer, std::size_t size, std::uint64_t offset)>
        readAt;
    // Writes all the bytes at the current position. Throws FileError (a
    // write that takes nothing: disk full).
    std::function<void(FileHandle, const char* data, std::size_t size)> writeAll;
    // Copies up to `size` bytes of `from` at `offset` to the end of `to`
    // inside the system; the bytes copied (0 at the end of `from`), or nothing
    // where the system cannot copy so. Throws FileError.
    std::function<std::optional<std::uint64_t>(
        FileHandle from, FileHandle to, std::uint64_t offset, std::uint64_t size)>
        copyRange;
    // Cuts the file to `size` bytes. Throws FileError.
    std::function<void(FileHandle, std::uint64_t size)> truncate;
    // Flushes the file's content to disk. Throws FileError.
    std::function<void(FileHandle)> flush;
    // Closes the handle; the system code of a failure (0: closed). The handle
    // is gone either way.
    std::function<int(FileHandle)> close;
    // Renames `from` over `to` in one step. Throws FileError.
    std::function<void(const std::string& from, const std::string& to)> replace;
    // Gives the file `existing` the second name `name`; false when that name
    // is taken. Throws FileError.
    std::function<bool(const std::string& existing, const std::string& name)> link;
    // Removes a name; what cannot be removed is left.
    std::function<void(const std::string& path)> remove;
    // Takes a lock on the whole file without waiting, or gives it up.
    std::function<LockResult(FileHandle, bool exclusive)> tryLock;
    std::function<void(FileHandle)> unlock;
    // The names in a folder ("." and ".." left out); empty when it cannot be read.
    std::function<std::vector<std::string>(const std::string& folder)> listFolder;
    // What the open file is; false, with the code, when the system cannot tell.
    std::function<bool(FileHandle, FileIdentity&, int& code)> identify;
    // What a name stands for, its links followed; false, with the code, when
    // it stands for nothing.
    std::function<bool(const std::string& path, FileIdentity&, int& code)> identifyPath;
    // What a name itself is, a link not followed (a link is Other, and so is
    // a Windows junction); false, with the code, when there is no such name.
    std::function<bool(const std::string& path, FileIdentity&, int& code)> identifyName;
    // Flushes a folder's names to disk, where the system can.
    std::function<void(const std::string& folder)> syncFolder;
    // Makes one folder in a folder that is there. Throws FileError (code 80
    // when the name is taken).
    std::function<void(const std::string& folder)> makeFolder;
};

// This platform's primitives.
const FilePrimitives& SystemFilePrimitives();

// The primitives the file layer uses now.
const FilePrimitives& ActiveFilePrimitives();

// Makes the file layer use `primitives` from now on (a test's faults), and
// returns those it used before. Not for use while another thread uses files.
FilePrimitives ReplaceFilePrimitives(FilePrimitives primitives);

} // namespace tellaro
