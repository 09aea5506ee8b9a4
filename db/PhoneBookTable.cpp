#include "db/PhoneBookTable.h"

#include "db/FieldFormat.h"
#include "db/ParadoxTable.h"
#include "db/PxLibrary.h"
#include "db/TableErrors.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tellaro::db {

namespace {

constexpr const char* MemoFileName = "VQ.MB";
constexpr const char* LockFileName = "VQ.tellaro.lock";
constexpr const char* BackupSuffix = ".orig";

std::string ErrnoText(int err)
{
    return FileErrorMessage(SystemCodeFromErrno(err));
}

bool Exists(const std::string& path)
{
    struct stat st
    {
    };
    return ::lstat(path.c_str(), &st) == 0;
}

// A file or folder counts as writable when its mode gives someone write
// permission and this process may write it. The mode is looked at as well
// because a privileged process may write files whose permission bits say
// read-only; the user meant them read-only.
bool Writable(const std::string& path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if ((st.st_mode & 0222) == 0)
        return false;
    return ::access(path.c_str(), W_OK) == 0;
}

// The permissions a new file takes: those of the file it replaces.
mode_t ModeOf(const std::string& path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) == 0)
        return st.st_mode & 07777;
    return 0644;
}

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw TableError("Cannot write the phone book: the folder cannot be flushed: " + ErrnoText(errno));
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (rc != 0)
        throw TableError("Cannot write the phone book: the folder cannot be flushed: " + ErrnoText(err));
}

// flock on the lock file in the folder, waited for at most about ten seconds.
class FolderLock
{
public:
    FolderLock(const std::string& path, bool exclusive, bool required)
    {
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0)
            m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) {
            if (required)
                throw TableError("Cannot lock the phone book: " + ErrnoText(errno));
            return;
        }
        const int op = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (::flock(m_fd, op) == 0)
                return;
            if (errno != EWOULDBLOCK && errno != EINTR)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::close(m_fd);
        m_fd = -1;
        if (required)
            throw TableError("The phone book is being written by another program; try again");
    }
    ~FolderLock()
    {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd = -1;
};

// A temporary file name in the folder, not yet taken.
std::string TemporaryName(const std::string& folder, const std::string& base)
{
    std::string pattern = folder + base + ".tmp-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw TableError("Cannot write the phone book: " + ErrnoText(errno));
    ::close(fd);
    return pattern;
}

// Removes the temporary files it was given unless they were handed on.
struct TemporaryFiles
{
    std::vector<std::string> paths;
    ~TemporaryFiles()
    {
        for (const std::string& p : paths)
            if (!p.empty())
                ::unlink(p.c_str());
    }
};

void CopyFileNoReplace(const std::string& folder, const std::string& from, const std::string& to)
{
    const std::string bytes = ReadWholeFile(from, from);
    TemporaryFiles temp;
    temp.paths.push_back(TemporaryName(folder, "backup"));
    const int fd = ::open(temp.paths[0].c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        throw TableError("Cannot keep a copy of the original phone book: " + ErrnoText(errno));
    try {
        WriteAllAndSync(fd, bytes, "the copy of the original phone book");
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    // link() never replaces an existing copy.
    if (::link(temp.paths[0].c_str(), to.c_str()) != 0 && errno != EEXIST)
        throw TableError("Cannot keep a copy of the original phone book: " + ErrnoText(errno));
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::int64_t AutoIncValue(std::string_view b)
{
    std::uint32_t u = 0;
    for (char c : b)
        u = (u << 8) | static_cast<unsigned char>(c);
    if (u == 0)
        return 0;
    return static_cast<std::int32_t>(u ^ 0x80000000u);
}

void PutAutoIncValue(std::string& record, int offset, std::int32_t value)
{
    const std::uint32_t u = static_cast<std::uint32_t>(value) ^ 0x80000000u;
    for (int i = 0; i < 4; ++i)
        record[static_cast<std::size_t>(offset + i)] = static_cast<char>((u >> (24 - 8 * i)) & 0xFF);
}

enum class OpKind
{
    Insert,
    InsertMany,
    Update,
    Delete
};

struct Operation
{
    OpKind kind = OpKind::Insert;
    int position = 0; // insert: place in a table without key; update/delete: the record's index
    std::string original; // update/delete: the record's bytes as read
    FieldChanges values;
    std::vector<FieldChanges> many; // InsertMany: the records
    std::vector<std::string> labels; // InsertMany: what to call each in a message
};

// Throws an error of the same kind with label in front of its message.
[[noreturn]] void RethrowLabelled(const std::string& label)
{
    try {
        throw;
    } catch (const KeyViolation& e) {
        throw KeyViolation(label + ": " + e.what());
    } catch (const FieldValueError& e) {
        throw FieldValueError(label + ": " + e.what());
    } catch (const TableError& e) {
        throw TableError(label + ": " + e.what());
    }
}

} // namespace

class PhoneBookTable::Impl
{
public:
    std::string folder;
    std::string dataPath, indexPath, memoPath, lockPath;
    std::optional<ParadoxTable> table;
    bool readOnly = false;
    int nameField = -1;
    int numberField = -1;

    void Load()
    {
        FolderLock lock(lockPath, false, false);
        ParadoxTable t = ParadoxTable::Load(dataPath, indexPath, DataFileName, IndexFileName);
        const int name = Find(t, NameFieldName);
        const int number = Find(t, NumberFieldName);
        if (name < 0)
            throw TableError(std::string(DataFileName) + " has no field named \"" + NameFieldName + "\"");
        if (number < 0)
            throw TableError(std::string(DataFileName) + " has no field named \"" + NumberFieldName + "\"");
        table.emplace(std::move(t));
        nameField = name;
        numberField = number;
    }

    static int Find(const ParadoxTable& t, std::string_view name)
    {
        for (std::size_t i = 0; i < t.Fields().size(); ++i)
            if (EqualsIgnoringAsciiCase(t.Fields()[i].name, name))
                return static_cast<int>(i);
        return -1;
    }

    std::string Encode(const ParadoxTable& t, int field, std::string_view utf8) const
    {
        CheckText(t, field, utf8);
        std::string bytes = *t.Codes().Encode(utf8);
        bytes.resize(static_cast<std::size_t>(t.Fields()[static_cast<std::size_t>(field)].size), '\0');
        return bytes;
    }

    static void CheckText(const ParadoxTable& t, int field, std::string_view utf8)
    {
        if (field < 0 || field >= static_cast<int>(t.Fields().size()))
            throw FieldValueError("There is no field " + std::to_string(field));
        const FieldInfo& f = t.Fields()[static_cast<std::size_t>(field)];
        if (!f.editable)
            throw FieldValueError("This field cannot be edited here");
        if (utf8.find('\0') != std::string_view::npos)
            throw FieldValueError(
                "The text for field '" + f.name + "' holds a character that cannot be stored");
        const std::optional<std::string> bytes = t.Codes().Encode(utf8);
        if (!bytes) {
            const std::string missing = t.Codes().FirstMissingCharacter(utf8);
            if (missing.empty())
                throw FieldValueError("The text for field '" + f.name + "' is not valid text");
            throw FieldValueError("The character '" + missing + "' cannot be stored in field '" + f.name
                + "' (code page " + std::to_string(t.Codes().Number()) + ")");
        }
        if (bytes->size() > static_cast<std::size_t>(f.size))
            throw FieldValueError("'" + std::string(utf8) + "' is too long for field '" + f.name
                + "' (at most " + std::to_string(f.size) + " characters)");
    }

    // Where a record with this key goes, and whether the key is taken by a
    // record other than skip.
    static std::size_t KeyPosition(const ParadoxTable& t, std::string_view key)
    {
        const auto& records = t.Records();
        const auto it = std::upper_bound(records.begin(), records.end(), key,
            [&](std::string_view k, const std::string& r) { return k < t.Key(r); });
        return static_cast<std::size_t>(it - records.begin());
    }

    static void CheckUniqueKey(const ParadoxTable& t, std::string_view key, std::size_t skip)
    {
        const auto& records = t.Records();
        for (std::size_t i = 0; i < records.size(); ++i)
            if (i != skip && t.Key(records[i]) == key)
                throw KeyViolation("Key violation");
    }

    static std::optional<std::size_t> FindRecord(const ParadoxTable& t, const Operation& op)
    {
        const auto& records = t.Records();
        const auto hint = static_cast<std::size_t>(std::max(op.position, 0));
        if (hint < records.size() && records[hint] == op.original)
            return hint;
        for (std::size_t i = 0; i < records.size(); ++i)
            if (records[i] == op.original)
                return i;
        return std::nullopt;
    }

    // The highest autoincrement value given so far: the header's value or
    // a record's, whichever is higher (the header's meaning differs between
    // writers; taking the higher never gives a value twice).
    static std::int64_t HighestAutoInc(const ParadoxTable& t)
    {
        std::int64_t highest = t.AutoInc();
        if (t.AutoIncField() >= 0)
            for (const std::string& r : t.Records())
                highest = std::max(highest, AutoIncValue(t.FieldBytes(r, t.AutoIncField())));
        return highest;
    }

    // A new record with the given texts; its autoincrement field takes the
    // value after highest, which the header then keeps.
    std::string NewRecord(ParadoxTable& t, const FieldChanges& values, std::int64_t highest) const
    {
        std::string record(static_cast<std::size_t>(t.RecordSize()), '\0');
        for (const auto& [field, text] : values) {
            const std::string bytes = Encode(t, field, text);
            std::memcpy(record.data() + t.FieldOffset(field), bytes.data(), bytes.size());
        }
        if (t.AutoIncField() >= 0) {
            if (highest >= 0x7FFFFFFF)
                throw TableError("The autoincrement field of the phone book is exhausted");
            const auto next = static_cast<std::int32_t>(highest + 1);
            PutAutoIncValue(record, t.FieldOffset(t.AutoIncField()), next);
            t.SetAutoInc(next);
        }
        return record;
    }

    // Adds many records in one go: in a keyed table merged in by key, each
    // key checked against the table and the other new records; otherwise at
    // the end. The first failing record is named by its label.
    std::optional<int> InsertMany(ParadoxTable& t, const Operation& op) const
    {
        auto& records = t.Records();
        std::int64_t highest = HighestAutoInc(t);
        std::vector<std::string> added;
        added.reserve(op.many.size());
        for (std::size_t i = 0; i < op.many.size(); ++i) {
            try {
                added.push_back(NewRecord(t, op.many[i], highest));
                if (t.AutoIncField() >= 0)
                    highest = t.AutoInc();
            } catch (const Error&) {
                RethrowLabelled(i < op.labels.size() ? op.labels[i] : "Record " + std::to_string(i + 1));
            }
        }
        if (!t.IsKeyed()) {
            for (std::string& r : added)
                records.push_back(std::move(r));
            return static_cast<int>(records.size()) - 1;
        }
        std::vector<std::size_t> order(added.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return t.Key(added[a]) < t.Key(added[b]); });
        std::vector<std::string_view> existing;
        existing.reserve(records.size());
        for (const std::string& r : records)
            existing.push_back(t.Key(r));
        std::sort(existing.begin(), existing.end());
        auto label = [&](std::size_t i) {
            return i < op.labels.size() ? op.labels[i] : "Record " + std::to_string(i + 1);
        };
        for (std::size_t k = 0; k < order.size(); ++k) {
            const std::string_view key = t.Key(added[order[k]]);
            const bool twiceNew = k > 0 && t.Key(added[order[k - 1]]) == key;
            if (twiceNew || std::binary_search(existing.begin(), existing.end(), key))
                throw KeyViolation(
                    label(twiceNew ? std::max(order[k], order[k - 1]) : order[k]) + ": Key violation");
        }
        std::vector<std::string> merged;
        merged.reserve(records.size() + added.size());
        std::size_t r = 0;
        for (std::size_t k = 0; k < order.size(); ++k) {
            const std::string_view key = t.Key(added[order[k]]);
            while (r < records.size() && !(key < t.Key(records[r])))
                merged.push_back(std::move(records[r++]));
            merged.push_back(std::move(added[order[k]]));
        }
        while (r < records.size())
            merged.push_back(std::move(records[r++]));
        records = std::move(merged);
        return static_cast<int>(records.size()) - 1;
    }

    // Applies the operation to t; returns the index of the record afterwards
    // (-1 for a delete, or when there was nothing to do: nullopt).
    std::optional<int> ApplyTo(ParadoxTable& t, const Operation& op) const
    {
        auto& records = t.Records();
        if (op.kind == OpKind::InsertMany)
            return InsertMany(t, op);
        if (op.kind == OpKind::Insert) {
            std::string record = NewRecord(t, op.values, HighestAutoInc(t));
            std::size_t at;
            if (t.IsKeyed()) {
                CheckUniqueKey(t, t.Key(record), records.size());
                at = KeyPosition(t, t.Key(record));
            } else {
                at = static_cast<std::size_t>(std::clamp(op.position, 0, static_cast<int>(records.size())));
            }
            records.insert(records.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
            return static_cast<int>(at);
        }

        const std::optional<std::size_t> found = FindRecord(t, op);
        if (op.kind == OpKind::Delete) {
            // A record already gone, or changed by another program, is left
            // as the other program left it.
            if (!found)
                return std::nullopt;
            records.erase(records.begin() + static_cast<std::ptrdiff_t>(*found));
            return -1;
        }
        if (!found)
            throw TableError(
                "The record was changed or deleted by another user; the phone book has been read again");
        std::string record = records[*found];
        for (const auto& [field, text] : op.values) {
            const std::string bytes = Encode(t, field, text);
            std::memcpy(record.data() + t.FieldOffset(field), bytes.data(), bytes.size());
        }
        if (!t.IsKeyed() || t.Key(record) == t.Key(records[*found])) {
            records[*found] = std::move(record);
            return static_cast<int>(*found);
        }
        CheckUniqueKey(t, t.Key(record), *found);
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(*found));
        const std::size_t at = KeyPosition(t, t.Key(record));
        records.insert(records.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
        return static_cast<int>(at);
    }

    void KeepOriginals(const ParadoxTable& current) const
    {
        if (current.MadeByTellaro())
            return;
        for (const std::string& path : { dataPath, indexPath, memoPath }) {
            const std::string copy = path + BackupSuffix;
            if (Exists(path) && !Exists(copy))
                CopyFileNoReplace(folder, path, copy);
        }
    }

    // Writes t as the new table files. The data file is renamed into place
    // first, then the index: Tellaro reads every record from the data file
    // alone and writes a fresh index from it on every rewrite, so after a
    // stop between the two renames the new data file stands with the old
    // index, which the next rewrite replaces; the records are never older
    // than the last completed rename nor half-written. When the index cannot
    // be renamed, the old data file is put back.
    void WriteFiles(ParadoxTable& t, bool create) const
    {
        TemporaryFiles temp;
        const std::string bytes = t.DataFileBytes();
        const std::string dataTemp = TemporaryName(folder, DataFileName);
        temp.paths.push_back(dataTemp);
        {
            const int fd = ::open(dataTemp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd < 0)
                throw TableError("Cannot write the phone book: " + ErrnoText(errno));
            try {
                if (::fchmod(fd, ModeOf(dataPath)) != 0)
                    throw TableError("Cannot write the phone book: " + ErrnoText(errno));
                WriteAllAndSync(fd, bytes, DataFileName);
            } catch (...) {
                ::close(fd);
                throw;
            }
            if (::close(fd) != 0)
                throw TableError("Cannot write " + std::string(DataFileName) + ": " + ErrnoText(errno));
        }
        std::string indexTemp;
        if (t.IsKeyed()) {
            indexTemp = TemporaryName(folder, IndexFileName);
            temp.paths.push_back(indexTemp);
            ::unlink(indexTemp.c_str());
            t.WriteIndexFile(dataTemp, indexTemp);
            if (::chmod(indexTemp.c_str(), ModeOf(indexPath)) != 0)
                throw TableError("Cannot write the phone book: " + ErrnoText(errno));
        }
        t.Verify(dataTemp, indexTemp, DataFileName, IndexFileName);
        SyncFolder(folder);

        if (create) {
            // A new table never replaces files that appeared meanwhile.
            if (::link(dataTemp.c_str(), dataPath.c_str()) != 0)
                throw TableError("Cannot create " + std::string(DataFileName) + ": " + ErrnoText(errno));
            if (::link(indexTemp.c_str(), indexPath.c_str()) != 0) {
                const int err = errno;
                ::unlink(dataPath.c_str());
                throw TableError("Cannot create " + std::string(IndexFileName) + ": " + ErrnoText(err));
            }
            SyncFolder(folder);
            t.SetSourceHash(ParadoxTable::Hash(bytes));
            return;
        }

        std::string previous;
        if (!indexTemp.empty()) {
            previous = TemporaryName(folder, "VQ.DB.previous");
            temp.paths.push_back(previous);
            ::unlink(previous.c_str());
            if (::link(dataPath.c_str(), previous.c_str()) != 0)
                throw TableError("Cannot write the phone book: " + ErrnoText(errno));
        }
        if (::rename(dataTemp.c_str(), dataPath.c_str()) != 0)
            throw TableError("Cannot replace " + std::string(DataFileName) + ": " + ErrnoText(errno));
        temp.paths[0].clear();
        if (!indexTemp.empty() && ::rename(indexTemp.c_str(), indexPath.c_str()) != 0) {
            const int err = errno;
            if (::rename(previous.c_str(), dataPath.c_str()) == 0)
                temp.paths.back().clear();
            throw TableError("Cannot replace " + std::string(IndexFileName) + ": " + ErrnoText(err));
        }
        SyncFolder(folder);
        t.SetSourceHash(ParadoxTable::Hash(bytes));
    }

    std::optional<int> Commit(const Operation& op)
    {
        if (readOnly)
            throw DatasetStateError("Cannot modify a read-only dataset");
        FolderLock lock(lockPath, true, true);
        RemoveLeftovers();
        // Another program may have written the table since it was read: the
        // change is then made to the table as it is now.
        const std::string onDisk = ReadWholeFile(dataPath, DataFileName);
        if (ParadoxTable::Hash(onDisk) != table->SourceHash()) {
            ParadoxTable fresh = ParadoxTable::Load(dataPath, indexPath, DataFileName, IndexFileName);
            const int name = Find(fresh, NameFieldName);
            const int number = Find(fresh, NumberFieldName);
            if (name < 0 || number < 0 || fresh.Fields().size() != table->Fields().size())
                throw TableError(
                    "The phone book was changed by another program in a way Tellaro cannot follow");
            table.emplace(std::move(fresh));
            nameField = name;
            numberField = number;
            ++generation;
        }
        ParadoxTable next = *table;
        const std::optional<int> index = ApplyTo(next, op);
        if (!index)
            return std::nullopt;
        // pxlib writes a keyed table's index: when it cannot be loaded the
        // write stops here, before even the copies of the originals are made.
        if (next.IsKeyed())
            PxLibrary::Active().Functions();
        KeepOriginals(*table);
        WriteFiles(next, false);
        table.emplace(std::move(next));
        ++generation;
        return index;
    }

    std::uint64_t generation = 0;

    void UpdateReadOnly()
    {
        readOnly = !Writable(dataPath) || !Writable(folder) || (Exists(indexPath) && !Writable(indexPath));
    }

    // Temporary files a writer left when it was stopped half-way. Only a
    // holder of the write lock calls this, so no writer is using them.
    void RemoveLeftovers() const
    {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            for (const char* base : { "VQ.DB.tmp-", "VQ.PX.tmp-", "VQ.DB.previous.tmp-", "backup.tmp-" })
                if (name.rfind(base, 0) == 0 && name.size() == std::strlen(base) + 6)
                    std::filesystem::remove(entry.path(), ec);
        }
    }
};

PhoneBookTable::PhoneBookTable(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{ }

PhoneBookTable::~PhoneBookTable() = default;

namespace {
std::string WithSeparator(std::string folder)
{
    if (folder.empty())
        folder = "./";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}
} // namespace

std::unique_ptr<PhoneBookTable> PhoneBookTable::Open(const std::string& folderPath)
{
    auto impl = std::make_unique<Impl>();
    impl->folder = WithSeparator(folderPath);
    impl->dataPath = impl->folder + DataFileName;
    impl->indexPath = impl->folder + IndexFileName;
    impl->memoPath = impl->folder + MemoFileName;
    impl->lockPath = impl->folder + LockFileName;
    impl->Load();
    impl->UpdateReadOnly();
    return std::unique_ptr<PhoneBookTable>(new PhoneBookTable(std::move(impl)));
}

void PhoneBookTable::Create(const std::string& folderPath)
{
    Impl impl;
    impl.folder = WithSeparator(folderPath);
    impl.dataPath = impl.folder + DataFileName;
    impl.indexPath = impl.folder + IndexFileName;
    impl.lockPath = impl.folder + LockFileName;
    for (const std::string& path : { impl.dataPath, impl.indexPath })
        if (Exists(path))
            throw TableError(path + " already exists");
    FolderLock lock(impl.lockPath, true, true);
    ParadoxTable t = ParadoxTable::NewAlphaTable(
        { { NameFieldName, CreatedNameLength }, { NumberFieldName, CreatedNumberLength } }, 2, DataFileName);
    impl.WriteFiles(t, true);
}

const std::string& PhoneBookTable::Folder() const
{
    return m_impl->folder;
}
const std::vector<FieldInfo>& PhoneBookTable::Fields() const
{
    return m_impl->table->Fields();
}
int PhoneBookTable::FieldCount() const
{
    return static_cast<int>(Fields().size());
}
const FieldInfo& PhoneBookTable::Field(int field) const
{
    return Fields().at(static_cast<std::size_t>(field));
}

int PhoneBookTable::FindField(std::string_view name) const
{
    return Impl::Find(*m_impl->table, name);
}

int PhoneBookTable::RecordCount() const
{
    return static_cast<int>(m_impl->table->Records().size());
}

std::string PhoneBookTable::FieldText(int record, int field) const
{
    if (record < 0 || record >= RecordCount() || field < 0 || field >= FieldCount())
        return {};
    return m_impl->table->FieldText(record, field);
}

bool PhoneBookTable::IsReadOnly() const
{
    return m_impl->readOnly;
}
bool PhoneBookTable::IsKeyed() const
{
    return m_impl->table->IsKeyed();
}
int PhoneBookTable::CodePage() const
{
    return m_impl->table->Codes().Number();
}
int PhoneBookTable::NameField() const
{
    return m_impl->nameField;
}
int PhoneBookTable::NumberField() const
{
    return m_impl->numberField;
}
int PhoneBookTable::NameLength() const
{
    return MaxLength(m_impl->nameField);
}
int PhoneBookTable::NumberLength() const
{
    return MaxLength(m_impl->numberField);
}

int PhoneBookTable::MaxLength(int field) const
{
    if (field < 0 || field >= FieldCount())
        return 0;
    const FieldInfo& f = Field(field);
    return f.editable ? f.size : 0;
}

void PhoneBookTable::CheckFieldText(int field, std::string_view utf8) const
{
    Impl::CheckText(*m_impl->table, field, utf8);
}

int PhoneBookTable::InsertRecord(int position, const FieldChanges& values)
{
    for (const auto& [field, text] : values)
        CheckFieldText(field, text);
    Operation op;
    op.kind = OpKind::Insert;
    op.position = position;
    op.values = values;
    return *m_impl->Commit(op);
}

int PhoneBookTable::UpdateRecord(int record, const FieldChanges& changes)
{
    if (record < 0 || record >= RecordCount())
        throw DatasetStateError("There is no record " + std::to_string(record + 1));
    for (const auto& [field, text] : changes)
        CheckFieldText(field, text);
    Operation op;
    op.kind = OpKind::Update;
    op.position = record;
    op.original = m_impl->table->Records()[static_cast<std::size_t>(record)];
    op.values = changes;
    return *m_impl->Commit(op);
}

void PhoneBookTable::InsertRecords(
    const std::vector<FieldChanges>& records, const std::vector<std::string>& labels)
{
    if (records.empty())
        return;
    Operation op;
    op.kind = OpKind::InsertMany;
    op.many = records;
    op.labels = labels;
    m_impl->Commit(op);
}

void PhoneBookTable::DeleteRecord(int record)
{
    if (record < 0 || record >= RecordCount())
        throw DatasetStateError("There is no record " + std::to_string(record + 1));
    Operation op;
    op.kind = OpKind::Delete;
    op.position = record;
    op.original = m_impl->table->Records()[static_cast<std::size_t>(record)];
    m_impl->Commit(op);
}

void PhoneBookTable::Reload()
{
    m_impl->Load();
    m_impl->UpdateReadOnly();
    ++m_impl->generation;
}

std::uint64_t PhoneBookTable::Generation() const
{
    return m_impl->generation;
}

} // namespace tellaro::db
