#include "core/TemporaryFile.h"

#include "core/Errors.h"
#include "core/FilePrimitives.h"
#include "core/FileSystem.h"
#include "core/HeldFile.h"
#include "core/TemporaryFileNames.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace tellaro {

namespace {

// How many random names are tried before the folder is taken to be full of them.
constexpr int NameAttempts = 100;

} // namespace

TemporaryFile TemporaryFile::CreateBeside(const std::string& linkOrTarget)
{
    if (NameOf(linkOrTarget).empty())
        throw CannotCreateFile(linkOrTarget, SystemCodes::FileNotFound);
    // A link stays a link: its target is replaced.
    std::string target;
    try {
        target = FinalPath(linkOrTarget);
    } catch (const FileError&) {
        throw CannotCreateFile(linkOrTarget, SystemCodes::InvalidName);
    }
    if (target != linkOrTarget && !PathExists(target))
        throw DanglingLinkError(linkOrTarget, target);

    const FilePrimitives& system = ActiveFilePrimitives();
    // The new file keeps the permissions of the one it replaces.
    std::string like;
    FileIdentity existing;
    int code = 0;
    if (system.identifyPath(target, existing, code)) {
        if (existing.kind == FileKind::Folder)
            throw CannotCreateFile(linkOrTarget, SystemCodes::InvalidName);
        // A device or pipe of that name is never replaced by a file (a
        // rename over /dev/null as root would replace the device).
        if (existing.kind != FileKind::Regular)
            throw CannotCreateFile(linkOrTarget, SystemCodes::InvalidName);
        if (!IsWritable(target))
            throw CannotCreateFile(linkOrTarget, SystemCodes::AccessDenied);
        like = target;
    }

    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        std::string path = TemporaryNameFor(target);
        OwnedFile file(system.create(path, like, code));
        if (file.IsOpen())
            return TemporaryFile(target, std::move(path), std::move(file));
        if (code != SystemCodes::FileExists)
            throw CannotCreateFile(linkOrTarget, code);
    }
    throw CannotCreateFile(linkOrTarget, SystemCodes::FileExists);
}

TemporaryFile TemporaryFile::LinkTo(const std::string& linkOrFile)
{
    const std::string existing = FinalPath(linkOrFile);
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        std::string path = TemporaryNameFor(existing);
        if (ActiveFilePrimitives().link(existing, path))
            return TemporaryFile(existing, std::move(path), OwnedFile());
    }
    throw FileErrorFromCode(SystemCodes::FileExists);
}

TemporaryFile::~TemporaryFile()
{
    Discard();
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : m_target(std::move(other.m_target))
    , m_path(std::exchange(other.m_path, {}))
    , m_file(std::move(other.m_file))
{ }

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept
{
    if (this != &other) {
        Discard();
        m_target = std::move(other.m_target);
        m_path = std::exchange(other.m_path, {});
        m_file = std::move(other.m_file);
    }
    return *this;
}

void TemporaryFile::Write(std::string_view bytes)
{
    if (!m_file.IsOpen())
        throw FileErrorFromCode(SystemCodes::InvalidHandle);
    ActiveFilePrimitives().writeAll(m_file.Handle(), bytes.data(), bytes.size());
}

bool TemporaryFile::CopyFrom(const HeldFile& from)
{
    if (!m_file.IsOpen())
        throw FileErrorFromCode(SystemCodes::InvalidHandle);
    if (!from.IsOpen() || !from.IsRegular())
        return false;
    const FilePrimitives& system = ActiveFilePrimitives();
    const FileHandle in = from.NativeHandle();
    const std::uint64_t size = from.Size();
    std::uint64_t copied = 0;
    // Inside the system where it can; through a buffer where it cannot.
    while (copied < size) {
        const std::optional<std::uint64_t> n = system.copyRange(in, m_file.Handle(), copied, size - copied);
        if (!n)
            break;
        if (*n == 0)
            return false;
        copied += *n;
    }
    constexpr std::size_t BufferSize = 256 * 1024;
    std::unique_ptr<char[]> buffer;
    while (copied < size) {
        if (!buffer)
            buffer.reset(new char[BufferSize]);
        const std::uint64_t want = std::min<std::uint64_t>(BufferSize, size - copied);
        const std::size_t n = system.readAt(in, false, buffer.get(), static_cast<std::size_t>(want), copied);
        if (n == 0)
            return false;
        system.writeAll(m_file.Handle(), buffer.get(), n);
        copied += n;
    }
    return true;
}

void TemporaryFile::Flush()
{
    if (!m_file.IsOpen())
        return;
    ActiveFilePrimitives().flush(m_file.Handle());
    m_file.Close();
}

void TemporaryFile::ReplaceTarget()
{
    RenameTo(m_target);
}

void TemporaryFile::RenameTo(const std::string& name)
{
    Flush();
    ActiveFilePrimitives().replace(m_path, name);
    m_path.clear();
    SyncFolder(FolderOf(name));
}

bool TemporaryFile::LinkAs(const std::string& name)
{
    Flush();
    if (!ActiveFilePrimitives().link(m_path, name))
        return false;
    SyncFolder(FolderOf(name));
    return true;
}

void TemporaryFile::Discard() noexcept
{
    m_file.Drop();
    if (!m_path.empty())
        RemoveFile(m_path);
    m_path.clear();
}

void RemoveTemporaryFiles(const std::string& linkOrTarget) noexcept
{
    std::string target;
    try {
        target = FinalPath(linkOrTarget);
    } catch (const FileError&) {
        return;
    }
    const std::string folder = FolderOf(target);
    const std::string targetName = NameOf(target);
    try {
        for (const std::string& name : ActiveFilePrimitives().listFolder(folder))
            if (IsTemporaryNameOf(name, targetName))
                RemoveFile(folder + "/" + name);
    } catch (...) {
        // Left for the next writer.
    }
}

} // namespace tellaro
