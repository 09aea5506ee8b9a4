#include "core/AtomicFile.h"

#include "core/Errors.h"
#include "core/FileSystem.h"
#include "core/TemporaryFile.h"

namespace tellaro {

namespace {

// Access denied for the temporary file while the file itself may be written:
// the folder refuses new files.
bool OnlyInPlace(const FileError& e, const std::string& path)
{
    return e.Code() == SystemCodes::AccessDenied && FileExists(path) && IsWritable(path);
}

} // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    TemporaryFile file;
    try {
        file = TemporaryFile::CreateBeside(path);
    } catch (const FileError& e) {
        if (!OnlyInPlace(e, path))
            throw;
        OverwriteFile(FinalPath(path), bytes);
        return;
    }
    file.Write(bytes);
    file.ReplaceTarget();
}

void WriteFileAtomically(const std::string& path, const std::function<void(TemporaryFile&)>& write,
    const std::function<void(const std::string& file)>& inPlace)
{
    TemporaryFile file;
    try {
        file = TemporaryFile::CreateBeside(path);
    } catch (const FileError& e) {
        if (!inPlace || !OnlyInPlace(e, path))
            throw;
        inPlace(FinalPath(path));
        return;
    }
    write(file);
    file.ReplaceTarget();
}

} // namespace tellaro
