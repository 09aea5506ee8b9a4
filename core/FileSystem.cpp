#include "core/FileSystem.h"

#include "core/Errors.h"
#include "core/HeldFile.h"

namespace tellaro {

namespace {

#ifdef _WIN32
constexpr char Separators[] = "/\\";

// "C:" in front of a path, a drive's current folder.
bool HasDrive(const std::string& path)
{
    return path.size() >= 2 && path[1] == ':';
}
#else
constexpr char Separators[] = "/";
#endif

} // namespace

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of(Separators);
    if (slash == std::string::npos) {
#ifdef _WIN32
        if (HasDrive(path))
            return path.substr(0, 2);
#endif
        return ".";
    }
    if (slash == 0)
        return path.substr(0, 1);
#ifdef _WIN32
    if (slash == 2 && HasDrive(path))
        return path.substr(0, 3); // the drive's root, not its current folder
#endif
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of(Separators);
#ifdef _WIN32
    if (slash == std::string::npos && HasDrive(path))
        return path.substr(2);
#endif
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsDanglingLink(const std::string& path)
{
    try {
        const std::string target = FinalPath(path);
        return target != path && !PathExists(target);
    } catch (const FileError&) {
        return true;
    }
}

bool CanWriteFile(const std::string& path)
{
    return CanReplaceFile(path) || (FileExists(path) && IsWritable(path));
}

std::string ReadWholeFile(const std::string& path, const std::string& label)
{
    return HeldFile::Open(path, label).ReadAll();
}

} // namespace tellaro
