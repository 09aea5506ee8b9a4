#include "core/FileSystem.h"

#include "core/Errors.h"
#include "core/FilePrimitives.h"
#include "core/HeldFile.h"
#include "core/OwnedFile.h"

#include <utility>
#include <vector>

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

bool MakeFolder(const std::string& path)
{
    const FilePrimitives& system = ActiveFilePrimitives();
    std::string current = path;
    while (current.size() > 1 && current.find_last_of(Separators) == current.size() - 1)
        current.pop_back();
    // The folders that are not there, from the path itself up.
    std::vector<std::string> missing;
    for (;;) {
        FileIdentity there;
        int code = 0;
        if (system.identifyPath(current, there, code)) {
            if (there.kind != FileKind::Folder)
                throw FileError(SystemCodes::InvalidName, current + " is not a folder");
            break;
        }
        missing.push_back(current);
        const std::string parent = FolderOf(current);
        if (parent == current)
            break; // a root or drive that is not there: making it says why
        current = parent;
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder)
        system.makeFolder(*folder);
    return !missing.empty();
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

bool CanReplaceFile(const std::string& linkOrFile)
{
    if (NameOf(linkOrFile).empty())
        return false;
    std::string path;
    try {
        path = FinalPath(linkOrFile);
    } catch (const FileError&) {
        return false;
    }
    if (path != linkOrFile && !PathExists(path))
        return false; // a dangling link
    if (!FolderTakesNewFiles(FolderOf(path)))
        return false;
    FileIdentity existing;
    int code = 0;
    if (!ActiveFilePrimitives().identifyPath(path, existing, code))
        return code == SystemCodes::FileNotFound;
    return existing.kind == FileKind::Regular && IsWritable(path);
}

namespace {

void WriteInPlace(const std::string& path, std::string_view bytes, bool append)
{
    const FilePrimitives& system = ActiveFilePrimitives();
    int code = 0;
    OwnedFile file = OwnedFile::Open(path, append ? OpenFor::Appending : OpenFor::Writing, code);
    if (!file.IsOpen())
        throw CannotCreateFile(path, code);
    FileIdentity identity;
    if (!system.identify(file.Handle(), identity, code))
        throw CannotCreateFile(path, code);
    if (identity.kind != FileKind::Regular)
        throw CannotCreateFile(path, SystemCodes::InvalidName);
    system.writeAll(file.Handle(), bytes.data(), bytes.size());
    if (!append)
        system.truncate(file.Handle(), bytes.size());
    system.flush(file.Handle());
    file.Close();
}

} // namespace

void OverwriteFile(const std::string& path, std::string_view bytes)
{
    WriteInPlace(path, bytes, false);
}

void AppendToFile(const std::string& path, std::string_view bytes)
{
    WriteInPlace(path, bytes, true);
}

void SyncFolder(const std::string& folder) noexcept
{
    try {
        ActiveFilePrimitives().syncFolder(folder);
    } catch (...) {
        // Ignored: see the header.
    }
}

bool IsFolder(const std::string& path)
{
    FileIdentity identity;
    int code = 0;
    return ActiveFilePrimitives().identifyPath(path, identity, code) && identity.kind == FileKind::Folder;
}

std::vector<std::string> ListFolder(const std::string& folder)
{
    return ActiveFilePrimitives().listFolder(folder);
}

std::optional<FileIdentity> IdentifyName(const std::string& path)
{
    FileIdentity identity;
    int code = 0;
    if (!ActiveFilePrimitives().identifyName(path, identity, code))
        return std::nullopt;
    return identity;
}

void RemoveFile(const std::string& path) noexcept
{
    try {
        ActiveFilePrimitives().remove(path);
    } catch (...) {
        // Left where it is.
    }
}

std::string ReadWholeFile(const std::string& path, const std::string& label)
{
    return HeldFile::Open(path, label).ReadAll();
}

} // namespace tellaro
