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
    OwnedFile file = OwnedFile::Open(lockFile, OpenFor::Locking, code);
    if (!file.IsOpen()) {
        if (!PathExists(lockFile))
            throw FileErrorFromCode(code);
        // Another user's lock file this user may not read: the files it
        // guards are written without it.
        if (code == SystemCodes::AccessDenied)
            return FileLock(OwnedFile(), State::Unavailable);
        throw NoLockFile(lockFile);
    }
    const FileHandle handle = file.Handle();
    FileLock lock(std::move(file), State::Held);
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
    lock.m_file.Drop();
    lock.m_state = State::Busy;
    return lock;
}

FileLock::~FileLock()
{
    Release();
}

FileLock::FileLock(FileLock&& other) noexcept
    : m_file(std::move(other.m_file))
    , m_state(std::exchange(other.m_state, State::None))
    , m_noteWritten(std::exchange(other.m_noteWritten, false))
{ }

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_file = std::move(other.m_file);
        m_state = std::exchange(other.m_state, State::None);
        m_noteWritten = std::exchange(other.m_noteWritten, false);
    }
    return *this;
}

std::string FileLock::Note() const
{
    if (!m_file.IsOpen())
        return {};
    std::string note(NoteLimit, '\0');
    try {
        const std::size_t n
            = ActiveFilePrimitives().readAt(m_file.Handle(), false, note.data(), note.size(), 0);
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
    if (!m_file.IsOpen() || m_noteWritten)
        return false;
    m_noteWritten = true;
    try {
        const FilePrimitives& system = ActiveFilePrimitives();
        system.truncate(m_file.Handle(), 0);
        system.writeAll(m_file.Handle(), note.data(), note.size());
        return true;
    } catch (const FileError&) {
        ClearNote();
        return false;
    }
}

bool FileLock::ClearNote()
{
    if (!m_file.IsOpen())
        return false;
    try {
        ActiveFilePrimitives().truncate(m_file.Handle(), 0);
        return true;
    } catch (const FileError&) {
        return false;
    }
}

void FileLock::Release() noexcept
{
    m_state = State::None;
    m_noteWritten = false;
    if (!m_file.IsOpen())
        return;
    ActiveFilePrimitives().unlock(m_file.Handle());
    m_file.Drop();
}

} // namespace tellaro
