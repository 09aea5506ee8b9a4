#pragma once

#include "core/FilePrimitives.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The file layer: every file Tellaro writes goes through it (TemporaryFile,
// WriteFileAtomically, FileLock) and every file it reads (HeldFile,
// ReadWholeFile). Nothing outside it calls the system's file functions to
// open, read, write, flush, rename or lock, so one policy holds for every
// file. Its classes are written once over a few platform primitives
// (core/FilePrimitives.h).
//
// Paths are UTF-8 and use '/' as separator; on Windows '\' is one too (the
// system gives the program folder with it) and the names go to the system as
// UTF-16. Failures throw FileError (core/Errors.h) with the system's error
// code (on Windows the code GetLastError gives) and its message.

namespace tellaro {

// The folder part of a path, "." when there is none, "/" for a file in the root
// (on Windows "C:\" for a file in a drive's root).
std::string FolderOf(const std::string& path);

// The name after the last separator (empty for "dir/").
std::string NameOf(const std::string& path);

// True when a file (not a folder, device or pipe) of that name exists; a link
// counts by its target.
bool FileExists(const std::string& path);

// True when a folder has that name; a link counts by its target.
bool IsFolder(const std::string& path);

// True when anything has that name, a dangling link included.
bool PathExists(const std::string& path);

// True when an existing file or folder may be written by this process and its
// permission bits give someone write access: a file the user marked
// read-only counts as read-only even for a privileged process, as a
// read-only attribute would.
bool IsWritable(const std::string& path);

// The path of the file that `path` names once symbolic links are followed:
// `path` itself when it is no link (or names nothing yet); a relative link is
// taken from the link's folder. The file it names may not exist (a dangling
// link). Throws FileError (code 3) for a loop of links.
std::string FinalPath(const std::string& path);

// True when path is a link that leads to nothing (or to a loop of links).
bool IsDanglingLink(const std::string& path);

// True when a file of that name could be created or replaced in its folder,
// found out without touching an existing file: the folder is writable, and an
// existing file of that name is a writable file. A link counts by its target.
bool CanReplaceFile(const std::string& path);

// True when the folder exists and this process may add names to it.
bool FolderTakesNewFiles(const std::string& folder);

// Makes the folder, with the folders above it that are not there. True when
// it made any; false when the folder was there already. Throws FileError when
// a folder cannot be made, or something other than a folder has one of the
// names (code 3, "<name> is not a folder").
bool MakeFolder(const std::string& path);

// Makes the folder (and the folders above it) where it is missing, then makes
// sure only this process's user may enter it: true when it is a folder, not a
// link, that this user owns and nobody else may read, write or enter (its
// permissions are narrowed to the owner's where they were wider). On Windows,
// whose folders keep their rights elsewhere, true when it is a folder. Never
// throws.
bool MakePrivateFolder(const std::string& path) noexcept;

// True when WriteFileAtomically could write the file: it can be replaced, or
// it exists and can be written in place.
bool CanWriteFile(const std::string& path);

// The names in a folder ("." and ".." left out), in no particular order;
// empty when it cannot be read.
std::vector<std::string> ListFolder(const std::string& folder);

// What a name itself is, a link not followed (a link is FileKind::Other);
// nothing when there is no such name.
std::optional<FileIdentity> IdentifyName(const std::string& path);

// True when a regular file of that name (a link counts by its target) may be
// run: it has an execute permission (on Windows, whose files have none, every
// regular file).
bool IsRunnableFile(const std::string& path);

// The absolute path of what `path` names with every link, "." and ".."
// resolved, so that two names of one folder give one text; empty when it
// names nothing.
std::string CanonicalPath(const std::string& path);

// Writes bytes into an existing file in place, over its old content from the
// start, then cuts it to their length, and flushes it. Throws FileError
// ("Cannot create file <path>" when it cannot be opened for writing).
void OverwriteFile(const std::string& path, std::string_view bytes);

// Appends bytes to an existing file in place and flushes it. Throws FileError
// as OverwriteFile.
void AppendToFile(const std::string& path, std::string_view bytes);

// Reads a whole file into memory. The file is opened without blocking (a
// pipe or device of that name cannot hang the caller); a folder is refused.
// Throws FileError "Cannot open file <label>" when it cannot be opened, and a
// FileError with the system's message when a read fails.
std::string ReadWholeFile(const std::string& path, const std::string& label);

// True where a file another program deletes while it is held open loses its
// name at once (POSIX); false where it may keep its name until the last
// handle closes (Windows before its POSIX delete, and Wine), so that a reader
// holding it could not tell it was deleted.
bool DeletedFileLeavesItsNameAtOnce();

// Flushes a folder's entries (the names a rename changed) to disk.
//
// The one policy for a folder flush that fails: it is ignored. It is only
// ever asked for after a rename has made a change visible, which cannot be
// undone; reporting it would tell the user that a write failed that did take
// place (some file systems cannot flush a folder at all). The file's own
// content was flushed before the rename, and that failure is reported.
void SyncFolder(const std::string& folder) noexcept;

// Removes a file; a file that is not there, or cannot be removed, is left.
void RemoveFile(const std::string& path) noexcept;

} // namespace tellaro
