#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tellaro {

// A file kept open after it was read, so that its content can be copied into
// another file later without being held in memory.
//
// The content is the file's first Size() bytes as they were when it was
// opened. Unchanged() tells whether the file still holds them: a file that is
// replaced by a rename or deleted keeps them (it stays open), a file written
// in place does not.
class HeldFile
{
public:
    HeldFile() = default;
    ~HeldFile();
    HeldFile(HeldFile&& other) noexcept;
    HeldFile& operator=(HeldFile&& other) noexcept;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Opens the file for reading. Throws FileError "Cannot open file %s".
    static HeldFile Open(const std::string& path);

    bool IsOpen() const { return m_fd >= 0; }
    // False for a device, a pipe and the like: only a regular file can be
    // held and copied.
    bool IsRegular() const { return m_regular; }
    // The size when the file was opened.
    std::uint64_t Size() const { return m_size; }

    // Hands the content from its start to the end of the file to `piece`, a
    // buffer at a time, and returns the number of bytes read. Throws
    // FileError when a read fails.
    std::uint64_t Read(const std::function<void(std::string_view)>& piece) const;

    // True while the file's size and modification time are those it had when
    // it was opened.
    bool Unchanged() const;

    // Writes the first Size() bytes to the open file `to` at its current
    // position (inside the kernel where it can). Returns false when the file
    // no longer has that many bytes; throws FileError when reading or writing
    // fails (a full disk on the target, for one).
    bool CopyTo(int to) const;

    void Close();

private:
    int m_fd = -1;
    bool m_regular = false;
    std::uint64_t m_size = 0;
    std::int64_t m_modifiedSeconds = 0;
    std::int64_t m_modifiedNanoseconds = 0;
};

} // namespace tellaro
