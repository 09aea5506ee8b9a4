#pragma once

#include "core/AnsiString.h"
#include "core/HeldFile.h"

#include <string>
#include <string_view>
#include <vector>

namespace tellaro {

// The call log "Log.txt" as the call window holds it between calls: one
// 8-bit text of lines separated by carriage return and line feed, loaded
// from the file when the window is shown and written back whole after each
// call.
//
// A call's line stays "unsaved" until a write of the log succeeds. Such lines
// are never lost by the log itself: finishing the same call again after a
// failed write (AddCall with no Load in between) replaces the call's unsaved
// line instead of adding a second one, and loading the file again keeps the
// unsaved lines after the file's own.
//
// A loaded file that loading would not change (every log Tellaro wrote) is
// not copied into memory: it is kept open, and writing the log copies its
// bytes into the new file before the lines added since. Should the file be
// written in place by someone else in the meantime, the held text is the
// file as it is then, with the lines added since it was loaded.
class CallLog
{
public:
    // The first line of a new log.
    static constexpr std::string_view Header = "Number,Name,Cost,Date";

    // The held text as the next Save would write it.
    AnsiString Text() const;

    // The whole file becomes the held text: a carriage return or a line feed
    // on its own is turned into carriage return and line feed, and a zero
    // byte ends the text. The lines of calls not yet saved follow the file's.
    // A file that cannot be opened throws FileError "Cannot open file %s";
    // the held text then stays as it was.
    void Load(const std::string& path);

    // The start of a showing of the call window: loads the file when it
    // exists, otherwise adds the header to the held text (so a log deleted
    // while the program runs gets the earlier lines, a second header, then
    // the next call).
    void LoadOrStart(const std::string& path);

    // When the held text is empty or ends with a line end: the line, then
    // carriage return and line feed. Otherwise carriage return and line feed,
    // then the line without a line end after it. Inside the line a carriage
    // return or a line feed becomes a line end and a zero byte is left out, so
    // the held text is what the written file reads back as.
    void AddLine(std::string_view line);

    // Adds the line of the call being finished, by the rule of AddLine. When
    // the previous call line could not be written and the log has not been
    // loaded since, that line belongs to the same call: it is taken out first.
    void AddCall(std::string_view line);

    // Writes the held text over the file byte for byte, as one step: when the
    // write fails (FileError, "Cannot create file %s" when the file cannot be
    // created) the file keeps its old content and the unsaved lines stay
    // unsaved.
    void Save(const std::string& path);

    // The call lines held but not yet written to the file.
    const std::vector<AnsiString>& UnsavedCalls() const { return m_unsaved; }

private:
    bool HeldTextEndsWithLineEnd() const;
    // The held text rebuilt over the file as it is now: its bytes by the
    // load rule, then every line added since it was loaded. Sets
    // *sizeBeforeLast to the text's size before the last added line.
    AnsiString RebuildOverFile(std::size_t* sizeBeforeLast) const;
    // Makes the rebuilt text the held text, no longer kept in the file.
    void LetGoOfFile();

    // The loaded file, while the held text starts with its bytes.
    HeldFile m_file;
    bool m_fileEndsWithLineEnd = false;
    // Every line added since the file was loaded, as given.
    std::vector<AnsiString> m_added;
    // The held text after the file's bytes (all of it without a file).
    AnsiString m_text;
    std::vector<AnsiString> m_unsaved;
    // The length of m_text before the last call line was added, while
    // that line is unsaved and may be replaced by finishing the same call
    // again (adding only ever appends, so cutting back to it takes it out).
    bool m_callPending = false;
    std::size_t m_sizeBeforeCall = 0;
};

} // namespace tellaro
