#pragma once

#include "core/FileLock.h"

#include <cstdint>
#include <string>

namespace tellaro::db {

class ParadoxTable;

// The files of the phone book in one folder: "VQ.DB", "VQ.PX" (and a memo
// file "VQ.MB" Tellaro never writes), the lock file "VQ.tellaro.lock" every
// writer takes, the copies of the original files, and the two-file commit.
// All writing goes through the file layer (core/TemporaryFile.h); every
// failure throws TableError (TableErrors.h) naming what could not be done,
// and leaves the files as they were.
class PhoneBookFiles
{
public:
    static constexpr const char* DataFileName = "VQ.DB";
    static constexpr const char* IndexFileName = "VQ.PX";
    static constexpr const char* MemoFileName = "VQ.MB";
    static constexpr const char* LockFileName = "VQ.tellaro.lock";
    static constexpr const char* BackupSuffix = ".orig";

    // folder may end with a separator or not; "" is the working folder.
    explicit PhoneBookFiles(const std::string& folder);

    // The folder, ending with a separator.
    const std::string& Folder() const { return m_folder; }
    const std::string& DataPath() const { return m_dataPath; }
    const std::string& IndexPath() const { return m_indexPath; }

    // Reads the table (ParadoxTable::Load), holding the lock shared while it
    // reads when it can be had; a lock file that cannot be made (a read-only
    // folder) or a writer that holds on does not stop reading. The records
    // come from the data file alone: a keyed table's index is checked when it
    // is there, and a missing one is no reason not to read (IndexMissing).
    ParadoxTable Read() const;

    // True when the table is keyed and its index is not there.
    bool IndexMissing(const ParadoxTable& table) const;

    // True when the data file, the index or the folder cannot be written.
    bool IsReadOnly() const;

    // The lock for a write, held until the object goes. Throws TableError
    // "Cannot lock the phone book: ..." when the lock file cannot be opened,
    // and "The phone book is being written by another program; try again"
    // when another writer holds it for about ten seconds.
    FileLock LockForWriting() const;

    // The following need the write lock held.

    // Reads the table as Read does.
    ParadoxTable ReadLocked() const;

    // Reads the data file alone, whatever the index is: missing, damaged or
    // made for other data.
    ParadoxTable ReadDataFileLocked() const;

    // Removes the temporary files a writer stopped half-way left.
    void RemoveLeftovers() const;

    // True when the data file on disk is not the one whose bytes hashed to
    // `hash` (ContentHash): another program wrote it. The file is read a
    // piece at a time, never whole into memory. Throws FileError when it
    // cannot be read.
    bool ChangedSince(std::uint64_t hash) const;

    // Writes `table` as the table's files in place of the ones on disk.
    // Before the first rewrite of a table Tellaro did not make, copies of the
    // original files are kept as "VQ.DB.orig", "VQ.PX.orig" and "VQ.MB.orig"
    // (an existing copy is never replaced). The index is made in memory, the
    // data file streamed a few blocks at a time; both are written beside the
    // old ones and flushed, then renamed into place: the data file first,
    // then the index. Tellaro
    // reads every record from the data file alone and writes a fresh index
    // from it on every rewrite, so after a stop between the two renames the
    // new data file stands with the old index, which the next rewrite
    // replaces; the records are never older than the last completed rename
    // nor half-written. When the index cannot be renamed, the old data file
    // is put back. table's source hash becomes that of the written data file.
    void Replace(ParadoxTable& table) const;

    // Writes `table` as new files; throws TableError "<path> already exists"
    // when either file exists (also when one appears meanwhile).
    void Create(ParadoxTable& table) const;

private:
    // Writes table's data file and indexBytes (for a keyed table).
    void Write(ParadoxTable& table, const std::string& indexBytes, bool create) const;
    void KeepOriginals(const ParadoxTable& current) const;

    std::string m_folder;
    std::string m_dataPath;
    std::string m_indexPath;
    std::string m_memoPath;
    std::string m_lockPath;
};

} // namespace tellaro::db
