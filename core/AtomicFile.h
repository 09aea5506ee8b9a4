#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tellaro {

class TemporaryFile;

// Replaces a file's content as one step: the bytes go to a temporary file in
// the same folder, are flushed to disk, and the temporary file is renamed over
// the target (TemporaryFile). On any failure the temporary file is removed, the old file stays
// byte for byte, and FileError is thrown ("Cannot create file %s" with the
// target path when the file cannot be created, a read-only file included;
// the system's message when a write, flush or rename fails).
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// The same, with the content written by `write` into the temporary file. An
// exception from `write` abandons the new file as any failure does, and is
// passed on.
void WriteFileAtomically(const std::string& path, const std::function<void(TemporaryFile&)>& write);

} // namespace tellaro
