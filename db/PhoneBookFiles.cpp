#include "db/PhoneBookFiles.h"

#include "core/Errors.h"
#include "core/FileSystem.h"
#include "core/HeldFile.h"
#include "core/TemporaryFile.h"
#include "db/ContentHash.h"
#include "db/ParadoxTable.h"
#include "db/TableErrors.h"

#include <algorithm>
#include <optional>

namespace tellaro::db {

namespace {

// The start of the message of any failure to write the phone book's files.
constexpr const char* CannotWriteBook = "Cannot write the phone book: ";

// Runs f; a file error becomes a TableError: `what` and the system's message.
template <typename F> auto TableErrorOnFailure(const std::string& what, F&& f)
{
    try {
        return f();
    } catch (const FileError& e) {
        throw TableError(what + FileErrorMessage(e.Code()));
    }
}

std::string WithSeparator(std::string folder)
{
    if (folder.empty())
        folder = "./";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

// A new file beside target holding bytes, flushed; file errors name `what`.
TemporaryFile WriteBeside(const std::string& target, const std::string& bytes, const std::string& what)
{
    TemporaryFile file
        = TableErrorOnFailure(CannotWriteBook, [&] { return TemporaryFile::CreateBeside(target); });
    TableErrorOnFailure(what, [&] {
        file.Write(bytes);
        file.Flush();
    });
    return file;
}

} // namespace

PhoneBookFiles::PhoneBookFiles(const std::string& folder)
    : m_folder(WithSeparator(folder))
    , m_dataPath(m_folder + DataFileName)
    , m_indexPath(m_folder + IndexFileName)
    , m_memoPath(m_folder + MemoFileName)
    , m_lockPath(m_folder + LockFileName)
{ }

ParadoxTable PhoneBookFiles::Read() const
{
    FileLock lock;
    try {
        lock = FileLock::Take(m_lockPath, FileLock::Mode::Shared);
    } catch (const FileError&) {
        // A folder where the lock file cannot be made is read without it.
    }
    return ReadLocked();
}

ParadoxTable PhoneBookFiles::ReadLocked() const
{
    // Anything of the index's name is read and checked, a link that leads
    // nowhere included: only a name that is not there at all is no index.
    return ParadoxTable::Load(
        m_dataPath, PathExists(m_indexPath) ? m_indexPath : std::string(), DataFileName, IndexFileName);
}

ParadoxTable PhoneBookFiles::ReadDataFileLocked() const
{
    return ParadoxTable::Load(m_dataPath, std::string(), DataFileName, IndexFileName);
}

bool PhoneBookFiles::IndexMissing(const ParadoxTable& table) const
{
    return table.IsKeyed() && !PathExists(m_indexPath);
}

bool PhoneBookFiles::IsReadOnly() const
{
    return !IsWritable(m_dataPath) || !IsWritable(m_folder)
        || (PathExists(m_indexPath) && !IsWritable(m_indexPath));
}

FileLock PhoneBookFiles::LockForWriting() const
{
    FileLock lock;
    try {
        lock = FileLock::Take(m_lockPath, FileLock::Mode::Exclusive);
    } catch (const FileError& e) {
        throw TableError(std::string("Cannot lock the phone book: ") + e.what());
    }
    // Another user's lock file this user may not open is done without.
    if (lock.IsBusy())
        throw TableError("The phone book is being written by another program; try again");
    return lock;
}

void PhoneBookFiles::RemoveLeftovers() const
{
    for (const std::string& target : { m_dataPath, m_indexPath, m_dataPath + BackupSuffix,
             m_indexPath + BackupSuffix, m_memoPath + BackupSuffix,
             // the names earlier versions gave their temporary files
             m_dataPath + ".previous", m_folder + "backup" })
        RemoveTemporaryFiles(target);
}

bool PhoneBookFiles::ChangedSince(std::uint64_t hash) const
{
    // Read a piece at a time through the file layer's buffer: no copy of
    // the whole file is made.
    ContentHash now;
    const HeldFile file = HeldFile::Open(m_dataPath, DataFileName);
    // Something else in its place (a pipe, a device): read again, which
    // refuses it, rather than hash a file that may never end.
    if (!file.IsRegular())
        return true;
    // The bytes a read takes: as far as the header reaches.
    const std::uint64_t declared = paradox::DeclaredFileSize(file.ReadUpTo(paradox::FixedHeaderSize));
    std::uint64_t hashed = 0;
    file.ReadWhile([&](std::string_view piece) {
        piece = piece.substr(
            0, static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), declared - hashed)));
        now.Add(piece);
        hashed += piece.size();
        return hashed < declared;
    });
    return now.Value() != hash;
}

void PhoneBookFiles::Replace(ParadoxTable& table) const
{
    // The index is made first: one that cannot be made stops the write
    // before any file is touched.
    const std::string index = table.IsKeyed() ? table.IndexFileBytes() : std::string();
    KeepOriginals(table);
    Write(table, index, false);
}

void PhoneBookFiles::Create(ParadoxTable& table) const
{
    for (const std::string& path : { m_dataPath, m_indexPath })
        if (PathExists(path))
            throw TableError(path + " already exists");
    Write(table, table.IsKeyed() ? table.IndexFileBytes() : std::string(), true);
}

void PhoneBookFiles::KeepOriginals(const ParadoxTable& current) const
{
    if (current.MadeByTellaro())
        return;
    const std::string what = "Cannot keep a copy of the original phone book: ";
    for (const std::string& path : { m_dataPath, m_indexPath, m_memoPath }) {
        const std::string copy = path + BackupSuffix;
        if (!PathExists(path) || PathExists(copy))
            continue;
        const std::string bytes = ReadWholeFile(path, path);
        TemporaryFile file = WriteBeside(copy, bytes, what);
        // Never replaces a copy that appeared meanwhile.
        TableErrorOnFailure(what, [&] { return file.LinkAs(copy); });
    }
}

void PhoneBookFiles::Write(ParadoxTable& t, const std::string& indexBytes, bool create) const
{
    // The data file goes out a few blocks at a time, hashed on the way.
    TemporaryFile data
        = TableErrorOnFailure(CannotWriteBook, [&] { return TemporaryFile::CreateBeside(m_dataPath); });
    ContentHash hash;
    TableErrorOnFailure("Cannot write " + std::string(DataFileName) + ": ", [&] {
        t.WriteDataFile([&](std::string_view piece) {
            data.Write(piece);
            hash.Add(piece);
        });
        data.Flush();
    });
    std::optional<TemporaryFile> index;
    if (t.IsKeyed())
        index = WriteBeside(m_indexPath, indexBytes, "Cannot write the primary index: ");

    if (create) {
        // A new table never replaces files that appeared meanwhile.
        if (!TableErrorOnFailure(
                "Cannot create " + std::string(DataFileName) + ": ", [&] { return data.LinkAs(m_dataPath); }))
            throw TableError(m_dataPath + " already exists");
        const auto linkIndex = [&] {
            if (index && !index->LinkAs(m_indexPath))
                throw TableError(m_indexPath + " already exists");
        };
        try {
            TableErrorOnFailure("Cannot create " + std::string(IndexFileName) + ": ", linkIndex);
        } catch (...) {
            RemoveFile(m_dataPath);
            throw;
        }
        t.SetSourceHash(hash.Value());
        return;
    }

    // The old data file keeps a second name until the index is in place.
    std::optional<TemporaryFile> previous;
    if (index)
        previous = TableErrorOnFailure(CannotWriteBook, [&] { return TemporaryFile::LinkTo(m_dataPath); });
    TableErrorOnFailure("Cannot replace " + std::string(DataFileName) + ": ", [&] { data.ReplaceTarget(); });
    if (index) {
        try {
            index->ReplaceTarget();
        } catch (const FileError& e) {
            try {
                previous->ReplaceTarget();
            } catch (const FileError&) {
                // The new data file stays with the old index; the next rewrite mends it.
            }
            throw TableError(
                "Cannot replace " + std::string(IndexFileName) + ": " + FileErrorMessage(e.Code()));
        }
    }
    t.SetSourceHash(hash.Value());
}

} // namespace tellaro::db
