#pragma once

#include "core/CallRecord.h"

#include <string>
#include <string_view>
#include <vector>

namespace tellaro {

// The journal "calls.csv" (core/JournalFormat.h) as a call's owner writes
// it: every call that reached a line, one record each, added when the call
// ends.
//
// A record is added to the journal as it is on disk at that moment, by the
// call log's append (core/LockedAppend.h): under the writers' lock
// "calls.tellaro.lock" beside the journal (beside the file a link leads to),
// one write and a flush; a record torn by a killed writer is cut off by the
// next writer, whole, every earlier record kept; a failed write (a full
// disk) leaves the file as it was. A journal that is missing starts with its
// header; one that does not end with a line end (another program's) gets
// one before the record. In a folder that refuses new files (no lock file)
// the records are appended all the same, without the lock.
//
// A record that could not be written stays "unsaved" and goes with the next
// one: none is lost while the program runs. The journal is a file of its
// own: nothing here touches "Log.txt", and a journal that cannot be written
// keeps no call from the log.
class CallJournal
{
public:
    // The lock every writer of "calls.csv" takes, beside it.
    static constexpr std::string_view LockFileName = "calls.tellaro.lock";

    // Adds the call's record to the journal at `path`, after every record
    // not written yet: what a call's owner calls when a call ends, with the
    // record it was given (CallSession's observers get it in CallEnded). When the write fails it throws
    // FileError whose message names the journal ("The call could not be added to the journal calls.csv: " and
    // why), the file keeps its old content and the records stay unsaved.
    void Append(const std::string& path, const CallRecord& call);

    // The records not written yet, each with its line end.
    const std::vector<std::string>& UnsavedRecords() const { return m_unsaved; }

private:
    void Save(const std::string& path);

    std::vector<std::string> m_unsaved;
};

} // namespace tellaro
