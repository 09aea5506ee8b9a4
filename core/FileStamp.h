#pragma once

#include <cstdint>
#include <string>

namespace tellaro {

// What tells, without reading it, that the file of a name may have changed
// since it was last read: whether the name leads to a file, which file
// (another file put in its place has another identity), its size and its
// modification time. One look at the name (its links followed) through the
// file layer. A change made within one tick of the file system's clock that
// keeps the size goes unseen.
struct FileStamp
{
    // The stamp of the file `path` names now; a name that leads to no file
    // (missing, a dangling link) has the stamp of none.
    static FileStamp Of(const std::string& path);

    bool present = false;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::uint64_t device = 0;
    std::uint64_t index = 0;

    bool operator==(const FileStamp&) const = default;
};

} // namespace tellaro
