#pragma once

#include "core/FilePrimitives.h"

#include <string>

namespace tellaro {

// The one owner of an open file's handle in the file layer: the handle is
// closed exactly once, when Close is called or, at the latest, when its owner
// is dropped. It moves and is never copied. Close reports what the system
// says of it (on some file systems a write the system kept back fails only
// there); a drop, which has no one to tell, does not.
class OwnedFile
{
public:
    OwnedFile() = default;
    // Takes over a handle (NoFile: owns nothing).
    explicit OwnedFile(FileHandle handle) noexcept
        : m_handle(handle)
    { }
    ~OwnedFile() { Drop(); }
    OwnedFile(OwnedFile&& other) noexcept;
    OwnedFile& operator=(OwnedFile&& other) noexcept;
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;

    // Opens a file as the primitive `open` does; owns nothing, with the
    // system code in `code`, when it cannot.
    static OwnedFile Open(const std::string& path, OpenFor how, int& code);

    bool IsOpen() const { return m_handle != NoFile; }
    FileHandle Handle() const { return m_handle; }

    // Closes the file now. Throws FileError with the system's code when the
    // close fails; the handle is gone either way. Nothing when it owns none.
    void Close();
    // Closes the file now without asking how the close went: for a file
    // given up after another failure, or one only read.
    void Drop() noexcept;

private:
    FileHandle m_handle = NoFile;
};

} // namespace tellaro
