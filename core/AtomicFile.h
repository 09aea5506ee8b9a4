#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tellaro {

// Replaces a file's content as one step: the bytes go to a temporary file in
// the same folder, are flushed to disk, and the temporary file is renamed over
// the target. On any failure the temporary file is removed, the old file stays
// byte for byte, and FileError is thrown ("Cannot create file %s" with the
// target path when the file cannot be created; the system's message when a
// write, flush or rename fails).
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// The same, with the content written by `write` into the temporary file,
// given as an open file descriptor. An exception from `write` abandons the
// new file as any failure does, and is passed on.
void WriteFileAtomically(const std::string& path, const std::function<void(int fd)>& write);

// Writes every byte to an open file descriptor; FileError when it cannot.
void WriteAllBytes(int fd, std::string_view bytes);

// True when a file of that name could be created or replaced in its folder,
// found out without touching an existing file.
bool CanReplaceFile(const std::string& path);

} // namespace tellaro
