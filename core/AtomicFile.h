#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tellaro {

class TemporaryFile;

// Replaces a file's content as one step: the bytes go to a temporary file in
// the same folder, are flushed to disk, and the temporary file is renamed
// over the target (TemporaryFile; a link stays a link and its target is
// replaced). On any failure the temporary file is removed, the old file stays
// byte for byte, and FileError is thrown ("Cannot create file %s" with the
// target path when the file cannot be created, a read-only file included;
// the system's message when a write, flush or rename fails).
//
// A folder that refuses new files (one only an administrator may write)
// holding a file the user may write: the file is written in place instead,
// over its old content from the start and then cut to the new length. After
// a crash during that write the file may hold a mix of old and new bytes;
// every failure is still reported.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// The same, with the content written by `write` into the temporary file. An
// exception from `write` abandons the new file as any failure does, and is
// passed on. When the file must be written in place (above), `inPlace`
// writes it instead, given the file's path with its links followed; without
// it the failure to make a temporary file is thrown.
void WriteFileAtomically(const std::string& path, const std::function<void(TemporaryFile&)>& write,
    const std::function<void(const std::string& file)>& inPlace = {});

} // namespace tellaro
