#include "core/FileSystem.h"

#include "core/HeldFile.h"

namespace tellaro {

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ReadWholeFile(const std::string& path, const std::string& label)
{
    return HeldFile::Open(path, label).ReadAll();
}

} // namespace tellaro
