#pragma once

#include "report/ReportCall.h"

#include "core/CallLogReader.h"

#include <functional>
#include <string>
#include <string_view>

namespace tellaro::report {

// Which file the calls come from: the call log "Log.txt" or the journal
// "calls.csv".
enum class CallFileKind
{
    Log,
    Journal,
};

using ReportCallSink = std::function<void(const ReportCall&)>;

// The bytes of a call log or a journal, read whole through the file layer.
// Only a regular file is read: a pipe would read as an empty file and a
// device such as /dev/zero would never end. Throws FileError "Cannot open
// file <path>" when it cannot be opened, Error "Cannot open file <path>: it
// is not a regular file" for a pipe, a device or the like, and the system's
// FileError when a read fails.
std::string ReadCallFile(const std::string& path);

// Hands each call of a file's bytes to `call`, in the order of the file, and
// each line that is not a call to `unreadable`: a log by `logReader`'s rules
// (the program's own, core/CallLogReader.h), its Windows-1252 texts as
// UTF-8; a journal by core/JournalReader.h's. Returns the lines read and
// where the text ended. Throws Error when a journal's first line is not its
// header.
CallLogReader::TextRead ReadReportCalls(CallFileKind kind, std::string_view bytes,
    const CallLogReader& logReader, const ReportCallSink& call,
    const CallLogReader::UnreadableSink& unreadable);

} // namespace tellaro::report
