#include "core/FileLock.h"

#include "core/Errors.h"
#include "core/FilePrimitives.h"
#include "core/FileSystem.h"

#include <thread>
#include <utility>

namespace tellaro {

namespace {

constexpr std::chrono::milliseconds RetryInterval { 50 };

// More than any note a holder leaves.
constexpr std::size_t NoteLimit = 4096;

FileError NoLockFile(const std::string& lockFile)
{
    return FileError(
        SystemCodes::AccessDenied, "The lock file " + lockFile + " is no file; Tellaro does not use it");
}

} // namespace

FileLock FileLock::Take(const std::string& lockFile, Mode mode, std::chrono::milliseconds wait)
{
    const FilePrimitives& system = ActiveFilePrimitives();
    int code = 0;
    const FileHandle handle = system.open(lockFile, OpenFor::Locking, code);
    if (handle == NoFile) {
        if (!PathExists(lockFile))
            throw FileErrorFromCode(code);
        // Another user's lock file this user may not read: the files it
        // guards are written without it.
        if (code == SystemCodes::AccessDenied)
            return FileLock(NoFile, State::Unavailable);
        throw NoLockFile(lockFile);
    }
    FileLock lock(handle, State::Held);
    FileIdentity identity;
    if (!system.identify(handle, identity, code) || identity.kind != FileKind::Regular)
        throw NoLockFile(lockFile);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const LockResult result = system.tryLock(handle, mode == Mode::Exclusive);
        if (result == LockResult::Taken)
            return lock;
        if (result == LockResult::Failed || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(RetryInterval);
    }
    system.close(std::exchange(lock.m_handle, NoFile));
    lock.m_state = State::Busy;
    return lock;
}

FileLock::~FileLock()
{
    Release();
}

FileLock::FileLock(FileLock&& other) noexcept
    : m_handle(std::exchange(other.m_handle, NoFile))
    , m_state(std::exchange(other.m_state, State::None))
    , m_noteWritten(std::exchange(other.m_noteWritten, false))
{ }

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_handle = std::exchange(other.m_handle, NoFile);
        m_state = std::exchange(other.m_state, State::None);
        m_noteWritten = std::exchange(other.m_noteWritten, false);
    }
    return *this;
}

std::string FileLock::Note() const
{
    if (m_handle == NoFile)
        return {};
    std::string note(NoteLimit, '\0');
    try {
        const std::size_t n = ActiveFilePrimitives().readAt(m_handle, false, note.data(), note.size(), 0);
        note.resize(n);
    } catch (const FileError&) {
        note.clear();
    }
    return note;
}

bool FileLock::WriteNote(std::string_view note)
{
    // The handle is fresh from Take and has only been read at offsets, so it
    // writes from the start; a second note would land after the first.
    if (m_handle == NoFile || m_noteWritten)
        return false;
    m_noteWritten = true;
    try {
        const FilePrimitives& system = ActiveFilePrimitives();
        system.truncate(m_handle, 0);
        system.writeAll(m_handle, note.data(), note.size());
        return true;
    } catch (const FileError&) {
        ClearNote();
        return false;
    }
}

bool FileLock::ClearNote()
{
    if (m_handle == NoFile)
        return false;
    try {
        ActiveFilePrimitives().truncate(m_handle, 0);
        return true;
    } catch (const FileError&) {
        return false;
    }
}

void FileLock::Release() noexcept
{
    m_state = State::None;
    m_noteWritten = false;
    if (m_handle == NoFile)
        return;
    const FilePrimitives& system = ActiveFilePrimitives();
    const FileHandle handle = std::exchange(m_handle, NoFile);
    system.unlock(handle);
    system.close(handle);
}

} // namespace tellaro
