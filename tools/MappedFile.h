#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tellaro::logtool {

// A regular file's bytes, mapped read-only into memory rather than copied
// into fresh memory: a log of 50 MB costs the tool neither a copy nor 50 MB
// of pages to clear. The bytes are the file's first Size() bytes as it was
// opened; they hold while the object lives.
//
// Only a regular file is read: a pipe would read as an empty log and a
// device such as /dev/zero would never end, so both are refused before a
// byte is read.
//
// A file that another program cuts shorter while it is mapped cannot be
// read to its old end: the system then stops the process with SIGBUS
// (ExitWhenCutShort turns that into a message).
class MappedFile
{
public:
    // Opens and maps the file at `path`. Throws FileError "Cannot open file
    // <path>" when it cannot be opened (as HeldFile::Open), tellaro::Error
    // "Cannot open file <path>: it is not a regular file" for a pipe, a
    // device or the like, and the system's FileError when it cannot be
    // mapped.
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view Bytes() const { return { m_bytes, m_size }; }

    // From now on a read past the end of a file cut short while mapped ends
    // the process with `message` on standard error and exit status
    // `exitStatus`, instead of a crash.
    static void ExitWhenCutShort(const std::string& message, int exitStatus);

private:
    const char* m_bytes = nullptr;
    std::size_t m_size = 0;
};

} // namespace tellaro::logtool
