#pragma once

#include "core/AnsiString.h"
#include "core/FileLock.h"
#include "core/HeldFile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tellaro {

// The call log "Log.txt": lines separated by carriage return and line feed,
// a header "Number,Name,Cost,Date" first when Tellaro starts the log, then
// one line per call.
//
// A call's line is added to the log as it is on disk at the moment of
// writing, never to an older copy of it: every line another copy of Tellaro
// (or another program) wrote before that moment stays, byte for byte. The
// log's load rule applies to the file as it is found then (a carriage return
// or line feed on its own becomes carriage return and line feed, a zero byte
// ends the text); a log that is missing then starts anew with the header.
// Writers take the lock "Log.tellaro.lock" beside the log (beside the file a
// link leads to), so two copies writing at the same moment both keep their
// line.
//
// How the log is written:
// - A log known to load as it is (this log wrote it and it is unchanged
//   since, or it was read once and found so) gets the new lines appended,
//   under the lock: one write, then a flush, whatever the log's size
//   (core/LockedAppend.h, the journal's append too). Before the write the
//   writer leaves a note in the lock file (FileLock::WriteNote: the log's
//   identity, its size before and after) and removes it after the flush. The
//   next writer, under the lock, finding such a note for this log at a size
//   between the two, cuts off whatever follows the last line end after the
//   size before: a line torn by a killed writer is never kept, every earlier
//   line is. A failed write or flush (a full disk) cuts the log back to its
//   old size at once.
//   So a kill at any moment leaves every earlier line and at most the new
//   line missing. (The note itself is not flushed: after a power cut the
//   file system's own ordering of a file's size and bytes is what holds.)
//   Where a held file a user deletes would keep its name (Windows), the log
//   is not held between calls: it is read again at each showing, then
//   appended to.
// - Any other log (one the load rule changes, a new one, one written while
//   held, one whose lock cannot be had or noted in) is replaced as one step
//   (core/AtomicFile.h), as it loads plus the new lines; in a folder that
//   refuses new files it is written in place.
// - A log that does not end with a line end and was not torn by a writer
//   (another program's) keeps its bytes: the line follows a carriage return
//   and line feed (the rule of adding a line, Save).
//
// A call's line stays "unsaved" until a write of the log succeeds. Such lines
// are never lost by the log itself: every write adds all of them; finishing
// the same call again after a failed write (AddCall with no LoadOrStart in
// between) replaces the call's unsaved line instead of adding a second one.
//
// A log that the load rule would leave as it is (every log Tellaro writes) is
// never copied into memory: it is read once when the call window is shown
// (not even that when it is still the file this log wrote last) and kept
// open, so that a call costs one appended line.
class CallLog
{
public:
    // The log's name in the program folder.
    static constexpr std::string_view FileName = "Log.txt";
    // The first line of a new log.
    static constexpr std::string_view Header = "Number,Name,Cost,Date";
    // The lock every writer of "Log.txt" takes, beside it.
    static constexpr std::string_view LockFileName = "Log.tellaro.lock";

    // The start of a showing of the call window: the log at `path` will be
    // written. When the file exists it is opened and read (it must be
    // readable: FileError "Cannot open file %s" otherwise); a folder of that
    // name is no log.
    void LoadOrStart(const std::string& path);

    // The same for a file that must exist.
    void Load(const std::string& path);

    // Adds the line of the call being finished. When the previous call line
    // could not be written and the log has not been shown since, that line
    // belongs to the same call: it is replaced.
    void AddCall(std::string_view line);

    // Adds every unsaved call line to the log as it is now, by the rule of
    // adding a line: when the text is empty or ends with a line end, the line
    // and then carriage return and line feed; otherwise carriage return and
    // line feed, then the line without a line end after it. Inside a line a
    // carriage return or line feed becomes a line end and a zero byte is left
    // out, so that the file reads back as written. When the write fails
    // (FileError, "Cannot create file %s" when the file cannot be created)
    // the file keeps its old content and the lines stay unsaved.
    void Save(const std::string& path);

    // The text a Save to the last path loaded or saved would write now.
    AnsiString Text() const;

    // The call lines not yet written to the file.
    const std::vector<AnsiString>& UnsavedCalls() const { return m_unsaved; }

private:
    // Holds the file at m_path, read once, unless it is held already and
    // unchanged since. False when there is no file to hold.
    bool HoldCurrentFile();
    // True while the held file is the one at m_path, as it was held.
    bool IsHeldAndUnchanged() const;
    enum class AppendResult
    {
        Appended,
        FileChanged, // no longer the held file at its held size: to be read again
        NotHere, // no append here (no note in the lock file, no append access): rewritten
    };
    // Appends `tail` to the held file under `lock`, with the note that lets
    // the next writer cut off a torn line. Throws FileError when a write or
    // the flush fails, after cutting the file back to its old size.
    AppendResult AppendToHeldFile(FileLock& lock, std::string_view tail);
    // What a write left in the file: its size, and whether it ends with a
    // line end.
    struct Written
    {
        std::uint64_t size = 0;
        bool endsWithLineEnd = false;
    };
    // Writes the file as it loads, then the unsaved lines, into a new file
    // that takes its place: read from the old file and written to the new
    // one a piece at a time, so that a log of any size costs the memory of a
    // piece (core/LineEndNormaliser.h). Where the folder refuses new files,
    // over the old bytes in place, which needs the whole text at once.
    Written RewriteAsItLoads();
    // Holds the file just written, of that size, without reading it.
    void HoldWrittenFile(std::uint64_t size, bool endsWithLineEnd);
    // The unsaved lines as they follow a text that ends with a line end or
    // not (or is empty: `afterLineEnd`).
    AnsiString Tail(bool afterLineEnd) const;

    std::string m_path;
    // The file as it was read, while it is held.
    HeldFile m_file;
    bool m_fileIsClean = false; // loading leaves it as it is
    bool m_fileEndsWithLineEnd = false;
    std::vector<AnsiString> m_unsaved;
    // The last unsaved line belongs to the call being finished: finishing it
    // again replaces it.
    bool m_callPending = false;
};

} // namespace tellaro
