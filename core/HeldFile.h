#pragma once

#include "core/OwnedFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tellaro {

// A file opened for reading, and kept open after it was read so that its
// content can be copied into another file later (TemporaryFile::CopyFrom)
// without being held in memory. The file layer's one way to read a file.
//
// The content is the file's first Size() bytes as they were when it was
// opened. Unchanged() tells whether the file still holds them: a file that is
// replaced by a rename or deleted keeps them (it stays open), a file written
// in place does not.
class HeldFile
{
public:
    HeldFile() = default;

    // Opens the file for reading, without blocking: a pipe or device of that
    // name cannot hang the caller. A folder is refused. Throws FileError
    // "Cannot open file <label>" (the path when no label is given).
    static HeldFile Open(const std::string& path, const std::string& label = {});

    bool IsOpen() const { return m_file.IsOpen(); }
    // False for a device, a pipe and the like: only a regular file can be
    // held and copied.
    bool IsRegular() const { return m_regular; }
    // The size when the file was opened.
    std::uint64_t Size() const { return m_size; }

    // Hands the content from its start to the end of the file to `piece`, a
    // buffer at a time, and returns the number of bytes read. Throws
    // FileError when a read fails.
    std::uint64_t Read(const std::function<void(std::string_view)>& piece) const;
    // The same, stopping after the first piece for which `piece` returns false.
    std::uint64_t ReadWhile(const std::function<bool(std::string_view)>& piece) const;

    // The whole content from its start, read into one string sized from the
    // file (a regular file that grew meanwhile is read to its new end). Throws
    // FileError when a read fails.
    std::string ReadAll() const;
    // The same, but never more than `limit` bytes: a file larger than its
    // reader needs (or a device that never ends) costs no more than that.
    std::string ReadUpTo(std::uint64_t limit) const;

    // True while the file's size and modification time are those it had when
    // it was opened.
    bool Unchanged() const;

    // True while `path` (its links followed) names this very file: not
    // another file that has replaced it by a rename, nor nothing.
    bool IsFileAt(const std::string& path) const;

    // The platform's handle of the open file, for the file layer's own use.
    FileHandle NativeHandle() const { return m_file.Handle(); }

    void Close();

private:
    OwnedFile m_file; // open until closed
    bool m_regular = false;
    std::uint64_t m_size = 0;
    std::int64_t m_modifiedSeconds = 0;
    std::int64_t m_modifiedNanoseconds = 0;
    std::uint64_t m_device = 0;
    std::uint64_t m_identity = 0; // the file's number on its device
};

} // namespace tellaro
