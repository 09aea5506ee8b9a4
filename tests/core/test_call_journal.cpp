// The journal "calls.csv" as the call's owner writes it: the table of calls
// of tests/support/JournalCalls.h read back by Python's csv module and by the
// program's reader; the journal as it is on disk appended to (none yet,
// empty, another program's, through a link); two copies at once; a writer
// stopped at each moment of its append; each kind of write failure, which
// keeps the file and the record; and a journal that cannot be written beside
// a log that is written all the same.

#include "core/CallJournal.h"
#include "core/CallLog.h"
#include "core/Cp1252.h"
#include "core/Errors.h"
#include "core/FilePrimitives.h"
#include "core/FinishCall.h"
#include "core/JournalFormat.h"
#include "core/JournalReader.h"
#include "core/SpreadsheetCell.h"

#include "support/ChildProcess.h"
#include "support/FakeMessageBoxes.h"
#include "support/FaultyFiles.h"
#include "support/FileSizeLimit.h"
#include "support/FullDisk.h"
#include "support/JournalCalls.h"
#include "support/TempFolder.h"
#include "support/Throws.h"
#include "support/ToolRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <atomic>
#include <thread>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace tellaro;

namespace {

const std::string H = std::string(JournalHeader) + "\r\n";

// A call of its own for each `n`: its number tells it apart.
CallRecord Call(int n)
{
    CallRecord c = test::JournalCalls()[static_cast<std::size_t>(n) % 7];
    c.number = "0" + std::to_string(1000 + n);
    return c;
}

// The calls the program's reader finds, by their numbers; the records it
// cannot read as "unreadable <line>".
std::vector<std::string> ReadBack(const std::string& text)
{
    std::vector<std::string> seen;
    JournalReader().Read(
        text, [&](const JournalCall& c) { seen.push_back(std::string(c.Number)); },
        [&](const UnreadableLogLine& line) { seen.push_back("unreadable " + std::to_string(line.Line)); });
    return seen;
}

// The files in the folder besides the writers' lock file.
std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != CallJournal::LockFileName)
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

#ifndef _WIN32
std::string Hex(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

// Every call of the table appended one by one, in a region whose decimal
// separator is a comma (the log gets "0,150", the journal "0.150"), and read
// back by Python's csv module in its strict mode: each field of each record
// is what was written, the formula guard in front where a cell starts like
// a formula, the text as UTF-8.
TEST(CallJournal, WrittenAndReadBackByPythonsCsvModule)
{
    test::TempFolder folder;
    const std::string path = folder.File("calls.csv");
    const std::vector<CallRecord> calls = test::JournalCalls();
    CallJournal journal;
    for (const CallRecord& call : calls)
        journal.Append(path, call);

    // The same call's cost, in the log of a comma region and in the journal.
    TCallData data;
    data.LogPath = folder.File("Log.txt");
    data.CurrentRate = 6;
    data.MinimumCharge = "0";
    data.Mins = 2;
    data.Secs = 30;
    data.LogNumber = "0123 456789";
    data.CallName = "Ann Smith";
    data.StartDate = "04.01.27";
    RegionalSettings comma;
    comma.DecimalSeparator = ",";
    comma.ThousandSeparator = ".";
    CallLog log;
    log.LoadOrStart(data.LogPath);
    test::FakeMessageBoxes boxes;
    FinishCall(data, log, comma, boxes);
    CallRecord logged = calls[0];
    logged.seconds = 150;
    logged.cost = data.CallCost;
    journal.Append(path, logged);
    EXPECT_EQ(folder.Read("Log.txt"), "Number,Name,Cost,Date\r\n0123 456789,Ann Smith,0,150,04.01.27\r\n");

    const std::string script = "import csv, sys\n"
                               "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                               "    for row in csv.reader(f, strict=True):\n"
                               "        print('|'.join(cell.encode('utf-8').hex() for cell in row))\n";
    const test::ToolRun python = test::RunTool("/usr/bin/python3", { "-c", script, path });
    ASSERT_EQ(python.status, 0) << python.err;

    std::string expected;
    const auto row = [&](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i)
            expected += (i > 0 ? "|" : "") + Hex(cells[i]);
        expected += "\n";
    };
    row(std::vector<std::string>(JournalColumns.begin(), JournalColumns.end()));
    std::vector<CallRecord> all = calls;
    all.push_back(logged);
    const std::vector<std::string> costs { "0.150", "0.000", "0.000", "0.000", "0.000", "0.000",
        "1234568.000", "0.150" };
    for (std::size_t i = 0; i < all.size(); ++i) {
        const CallRecord& e = all[i];
        const std::vector<std::string> tariffs { "rates.dat", "rates2.dat", "Provider 2027", "rates.dat",
            "rates.dat", "rates.dat", "rates.dat", "rates.dat" };
        row({ StartText(e.start), std::to_string(e.seconds), GuardedCell(Cp1252ToUtf8(e.name)),
            GuardedCell(Cp1252ToUtf8(e.number)), GuardedCell(Cp1252ToUtf8(e.dialled)),
            GuardedCell(Cp1252ToUtf8(e.line)), GuardedCell(e.carrier ? Cp1252ToUtf8(e.carrierCaption) : ""),
            GuardedCell(Cp1252ToUtf8(e.zone)), tariffs[i], costs[i], CallOutcomeText(e.outcome) });
    }
    EXPECT_EQ(python.out, expected);
    EXPECT_EQ(ReadBack(folder.Read("calls.csv")).size(), all.size());
}
#endif

// The journal as it is on disk when the call ends: a new one starts with
// its header; another program's without a final line end gets one before
// the record; through a link the link stays and its target is written.
TEST(CallJournal, AppendsToTheJournalAsItIsOnDisk)
{
    const std::string record = JournalRecord(Call(1));
    const std::string other = H + JournalRecord(Call(0));
    struct Case
    {
        const char* name;
        std::optional<std::string> before;
        std::string after;
    };
    const Case cases[] = {
        { "none yet", std::nullopt, H + record },
        { "empty", "", H + record },
        { "Tellaro's", other, other + record },
        { "no final line end", other.substr(0, other.size() - 2), other + record },
        { "a line feed last", other.substr(0, other.size() - 2) + "\n",
            other.substr(0, other.size() - 2) + "\n" + record },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        if (c.before)
            folder.Write("calls.csv", *c.before);
        CallJournal journal;
        journal.Append(folder.File("calls.csv"), Call(1));
        EXPECT_EQ(folder.Read("calls.csv"), c.after);
        EXPECT_TRUE(journal.UnsavedRecords().empty());
        EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string> { "calls.csv" });
    }
#ifndef _WIN32
    // Through a link to another folder: the lock beside the journal itself.
    test::TempFolder program;
    test::TempFolder elsewhere;
    elsewhere.Write("journal.csv", other);
    std::filesystem::create_symlink(elsewhere.File("journal.csv"), program.File("calls.csv"));
    CallJournal journal;
    journal.Append(program.File("calls.csv"), Call(1));
    journal.Append(program.File("calls.csv"), Call(2));
    EXPECT_TRUE(std::filesystem::is_symlink(program.File("calls.csv")));
    EXPECT_EQ(elsewhere.Read("journal.csv"), other + record + JournalRecord(Call(2)));
    EXPECT_TRUE(elsewhere.Exists(CallJournal::LockFileName));
    EXPECT_FALSE(program.Exists(CallJournal::LockFileName));
#endif
}

// Copies of the program writing at the same moment: each record once, the
// header once.
TEST(CallJournal, TwoCopiesAtOnceKeepEveryRecord)
{
    test::TempFolder folder;
    const std::string path = folder.File("calls.csv");
    constexpr int Writers = 3;
    constexpr int Calls = 40;
    const auto write = [&](int writer) {
        int failed = 0;
        for (int c = 0; c < Calls; ++c) {
            CallJournal journal;
            try {
                journal.Append(path, Call(writer * 100 + c));
            } catch (const std::exception&) {
                ++failed;
            }
        }
        return failed;
    };
#ifdef _WIN32
    // Windows locks a file per open, not per process: writers on threads of
    // one process stand in for the copies.
    std::vector<std::thread> writers;
    std::atomic<int> failed { 0 };
    for (int w = 0; w < Writers; ++w)
        writers.emplace_back([&, w] { failed += write(w); });
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(failed, 0);
#else
    std::vector<pid_t> children;
    for (int w = 0; w < Writers; ++w) {
        const pid_t pid = fork();
        if (pid == 0)
            _exit(write(w) == 0 ? 0 : 1);
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
#endif
    const std::string text = folder.Read("calls.csv");
    EXPECT_EQ(text.rfind(H, 0), 0u);
    EXPECT_EQ(text.find(H, 1), std::string::npos);
    std::vector<std::string> read = ReadBack(text);
    std::sort(read.begin(), read.end());
    std::vector<std::string> expected;
    for (int w = 0; w < Writers; ++w)
        for (int c = 0; c < Calls; ++c)
            expected.push_back("0" + std::to_string(1000 + w * 100 + c));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(read, expected);
}

// A writer that stops at some moment of its append (a program killed: no
// clean-up of any kind, only the lock goes with it) leaves every earlier
// record; a torn record goes whole, even where it holds a line end of its
// own (a name of two lines), so that no record is ever read half.
TEST(CallJournal, AWriterStoppedPartWayLeavesNoHalfRecord)
{
    struct Stopped
    {
    };
    enum class Moment
    {
        BeforeTheRecord,
        HalfTheRecord,
        AfterItsOwnLineEnd,
        AllButItsLastByte,
        BeforeTheFlush,
        BeforeTheNoteIsGone,
    };
    CallRecord twoLines = Call(7);
    twoLines.name = "Two\r\nlines";
    const std::string killed = JournalRecord(twoLines);
    const std::string old = H + JournalRecord(Call(0));
    const std::string next = JournalRecord(Call(9));
    struct Case
    {
        const char* name;
        Moment moment;
        bool kept;
    };
    const Case cases[] = {
        { "before the record", Moment::BeforeTheRecord, false },
        { "half the record", Moment::HalfTheRecord, false },
        { "up to the line end inside it", Moment::AfterItsOwnLineEnd, false },
        { "all but the line feed", Moment::AllButItsLastByte, false },
        { "the record whole, not flushed", Moment::BeforeTheFlush, true },
        { "flushed, its note left", Moment::BeforeTheNoteIsGone, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const std::string path = folder.File("calls.csv");
        folder.Write("calls.csv", old);
        {
            auto written = std::make_shared<bool>(false);
            test::FaultyFiles faults([&c, &killed, written](FilePrimitives& p) {
                const auto stop = [close = p.close](FileHandle file) {
                    close(file);
                    throw Stopped {};
                };
                p.writeAll = [&c, &killed, written, stop, write = p.writeAll](
                                 FileHandle h, const char* data, std::size_t size) {
                    if (std::string_view(data, size) != killed)
                        return write(h, data, size);
                    const std::size_t part = c.moment == Moment::BeforeTheRecord ? 0
                        : c.moment == Moment::HalfTheRecord                      ? size / 2
                        : c.moment == Moment::AfterItsOwnLineEnd                 ? killed.find('\n') + 1
                        : c.moment == Moment::AllButItsLastByte                  ? size - 1
                                                                                 : size;
                    write(h, data, part);
                    if (part < size)
                        stop(h);
                    *written = true;
                };
                p.flush = [&c, written, stop, flush = p.flush](FileHandle h) {
                    if (*written && c.moment == Moment::BeforeTheFlush)
                        stop(h);
                    flush(h);
                };
                p.truncate = [&c, written, truncate = p.truncate](FileHandle h, std::uint64_t size) {
                    if (*written && c.moment == Moment::BeforeTheNoteIsGone)
                        throw Stopped {};
                    truncate(h, size);
                };
            });
            CallJournal stopped;
            EXPECT_THROW(stopped.Append(path, twoLines), Stopped);
        }
        CallJournal journal;
        journal.Append(path, Call(9));
        EXPECT_EQ(folder.Read("calls.csv"), old + (c.kept ? killed : "") + next);
        EXPECT_EQ(folder.Read(CallJournal::LockFileName), "") << "the note outlived its use";
    }
}

// A journal that cannot be written: each kind of failure keeps the old file
// byte for byte, leaves no temporary file, says which file, and keeps the
// record; once the fault is gone, the next call's write adds both, once.
struct WriteFailure
{
    const char* name;
    bool existing; // a journal is there before
    bool inChild; // the fault changes the process for good (POSIX only)
    std::function<std::shared_ptr<void>(const test::TempFolder&)> fault; // in force while the result lives
    std::string why; // after "The call could not be added to the journal calls.csv: "
};

void FailThenWrite(const WriteFailure& failure, const test::TempFolder& folder)
{
    const std::string path = folder.File("calls.csv");
    const std::string old = H + JournalRecord(Call(0));
    if (failure.existing)
        folder.Write("calls.csv", old);
    CallJournal journal;
    {
        const std::shared_ptr<void> fault = failure.fault(folder);
        if (const auto e = test::Thrown<FileError>([&] { journal.Append(path, Call(1)); }, "written")) {
            EXPECT_EQ(std::string(e->what()),
                "The call could not be added to the journal calls.csv: " + failure.why);
        }
        if (failure.existing) {
            EXPECT_EQ(folder.Read("calls.csv"), old);
            EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string> { "calls.csv" });
        }
        EXPECT_EQ(journal.UnsavedRecords(), std::vector<std::string> { JournalRecord(Call(1)) });
    }
    std::filesystem::remove(path);
    if (failure.existing)
        folder.Write("calls.csv", old);
    journal.Append(path, Call(2));
    EXPECT_EQ(folder.Read("calls.csv"),
        (failure.existing ? old : H) + JournalRecord(Call(1)) + JournalRecord(Call(2)));
    EXPECT_TRUE(journal.UnsavedRecords().empty());
}

class JournalWriteFailures : public ::testing::TestWithParam<WriteFailure>
{
};

TEST_P(JournalWriteFailures, KeepTheOldJournalAndTheRecordUntilItIsWrittenOnce)
{
    const WriteFailure& failure = GetParam();
    test::TempFolder folder;
    if (!failure.inChild) {
        FailThenWrite(failure, folder);
        return;
    }
#ifndef _WIN32
    const auto outcome = test::RunInChild([&] { FailThenWrite(failure, folder); }, { .timeoutSeconds = 60 });
    EXPECT_EQ(outcome, test::ChildOutcome::Passed);
#endif
}

const WriteFailure WriteFailureKinds[] {
    // Appended to: the record's bytes are cut off again.
    { "DiskFullPartWay", true, false,
        [](const test::TempFolder&) {
            return std::make_shared<test::FaultyFiles>(test::FaultyFiles::DiskFullAfter(10));
        },
        FileErrorMessage(112) },
    // A new journal: the temporary file is abandoned.
    { "DiskFullPartWayInANewJournal", false, false,
        [](const test::TempFolder&) {
            return std::make_shared<test::FaultyFiles>(test::FaultyFiles::DiskFullAfter(10));
        },
        FileErrorMessage(112) },
    { "FailedFlush", true, false,
        [](const test::TempFolder&) {
            return std::make_shared<test::FaultyFiles>(
                test::FaultyFiles::FailingFlush(SystemCodes::GeneralFailure));
        },
        FileErrorMessage(31) },
#ifndef _WIN32
    // A real full disk: the kernel refuses the bytes beyond a file size limit,
    { "FileSizeLimit", true, true,
        [](const test::TempFolder&) { return std::make_shared<test::FileSizeLimit>(16); },
        FileErrorMessage(112) },
    // or a small file system with no room left for a new journal.
    { "FullDisk", false, true,
        [](const test::TempFolder& folder) {
            auto* disk = new test::FullDisk(folder.Path());
            disk->Fill();
            return std::shared_ptr<void>(disk, [](void* p) {
                auto* full = static_cast<test::FullDisk*>(p);
                full->Free();
                delete full;
            });
        },
        FileErrorMessage(112) },
#endif
};

INSTANTIATE_TEST_SUITE_P(Kinds, JournalWriteFailures, ::testing::ValuesIn(WriteFailureKinds),
    [](const auto& info) { return std::string(info.param.name); });

// The journal is a file of its own, with a lock of its own: one whose name
// is taken by a folder, or whose lock file is no file, says so and keeps its
// record, and the call's line goes into "Log.txt" all the same.
TEST(CallJournal, AJournalThatCannotBeWrittenKeepsNoCallFromTheLog)
{
    std::vector<std::pair<const char*, std::function<void(const test::TempFolder&)>>> blocks {
        { "a folder named calls.csv",
            [](const test::TempFolder& f) { std::filesystem::create_directory(f.File("calls.csv")); } },
    };
#ifndef _WIN32
    // (Windows takes a folder for a lock file it can hold.)
    blocks.push_back({ "a folder named like its lock file", [](const test::TempFolder& f) {
                          std::filesystem::create_directory(f.File(CallJournal::LockFileName));
                      } });
#endif
    for (const auto& [what, block] : blocks) {
        SCOPED_TRACE(what);
        test::TempFolder folder;
        block(folder);
        CallJournal journal;
        try {
            journal.Append(folder.File("calls.csv"), Call(1));
            ADD_FAILURE() << "written";
        } catch (const FileError& e) {
            EXPECT_TRUE(
                std::string(e.what()).starts_with("The call could not be added to the journal calls.csv: "))
                << e.what();
        }
        EXPECT_EQ(journal.UnsavedRecords().size(), 1u);

        CallLog log;
        log.LoadOrStart(folder.File("Log.txt"));
        log.AddCall("0123,Ann,0.150,1/4/27");
        log.Save(folder.File("Log.txt"));
        EXPECT_EQ(folder.Read("Log.txt"), "Number,Name,Cost,Date\r\n0123,Ann,0.150,1/4/27\r\n");
    }
}

} // namespace
