#include "core/AtomicFile.h"
#include "core/Errors.h"
#include "core/FileLock.h"
#include "core/FileSystem.h"
#include "core/HeldFile.h"
#include "core/OwnedFile.h"
#include "core/TemporaryFile.h"
#include "support/ChildProcess.h"
#include "support/FaultyFiles.h"
#include "support/TempFolder.h"
#include "support/Throws.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace tellaro;
namespace fs = std::filesystem;

namespace {

// The code for a file in a folder that is not there: the system's own
// (Windows tells a missing folder from a missing file).
#ifdef _WIN32
constexpr int FolderNotFound = 3;
#else
constexpr int FolderNotFound = 2;
#endif

std::set<std::string> Names(const test::TempFolder& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(TemporaryFile, IsNamedAfterItsTargetAndGoesUnlessPlaced)
{
    test::TempFolder folder;
    std::string path;
    {
        TemporaryFile file = TemporaryFile::CreateBeside(folder.File("VQ.DB"));
        path = file.Path();
        file.Write("half a table");
        const std::string name = fs::path(path).filename().string();
        EXPECT_EQ(name.rfind("VQ.DB.tmp-", 0), 0u) << name;
        EXPECT_EQ(name.size(), std::string("VQ.DB.tmp-").size() + 6) << name;
        EXPECT_TRUE(fs::exists(path));
    }
    EXPECT_FALSE(fs::exists(path)) << "a file that never took its place is removed";
    EXPECT_TRUE(Names(folder).empty());
}

TEST(TemporaryFile, ReplaceTargetPutsTheContentInPlace)
{
    test::TempFolder folder;
    folder.Write("settings.dat", "old");
#ifdef _WIN32
    // Windows keeps a file's permissions in its folder's access list, which a
    // new file there inherits; what the replaced file had of its own are its
    // attributes.
    const std::wstring wide = fs::path(folder.File("settings.dat")).wstring();
    ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
#else
    ::chmod(folder.File("settings.dat").c_str(), 0640);
#endif
    TemporaryFile file = TemporaryFile::CreateBeside(folder.File("settings.dat"));
    file.Write("new ");
    file.Write("content");
    file.ReplaceTarget();
    EXPECT_EQ(folder.Read("settings.dat"), "new content");
    EXPECT_EQ(Names(folder), std::set<std::string> { "settings.dat" });
#ifdef _WIN32
    EXPECT_EQ(::GetFileAttributesW(wide.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
        static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN))
        << "the replaced file's attributes stay";
#else
    struct stat info
    {
    };
    ASSERT_EQ(::stat(folder.File("settings.dat").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the replaced file's permissions stay";
#endif
}

TEST(TemporaryFile, LinkAsNeverReplacesAFileThatIsThere)
{
    test::TempFolder folder;
    folder.Write("VQ.DB.orig", "the first copy");
    TemporaryFile file = TemporaryFile::CreateBeside(folder.File("VQ.DB.orig"));
    file.Write("a later copy");
    EXPECT_FALSE(file.LinkAs(folder.File("VQ.DB.orig")));
    EXPECT_EQ(folder.Read("VQ.DB.orig"), "the first copy");
    EXPECT_TRUE(file.LinkAs(folder.File("VQ.PX.orig")));
    EXPECT_EQ(folder.Read("VQ.PX.orig"), "a later copy");
}

TEST(TemporaryFile, ASecondNameKeepsTheOldFileToPutItBack)
{
    test::TempFolder folder;
    folder.Write("VQ.DB", "old records");
    TemporaryFile previous = TemporaryFile::LinkTo(folder.File("VQ.DB"));
    TemporaryFile next = TemporaryFile::CreateBeside(folder.File("VQ.DB"));
    next.Write("new records");
    next.ReplaceTarget();
    EXPECT_EQ(folder.Read("VQ.DB"), "new records");
    previous.RenameTo(folder.File("VQ.DB"));
    EXPECT_EQ(folder.Read("VQ.DB"), "old records");
    EXPECT_EQ(Names(folder), std::set<std::string> { "VQ.DB" });
}

TEST(TemporaryFile, RefusesATargetItMayNotReplace)
{
    test::TempFolder folder;
    folder.Write("read-only.txt", "kept");
    ::chmod(folder.File("read-only.txt").c_str(), 0444);
    fs::create_directory(folder.File("folder"));
    struct Case
    {
        std::string target;
        int code;
    };
    for (const Case& c :
        std::vector<Case> { { folder.File("read-only.txt"), 5 }, { folder.File("folder"), 3 },
            { folder.Path(), 2 }, { folder.File("missing/file.txt"), FolderNotFound } }) {
        SCOPED_TRACE(c.target);
        try {
            TemporaryFile::CreateBeside(c.target);
            ADD_FAILURE() << "created";
        } catch (const FileError& e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_EQ(std::string(e.what()), "Cannot create file " + c.target);
        }
    }
    EXPECT_EQ(folder.Read("read-only.txt"), "kept");
    EXPECT_EQ(Names(folder), (std::set<std::string> { "folder", "read-only.txt" }));
}

// A device or a pipe of the target's name is never replaced by a file (a
// rename over /dev/null, as root, would replace the device).
TEST(TemporaryFile, RefusesToReplaceAPipe)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a named pipe in a folder (mkfifo)";
#else
    test::TempFolder folder;
    ASSERT_EQ(::mkfifo(folder.File("pipe").c_str(), 0666), 0);
    try {
        WriteFileAtomically(folder.File("pipe"), "bytes");
        ADD_FAILURE() << "replaced";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Code(), 3);
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + folder.File("pipe"));
    }
    EXPECT_FALSE(CanReplaceFile(folder.File("pipe")));
    EXPECT_EQ(fs::status(folder.File("pipe")).type(), fs::file_type::fifo);
    EXPECT_EQ(Names(folder), std::set<std::string> { "pipe" });
#endif
}

TEST(TemporaryFile, LeftoversAreRecognisedByTheirWholeName)
{
    test::TempFolder folder;
    const std::vector<std::pair<std::string, bool>> names {
        { "Log.txt.tmp-a1B2c3", true },
        { "Log.txt.tmp-ZZZZZZ", true },
        { "Log.txt.tmp-a1B2c", false }, // too short
        { "Log.txt.tmp-a1B2c34", false }, // too long
        { "Log.txt.tmp-a1B2c!", false },
        { "Log.txt.tmp-notours.txt", false },
        { "Log.txt", false },
        { "XLog.txt.tmp-a1B2c3", false },
        { "settings.dat.tmp-a1B2c3", false },
    };
    for (const auto& [name, leftover] : names)
        folder.Write(name, "x");
    RemoveTemporaryFiles(folder.File("Log.txt"));
    for (const auto& [name, leftover] : names)
        EXPECT_EQ(folder.Exists(name), !leftover) << name;
}

TEST(FileLock, WritersExcludeEachOtherAndReadersShare)
{
    test::TempFolder folder;
    const std::string lockFile = folder.File("VQ.tellaro.lock");
    const auto brief = std::chrono::milliseconds(120);
    {
        FileLock writer = FileLock::Take(lockFile, FileLock::Mode::Exclusive, brief);
        ASSERT_TRUE(writer.IsHeld());
        EXPECT_FALSE(FileLock::Take(lockFile, FileLock::Mode::Exclusive, brief).IsHeld());
        EXPECT_FALSE(FileLock::Take(lockFile, FileLock::Mode::Shared, brief).IsHeld());
    }
    {
        FileLock reader = FileLock::Take(lockFile, FileLock::Mode::Shared, brief);
        EXPECT_TRUE(FileLock::Take(lockFile, FileLock::Mode::Shared, brief).IsHeld());
        EXPECT_FALSE(FileLock::Take(lockFile, FileLock::Mode::Exclusive, brief).IsHeld());
    }
    FileLock moved = FileLock::Take(lockFile, FileLock::Mode::Exclusive, brief);
    FileLock holder = std::move(moved);
    EXPECT_TRUE(holder.IsHeld());
    EXPECT_FALSE(moved.IsHeld());
    holder = FileLock();
    EXPECT_TRUE(FileLock::Take(lockFile, FileLock::Mode::Exclusive, brief).IsHeld()) << "released";
}

TEST(FileLock, ALockFileThatCannotBeMadeIsAnError)
{
    test::TempFolder folder;
    try {
        FileLock::Take(folder.File("missing/VQ.tellaro.lock"), FileLock::Mode::Exclusive);
        ADD_FAILURE() << "taken";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Code(), FolderNotFound);
    }
}

// The lock file is never opened through a link, nor when it is a pipe; a
// new one is its owner's alone. In a folder two user accounts share, one
// user's lock file locks for the other too, or, where the other may not open
// it, is done without: neither user is kept from writing for good.
TEST(FileLock, ALockFileIsTheUsersOwnFileAndSharedWithOtherUsers)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: permission bits, links made by any user, and file owners (chown)";
#else
    test::TempFolder folder;
    {
        const FileLock lock = FileLock::Take(folder.File("own.lock"), FileLock::Mode::Exclusive);
        ASSERT_TRUE(lock.IsHeld());
    }
    struct stat info
    {
    };
    ASSERT_EQ(::stat(folder.File("own.lock").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    folder.Write("target", "not a lock");
    fs::create_symlink(folder.File("target"), folder.File("link.lock"));
    ASSERT_EQ(::mkfifo(folder.File("pipe.lock").c_str(), 0600), 0);
    for (const char* name : { "link.lock", "pipe.lock" }) {
        try {
            FileLock::Take(folder.File(name), FileLock::Mode::Exclusive);
            ADD_FAILURE() << name << " was used";
        } catch (const FileError& e) {
            EXPECT_EQ(e.Code(), SystemCodes::AccessDenied) << name;
            EXPECT_EQ(std::string(e.what()),
                "The lock file " + folder.File(name) + " is no file; Tellaro does not use it");
        }
    }
    EXPECT_EQ(folder.Read("target"), "not a lock");

    if (::geteuid() != 0)
        return;
    // root: another user's lock file locks as its own does.
    folder.Write("theirs.lock", "");
    ASSERT_EQ(::chmod(folder.File("theirs.lock").c_str(), 0600), 0);
    ASSERT_EQ(::chown(folder.File("theirs.lock").c_str(), 65534, 65534), 0);
    FileLock held = FileLock::Take(folder.File("theirs.lock"), FileLock::Mode::Exclusive);
    EXPECT_TRUE(held.IsHeld());
    held = FileLock();
    // nobody: root's lock file that nobody may not read is done without.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    const auto outcome = test::RunInChild(
        [&] {
            const FileLock lock = FileLock::Take(folder.File("own.lock"), FileLock::Mode::Exclusive);
            EXPECT_FALSE(lock.IsHeld());
            EXPECT_TRUE(lock.IsUnavailable());
            EXPECT_FALSE(lock.IsBusy());
        },
        { .asNobody = true });
    if (outcome == test::ChildOutcome::CannotDropRoot)
        GTEST_SKIP() << "cannot become the user nobody";
    EXPECT_EQ(outcome, test::ChildOutcome::Passed);
#endif
}

TEST(HeldFile, ReadsAWholeFileOrAsMuchAsWanted)
{
    test::TempFolder folder;
    const std::string content = std::string(700 * 1024, 'a') + std::string("\0\r\n\x1A", 4) + "end";
    folder.Write("big", content);
    const HeldFile file = HeldFile::Open(folder.File("big"));
    EXPECT_TRUE(file.IsRegular());
    EXPECT_EQ(file.Size(), content.size());
    EXPECT_EQ(file.ReadAll(), content);
    EXPECT_EQ(file.ReadAll(), content) << "each read starts at the beginning";
    std::string first;
    file.ReadWhile([&first](std::string_view piece) {
        first.append(piece);
        return false;
    });
    EXPECT_FALSE(first.empty());
    EXPECT_LT(first.size(), content.size());
    EXPECT_EQ(first, content.substr(0, first.size()));
    EXPECT_EQ(ReadWholeFile(folder.File("big"), "big"), content);
}

#ifdef _WIN32

// Windows has no pipe in a folder; a pipe's own name does not hang the
// reader either.
TEST(HeldFile, APipeWithoutWriterDoesNotHang)
{
    const std::string pipe = "\\\\.\\pipe\\tellaro-test-" + std::to_string(::GetCurrentProcessId());
    const HANDLE server = ::CreateNamedPipeA(
        pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    const HeldFile file = HeldFile::Open(pipe);
    EXPECT_FALSE(file.IsRegular());
    EXPECT_EQ(file.ReadAll(), "") << "nothing was written, and nothing is waited for";
    ::CloseHandle(server);
}

#else

TEST(HeldFile, APipeOfThatNameDoesNotHang)
{
    test::TempFolder folder;
    ASSERT_EQ(::mkfifo(folder.File("Log.txt").c_str(), 0600), 0);
    const HeldFile file = HeldFile::Open(folder.File("Log.txt"));
    EXPECT_FALSE(file.IsRegular());
    EXPECT_EQ(file.ReadAll(), "");
}

#endif

TEST(HeldFile, AnotherProgramMayRenameOrDeleteAHeldFile)
{
    test::TempFolder folder;
    folder.Write("VQ.DB", "the records as they were");
    folder.Write("Log.txt", "the calls as they were");
    const HeldFile table = HeldFile::Open(folder.File("VQ.DB"));
    const HeldFile log = HeldFile::Open(folder.File("Log.txt"));
    ASSERT_TRUE(table.IsFileAt(folder.File("VQ.DB")));

    std::error_code error;
    fs::rename(folder.File("VQ.DB"), folder.File("VQ.DB.old"), error);
    EXPECT_FALSE(error) << "a held file can be renamed: " << error.message();
    fs::remove(folder.File("Log.txt"), error);
    EXPECT_FALSE(error) << "a held file can be deleted: " << error.message();
    folder.Write("VQ.DB", "another table");

    EXPECT_FALSE(table.IsFileAt(folder.File("VQ.DB"))) << "another file has the name now";
    EXPECT_TRUE(table.IsFileAt(folder.File("VQ.DB.old")));
    EXPECT_EQ(table.ReadAll(), "the records as they were");
    EXPECT_EQ(log.ReadAll(), "the calls as they were");
}

TEST(HeldFile, CannotOpenNamesTheFileByItsLabel)
{
    test::TempFolder folder;
    fs::create_directory(folder.File("VQ.DB"));
    struct Case
    {
        std::string path;
        int code;
    };
    for (const Case& c : std::vector<Case> { { folder.File("missing"), 2 }, { folder.File("VQ.DB"), 3 } }) {
        SCOPED_TRACE(c.path);
        try {
            ReadWholeFile(c.path, "VQ.DB");
            ADD_FAILURE() << "read";
        } catch (const FileError& e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_EQ(std::string(e.what()), "Cannot open file VQ.DB");
        }
    }
}

TEST(TemporaryFile, CopiesAHeldFileThatIsStillWhole)
{
    test::TempFolder folder;
    const std::string log = std::string(300 * 1024, 'x') + "\r\n";
    folder.Write("Log.txt", log);
    const HeldFile held = HeldFile::Open(folder.File("Log.txt"));
    TemporaryFile copy = TemporaryFile::CreateBeside(folder.File("Log.txt"));
    ASSERT_TRUE(copy.CopyFrom(held));
    copy.Write("next\r\n");
    copy.ReplaceTarget();
    EXPECT_EQ(folder.Read("Log.txt"), log + "next\r\n");

    // The held file lost bytes since it was opened: it cannot be copied.
    folder.Write("short.txt", "0123456789");
    const HeldFile shrunk = HeldFile::Open(folder.File("short.txt"));
    ASSERT_EQ(::truncate(folder.File("short.txt").c_str(), 4), 0);
    TemporaryFile other = TemporaryFile::CreateBeside(folder.File("short.txt"));
    EXPECT_FALSE(other.CopyFrom(shrunk));
}

TEST(FileSystem, PathParts)
{
    struct Case
    {
        std::string path, folder, name;
    };
    for (const Case& c : std::vector<Case> {
             { "/a/b/Log.txt", "/a/b", "Log.txt" },
             { "Log.txt", ".", "Log.txt" },
             { "/Log.txt", "/", "Log.txt" },
             { "dir/", "dir", "" },
#ifdef _WIN32
             // The program folder comes from Windows with its own separator.
             { "C:\\Program Files\\Tellaro\\Log.txt", "C:\\Program Files\\Tellaro", "Log.txt" },
             { "C:\\Tellaro/Log.txt", "C:\\Tellaro", "Log.txt" },
             { "C:\\Log.txt", "C:\\", "Log.txt" },
             { "C:Log.txt", "C:", "Log.txt" },
             { "\\\\server\\share\\VQ.DB", "\\\\server\\share", "VQ.DB" },
#endif
         }) {
        EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(NameOf(c.path), c.name) << c.path;
    }
}

// Every close the file layer makes, and the code a close returns.
struct CountedCloses
{
    explicit CountedCloses(int failure = 0)
        : closed(std::make_shared<std::vector<FileHandle>>())
        , faults([this, failure](FilePrimitives& p) {
            p.close = [closed = closed, failure, close = p.close](FileHandle handle) {
                closed->push_back(handle);
                const int code = close(handle);
                return code != 0 ? code : failure;
            };
        })
    { }
    std::shared_ptr<std::vector<FileHandle>> closed;
    test::FaultyFiles faults;
};

TEST(OwnedFile, ClosesEachHandleOnceWhereverItMoves)
{
    test::TempFolder folder;
    folder.Write("a.txt", "a");
    folder.Write("b.txt", "b");
    CountedCloses counted;
    int code = 0;
    FileHandle a = NoFile;
    FileHandle b = NoFile;
    {
        OwnedFile first = OwnedFile::Open(folder.File("a.txt"), OpenFor::Reading, code);
        a = first.Handle();
        OwnedFile moved(std::move(first));
        EXPECT_FALSE(first.IsOpen());
        OwnedFile second = OwnedFile::Open(folder.File("b.txt"), OpenFor::Reading, code);
        b = second.Handle();
        ASSERT_NE(a, NoFile);
        ASSERT_NE(b, NoFile);
        second = std::move(moved); // b's handle goes here
        EXPECT_EQ(*counted.closed, std::vector<FileHandle> { b });
        EXPECT_EQ(second.Handle(), a);
        second.Close();
        EXPECT_FALSE(second.IsOpen());
        second.Close(); // owns none: nothing to close
        OwnedFile missing = OwnedFile::Open(folder.File("missing.txt"), OpenFor::Reading, code);
        EXPECT_FALSE(missing.IsOpen());
        EXPECT_EQ(code, SystemCodes::FileNotFound);
    }
    EXPECT_EQ(*counted.closed, (std::vector<FileHandle> { b, a }));
}

TEST(OwnedFile, ACloseThatFailsIsToldOnceAndTheHandleIsGone)
{
    test::TempFolder folder;
    folder.Write("a.txt", "a");
    int code = 0;
    CountedCloses failing(SystemCodes::DiskFull);
    {
        OwnedFile file = OwnedFile::Open(folder.File("a.txt"), OpenFor::Writing, code);
        ASSERT_TRUE(file.IsOpen());
        const auto e = test::Thrown<FileError>([&] { file.Close(); }, "closed");
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Code(), SystemCodes::DiskFull);
        EXPECT_FALSE(file.IsOpen());
        // A drop has no one to tell.
        OwnedFile dropped = OwnedFile::Open(folder.File("a.txt"), OpenFor::Reading, code);
        ASSERT_TRUE(dropped.IsOpen());
        dropped.Drop();
        EXPECT_FALSE(dropped.IsOpen());
    }
    EXPECT_EQ(failing.closed->size(), 2u);
}

TEST(FileSystem, NamesAreListedAndIdentifiedWithoutFollowingLinks)
{
    test::TempFolder folder;
    folder.Write("file.txt", "12345");
    fs::create_directory(folder.File("folder"));
#ifndef _WIN32
    // mingw's std::filesystem makes no symbolic links (nor does Wine).
    fs::create_symlink(folder.File("file.txt"), folder.File("link-to-file"));
    fs::create_symlink(folder.File("folder"), folder.File("link-to-folder"));
    fs::create_symlink(folder.File("absent"), folder.File("dangling"));
#endif
    struct Case
    {
        const char* name;
        std::optional<FileKind> kind; // nothing: no such name
        bool sameAsTarget; // the file a link leads to, identified by its own name
    };
    const std::vector<Case> cases {
        { "file.txt", FileKind::Regular, true },
        { "folder", FileKind::Folder, true },
        { "absent", std::nullopt, false },
#ifndef _WIN32
        { "link-to-file", FileKind::Other, false },
        { "link-to-folder", FileKind::Other, false },
        { "dangling", FileKind::Other, false },
#endif
    };
    std::set<std::string> present;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<FileIdentity> identity = IdentifyName(folder.File(c.name));
        ASSERT_EQ(identity.has_value(), c.kind.has_value());
        if (!identity)
            continue;
        present.insert(c.name);
        EXPECT_EQ(identity->kind, *c.kind);
        FileIdentity followed;
        int code = 0;
        const bool leads = ActiveFilePrimitives().identifyPath(folder.File(c.name), followed, code);
        EXPECT_EQ(leads && followed.device == identity->device && followed.index == identity->index,
            c.sameAsTarget);
    }
    EXPECT_EQ(IdentifyName(folder.File("file.txt"))->size, 5u);
    const std::vector<std::string> listed = ListFolder(folder.Path());
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), present);
    EXPECT_TRUE(ListFolder(folder.File("absent")).empty());
}

TEST(FileSystem, EveryNameOfAFolderHasOneCanonicalPath)
{
    test::TempFolder folder;
    fs::create_directories(folder.File("a/b"));
    const std::string canonical = CanonicalPath(folder.File("a"));
    ASSERT_FALSE(canonical.empty());
    EXPECT_EQ(CanonicalPath(folder.File("a/./b/..")), canonical);
    EXPECT_EQ(CanonicalPath(folder.File("a") + "/"), canonical);
#ifndef _WIN32
    fs::create_symlink(folder.File("a"), folder.File("link"));
    EXPECT_EQ(CanonicalPath(folder.File("link")), canonical);
    EXPECT_EQ(canonical.front(), '/');
#endif
    EXPECT_EQ(CanonicalPath(folder.File("absent")), "");
}

TEST(FileSystem, ARunnableFileIsARegularFileThatMayBeRun)
{
    test::TempFolder folder;
    folder.Write("program", "#!/bin/sh\n");
    folder.Write("text", "");
    fs::create_directory(folder.File("folder"));
#ifndef _WIN32
    fs::permissions(folder.File("program"), fs::perms::owner_all);
    fs::permissions(folder.File("text"), fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(folder.File("folder"), fs::perms::owner_all);
    fs::create_symlink(folder.File("program"), folder.File("link"));
#endif
    struct Case
    {
        const char* name;
        bool runnable;
    };
    for (const Case& c : std::vector<Case> {
#ifndef _WIN32
             { "text", false }, // no execute permission
             { "link", true },
#else
             { "text", true }, // Windows' files have no execute permission
#endif
             { "program", true },
             { "folder", false },
             { "absent", false },
         }) {
        EXPECT_EQ(IsRunnableFile(folder.File(c.name)), c.runnable) << c.name;
    }
}

} // namespace

// A folder is made with the folders above it that are not there; one that is
// there is left as it is; a file in the way is named, and nothing is made
// below it.
TEST(FileSystem, MakeFolderMakesTheFoldersThatAreNotThere)
{
    test::TempFolder folder;
    const std::string nested = folder.File("a b") + "/c/d";
    EXPECT_TRUE(MakeFolder(nested + "/"));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_FALSE(MakeFolder(nested));
    EXPECT_FALSE(MakeFolder(folder.Path()));

    folder.Write("file", "kept");
    if (const auto e = test::Thrown<FileError>([&] { MakeFolder(folder.File("file") + "/e"); })) {
        EXPECT_EQ(e->Code(), 3);
        EXPECT_EQ(std::string(e->what()), folder.File("file") + " is not a folder");
    }
    EXPECT_EQ(folder.Read("file"), "kept");
}
