#pragma once

#include "core/OwnedFile.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace tellaro {

// A lock on a lock file, shared by every copy of Tellaro (and every tool)
// that writes the files it guards: writers take it exclusively, readers
// shared. The lock file is created when missing and stays in the folder; the
// lock goes with the object (and with the process, however it ends).
//
// A program folder may be shared by several user accounts: a lock file
// another user made is used as it is (locking needs only read access), and
// one this user may not open at all is done without (IsUnavailable), as a
// lock that cannot be made is by the callers that can do without.
class FileLock
{
public:
    enum class Mode
    {
        Shared,
        Exclusive
    };

    // How long Take waits for another holder by default.
    static constexpr std::chrono::milliseconds DefaultWait { 10000 };

    // Takes the lock, waiting at most `wait` for other holders. A new lock
    // file is made readable by its owner alone; a lock file is never opened
    // through a link, nor when it is a pipe or a device. Throws FileError
    // when the lock file is missing and cannot be created, and (code 5, "The
    // lock file <path> is no file; Tellaro does not use it") when it is a
    // link, a pipe or a device. When another holder kept the lock for the
    // whole wait, the lock returned is not held and IsBusy() is true; when
    // the lock file is there but this user may not open it, the lock
    // returned is not held and IsUnavailable() is true.
    static FileLock Take(
        const std::string& lockFile, Mode mode, std::chrono::milliseconds wait = DefaultWait);

    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool IsHeld() const { return m_file.IsOpen(); }
    // Another holder kept the lock for the whole wait.
    bool IsBusy() const { return m_state == State::Busy; }
    // The lock file belongs to another user who has not let this one read it.
    bool IsUnavailable() const { return m_state == State::Unavailable; }

    // A short note the holder keeps in the lock file for whoever holds the
    // lock next: what that one must undo should this holder be killed part-way
    // through a write (CallLog's append). The note lives as long as the lock
    // file, so it outlives the process however it ends; it is not flushed to
    // disk (it is meant for a killed program, not a power cut).
    //
    // The note there now; empty when there is none, or it cannot be read, or
    // the lock is not held.
    std::string Note() const;
    // Leaves a note, at most once while the lock is held. False when the lock
    // is not held or the lock file cannot be written (another user's, made
    // read-only): the caller then does without the note.
    bool WriteNote(std::string_view note);
    // Removes the note. False when it cannot be removed (it stays).
    bool ClearNote();

private:
    enum class State
    {
        None,
        Held,
        Busy,
        Unavailable,
    };
    FileLock(OwnedFile file, State state)
        : m_file(std::move(file))
        , m_state(state)
    { }
    void Release() noexcept;

    OwnedFile m_file; // the open lock file while held
    State m_state = State::None;
    bool m_noteWritten = false;
};

} // namespace tellaro
