#pragma once

#include <string>

// The file layer: every file Tellaro writes goes through it (TemporaryFile,
// WriteFileAtomically, FolderLock) and every whole file it reads (HeldFile,
// ReadWholeFile). Nothing outside it calls the system's file functions to
// write, flush, rename or lock, so one policy holds for every file and a
// platform's implementation sits beside the POSIX one.
//
// Paths are UTF-8 and use '/' as separator. Failures throw FileError (core/
// Errors.h) with the system's error code and its message.

namespace tellaro {

// The folder part of a path, "." when there is none, "/" for a file in the root.
std::string FolderOf(const std::string& path);

// The name after the last separator (empty for "dir/").
std::string NameOf(const std::string& path);

// True when a file (not a folder, device or pipe) of that name exists; a link
// counts by its target.
bool FileExists(const std::string& path);

// True when anything has that name, a dangling link included.
bool PathExists(const std::string& path);

// True when an existing file or folder may be written by this process and its
// permission bits give someone write access: a file the user marked
// read-only counts as read-only even for a privileged process, as a
// read-only attribute would.
bool IsWritable(const std::string& path);

// True when a file of that name could be created or replaced in its folder,
// found out without touching an existing file: the folder is writable, and an
// existing file of that name is a writable file.
bool CanReplaceFile(const std::string& path);

// Reads a whole file into memory. The file is opened without blocking (a
// pipe or device of that name cannot hang the caller); a folder is refused.
// Throws FileError "Cannot open file <label>" when it cannot be opened, and a
// FileError with the system's message when a read fails.
std::string ReadWholeFile(const std::string& path, const std::string& label);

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
