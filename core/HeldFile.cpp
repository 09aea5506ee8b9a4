#include "core/HeldFile.h"

#include "core/Errors.h"
#include "core/FilePrimitives.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

namespace tellaro {

namespace {

// Small enough to stay in the processor's cache while it is scanned.
constexpr std::size_t BufferSize = 256 * 1024;

} // namespace

HeldFile HeldFile::Open(const std::string& path, const std::string& label)
{
    const std::string& shown = label.empty() ? path : label;
    const FilePrimitives& system = ActiveFilePrimitives();
    int code = 0;
    HeldFile file;
    file.m_file = OwnedFile::Open(path, OpenFor::Reading, code);
    if (!file.m_file.IsOpen())
        throw CannotOpenFile(shown, code);
    FileIdentity identity;
    if (!system.identify(file.m_file.Handle(), identity, code))
        throw CannotOpenFile(shown, code);
    if (identity.kind == FileKind::Folder)
        throw CannotOpenFile(shown, SystemCodes::InvalidName);
    file.m_regular = identity.kind == FileKind::Regular;
    file.m_device = identity.device;
    file.m_identity = identity.index;
    if (file.m_regular) {
        file.m_size = identity.size;
        file.m_modifiedSeconds = identity.modifiedSeconds;
        file.m_modifiedNanoseconds = identity.modifiedNanoseconds;
    }
    return file;
}

std::uint64_t HeldFile::Read(const std::function<void(std::string_view)>& piece) const
{
    return ReadWhile([&piece](std::string_view bytes) {
        piece(bytes);
        return true;
    });
}

std::uint64_t HeldFile::ReadWhile(const std::function<bool(std::string_view)>& piece) const
{
    const FilePrimitives& system = ActiveFilePrimitives();
    const std::unique_ptr<char[]> buffer(new char[BufferSize]);
    std::uint64_t total = 0;
    for (;;) {
        const std::size_t n = system.readAt(m_file.Handle(), !m_regular, buffer.get(), BufferSize, total);
        if (n == 0)
            return total;
        total += n;
        if (!piece(std::string_view(buffer.get(), n)))
            return total;
    }
}

std::string HeldFile::ReadAll() const
{
    return ReadUpTo(std::numeric_limits<std::uint64_t>::max());
}

std::string HeldFile::ReadUpTo(std::uint64_t limit) const
{
    const FilePrimitives& system = ActiveFilePrimitives();
    // Sized from the file, so the bytes are neither copied again as the
    // string grows nor faulted in twice.
    std::string bytes(static_cast<std::size_t>(std::min(m_size, limit)), '\0');
    std::size_t size = 0;
    while (size < bytes.size()) {
        const std::size_t n
            = system.readAt(m_file.Handle(), !m_regular, bytes.data() + size, bytes.size() - size, size);
        if (n == 0)
            break;
        size += n;
    }
    bytes.resize(size);
    // A pipe, a device, or a file that grew since it was measured.
    char buffer[65536];
    while (bytes.size() < limit) {
        const std::size_t want
            = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, limit - bytes.size()));
        const std::size_t n = system.readAt(m_file.Handle(), !m_regular, buffer, want, bytes.size());
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

bool HeldFile::Unchanged() const
{
    FileIdentity now;
    int code = 0;
    return m_file.IsOpen() && m_regular && ActiveFilePrimitives().identify(m_file.Handle(), now, code)
        && now.size == m_size && now.modifiedSeconds == m_modifiedSeconds
        && now.modifiedNanoseconds == m_modifiedNanoseconds;
}

bool HeldFile::IsFileAt(const std::string& path) const
{
    if (!m_file.IsOpen())
        return false;
    const FilePrimitives& system = ActiveFilePrimitives();
    FileIdentity there;
    FileIdentity held;
    int code = 0;
    // A file another program deleted while it was held may keep its name
    // until the last handle closes (older Windows, Wine): it is no longer
    // the file of that name.
    return system.identifyPath(path, there, code) && there.device == m_device && there.index == m_identity
        && system.identify(m_file.Handle(), held, code) && !held.deletePending;
}

void HeldFile::Close()
{
    m_file.Drop();
    m_regular = false;
    m_size = 0;
}

} // namespace tellaro
