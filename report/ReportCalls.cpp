/*
 * Reads a call file and hands its calls, from either the log or the journal, to one sink in a
 * common form. ReadCallFile gets the bytes, and ReadReportCalls picks the reader by the file's
 * kind and fills a ReportCall for each call read. Texts are passed as views, so a sink that keeps
 * a text has to copy it.
 */
#include "report/ReportCalls.h"

#include "core/Cp1252.h"
#include "core/Errors.h"
#include "core/HeldFile.h"
#include "core/JournalReader.h"

namespace tellaro::report {

namespace {

bool IsAscii(std::string_view text)
{
    // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative and
    // pass as ASCII.
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// A Windows-1252 text as UTF-8: a view of it when it is ASCII (nearly
// every number and most names), else its converted text in `storage`.
std::string_view Utf8Of(std::string_view text, std::string& storage)
{
    // The result points into either `text` or `storage`, so both must outlive it.
    if (IsAscii(text))
        return text;
    storage = Cp1252ToUtf8(text);
    return storage;
}

} // namespace

std::string ReadCallFile(const std::string& path)
{
    const HeldFile file = HeldFile::Open(path);
    // Checked before reading, so a directory or a pipe is refused with a clear message.
    if (!file.IsRegular())
        throw Error("Cannot open file " + path + ": it is not a regular file");
    return file.ReadAll();
}

CallLogReader::TextRead ReadReportCalls(CallFileKind kind, std::string_view bytes,
    const CallLogReader& logReader, const ReportCallSink& call,
    const CallLogReader::UnreadableSink& unreadable)
{
    if (kind == CallFileKind::Log) {
        // Two buffers, since the number's and the name's views are in use at once. They are reused
        // from line to line, so a converted text lasts just until the next one.
        std::string number;
        std::string name;
        return logReader.Read(
            bytes,
            [&](const LoggedCall& logged) {
                ReportCall c;
                c.LineNumber = logged.Line;
                c.Date = logged.Date;
                c.Number = Utf8Of(logged.Number, number);
                c.Name = Utf8Of(logged.Name, name);
                c.Cost = logged.Cost;
                // HasDetails is still false here, and the start, length, line and outcome keep
                // their defaults.
                call(c);
            },
            unreadable);
    }
    return JournalReader().Read(
        bytes,
        [&](const JournalCall& journal) {
            ReportCall c;
            c.LineNumber = journal.LineNumber;
            // The date is taken from the call's own start, unlike a log line's date. The texts go
            // on without conversion.
            c.Date = { journal.Start.Year, journal.Start.Month, journal.Start.Day };
            c.Number = journal.Number;
            c.Name = journal.Name;
            c.Cost = journal.Cost;
            c.HasDetails = true;
            c.Start = journal.Start;
            c.StartText = journal.StartText;
            c.Seconds = journal.Seconds;
            c.Line = journal.Line;
            c.Outcome = journal.Outcome;
            call(c);
        },
        unreadable);
}

} // namespace tellaro::report
