// The program killed (SIGKILL: no clean-up of any kind) while it writes a
// large call log or rewrites a large phone book. A forked child writes the
// file in a loop; the test kills it once it sees the write under way (the
// log grown, the table's temporary file in the folder), after a delay that
// differs from round to round. Afterwards the log must hold every earlier
// line and whole lines only once the next writer has run, the table must be
// exactly the old one or exactly the new one, never a mix, and the windows
// started afresh in the same folder must work with whatever the killed
// process left behind.

#ifndef _WIN32
#include "core/CallJournal.h"
#include "core/CallLog.h"
#include "core/FilePrimitives.h"
#include "core/FinishCall.h"
#include "core/JournalFormat.h"
#include "core/JournalReader.h"
#include "support/ChildProcess.h"
#include "support/FaultyFiles.h"
#include "support/JournalCalls.h"
#include "support/ProgramWindowsFixture.h"
#include "ui/DBNavigator.h"

#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tellaro;
using tellaro::test::ProgramWindowsFixture;
using tellaro::ui::TDBNavigator;
using Clock = std::chrono::steady_clock;

namespace {

// Milliseconds between the moment the rewrite is seen under way and the kill.
const std::vector<int> KillDelays = { 0, 2, 10, 40, 150, 600, 1500 };

// Runs `rewriteForEver` in a child and kills it with SIGKILL `delay` after
// `underWay` first holds (polled every half millisecond). False when the
// rewrite was never seen under way within a minute or the child ended by
// itself (it printed why).
bool KillWhileRewriting(const std::function<void()>& rewriteForEver, const std::function<bool()>& underWay,
    std::chrono::milliseconds delay)
{
    test::ChildProcess child(
        [&] {
            try {
                rewriteForEver();
                std::fprintf(stderr, "the rewrite loop ended\n");
            } catch (const std::exception& e) {
                std::fprintf(stderr, "the rewrite failed: %s\n", e.what());
            }
            std::fflush(nullptr);
            ::_exit(3);
        },
        { .timeoutSeconds = 120 });
    bool seen = false;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline) {
        if (underWay()) {
            seen = true;
            break;
        }
        if (!child.Running())
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (seen)
        std::this_thread::sleep_for(delay);
    child.Kill();
    return seen && child.Signal() == SIGKILL;
}

std::vector<std::string> Names(const test::TempFolder& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    return names;
}

// True once the folder holds a file whose name contains `part` and that was
// not among `earlier` (temporary files a killed process left behind are).
bool NewNameContains(
    const test::TempFolder& folder, const std::vector<std::string>& earlier, const std::string& part)
{
    for (const auto& name : Names(folder))
        if (name.find(part) != std::string::npos
            && std::find(earlier.begin(), earlier.end(), name) == earlier.end())
            return true;
    return false;
}

class KilledRewriteTest : public ProgramWindowsFixture
{
protected:
    void MakeRatesAndSettings()
    {
        folder.Write("rates.dat", "6\r\n6\r\n6\r\n6\r\n0\r\n");
        folder.Write("settings.dat", "\r\nNTL\r\nF\r\nCOM3\r\n");
    }
};

// ---------------------------------------------------------------------------
// The call log: each call appends its line.

std::string KilledCallLine(int round, int call)
{
    return "R" + std::to_string(round) + "-" + std::to_string(call) + ",Killed,0.001,12/15/26";
}

// A child that finishes call after call, each appending its line.
void FinishCallsForEver(const std::string& path, int round)
{
    TCallData data;
    data.LogPath = path;
    data.CallName = "Killed";
    data.StartDate = "12/15/26";
    data.CurrentRate = 6;
    data.MinimumCharge = "0";
    data.Secs = 1;
    RegionalSettings regional;
    test::FakeMessageBoxes boxes;
    CallLog log;
    log.LoadOrStart(path);
    for (int call = 0;; ++call) {
        data.LogNumber = "R" + std::to_string(round) + "-" + std::to_string(call);
        FinishCall(data, log, regional, boxes);
    }
}

// How many of the round's calls `now` holds whole after `before`, the next
// one possibly begun (a torn line); -1 when it is not `before` followed by
// such lines in order.
int WholeCallsAdded(const std::string& before, const std::string& now, int round)
{
    if (now.compare(0, before.size(), before) != 0)
        return -1;
    std::size_t at = before.size();
    int calls = 0;
    for (;;) {
        const std::string line = KilledCallLine(round, calls) + "\r\n";
        const std::size_t left = now.size() - at;
        if (left < line.size())
            return now.compare(at, left, line, 0, left) == 0 ? calls : -1;
        if (now.compare(at, line.size(), line) != 0)
            return -1;
        at += line.size();
        ++calls;
    }
}

// Killed at any moment of its appends, the writer leaves every earlier line;
// the next writer cuts off a line it tore, so the log holds whole lines only.
TEST_F(KilledRewriteTest, ALargeLogKeepsEveryWholeLineAndTheNextCallIsLogged)
{
    // About 20 MB of earlier calls.
    std::string log = "Number,Name,Cost,Date\r\n";
    for (int i = 0; log.size() < 20'000'000; ++i)
        log += "0207" + std::to_string(1'000'000 + i) + ",Somebody with a long name " + std::to_string(i)
            + ",12.345,11/30/26\r\n";
    folder.Write("Log.txt", log);
    const std::string path = folder.File("Log.txt");

    for (std::size_t round = 0; round < KillDelays.size(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", killed " + std::to_string(KillDelays[round])
            + " ms after the first appended byte");
        const std::string before = folder.Read("Log.txt");
        const bool killed = KillWhileRewriting([&] { FinishCallsForEver(path, static_cast<int>(round)); },
            [&] { return std::filesystem::file_size(path) > before.size(); },
            std::chrono::milliseconds(KillDelays[round]));
        ASSERT_TRUE(killed) << "the appends were never caught under way";
        const std::string now = folder.Read("Log.txt");
        const int added = WholeCallsAdded(before, now, static_cast<int>(round));
        ASSERT_GE(added, 0) << "the log is a mix: " << now.size() << " bytes, " << before.size() << " before";
        std::string whole = before;
        for (int call = 0; call < added; ++call)
            whole += KilledCallLine(static_cast<int>(round), call) + "\r\n";
        std::printf("[ killed    ] round %zu: %d calls had been written, %zu bytes of a torn line\n", round,
            added, now.size() - whole.size());

        // The next writer: the torn line goes, every whole one stays.
        CallLog next;
        next.LoadOrStart(path);
        next.AddCall("N" + std::to_string(round) + ",Next,0.001,12/15/26");
        next.Save(path);
        EXPECT_EQ(folder.Read("Log.txt"), whole + "N" + std::to_string(round) + ",Next,0.001,12/15/26\r\n");
    }

    // Started afresh in the same folder, whatever the killed process left.
    MakeBook();
    MakeRatesAndSettings();
    Start();
    const std::string before = folder.Read("Log.txt");
    data.CurrentRate = 6;
    data.LogNumber = "555";
    data.CallName = "Alice";
    ShowCall("OK");
    Call<QPushButton>("ReturnBtn")->click();
    EXPECT_EQ(boxes.errors, std::vector<std::string> {});
    EXPECT_EQ(folder.Read("Log.txt"), before + "555,Alice,0.001,12/15/26\r\n");
    EXPECT_TRUE(main->isVisible());
}

// A writer killed (SIGKILL, from the kernel) at a chosen moment of its
// append: what it left in the lock file outlives it, and the next writer, in
// another process, logs its call after whole lines only.
TEST(KilledAppend, LeavesWholeLinesAtEveryMoment)
{
    enum class Moment
    {
        HalfTheLine,
        BeforeTheFlush,
        BeforeTheNoteIsGone,
    };
    struct Case
    {
        const char* name;
        Moment moment;
        bool lineKept;
    };
    const std::string old = "Number,Name,Cost,Date\r\n0207,Old,1.000,11/30/26\r\n";
    const std::string line = "666,Killed,0.001,12/15/26\r\n";
    for (const Case& c : { Case { "half the line written", Moment::HalfTheLine, false },
             Case { "the line written, not flushed", Moment::BeforeTheFlush, true },
             Case { "flushed, the note not yet removed", Moment::BeforeTheNoteIsGone, true } }) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        folder.Write("Log.txt", old);
        const std::string path = folder.File("Log.txt");
        test::ChildProcess child(
            [&] {
                bool lineWritten = false;
                test::FaultyFiles killAt([&](FilePrimitives& p) {
                    p.writeAll = [&, write = p.writeAll](FileHandle h, const char* bytes, std::size_t size) {
                        const bool isLine = std::string_view(bytes, size) == line;
                        write(h, bytes, isLine && c.moment == Moment::HalfTheLine ? size / 2 : size);
                        if (isLine && c.moment == Moment::HalfTheLine)
                            ::raise(SIGKILL);
                        lineWritten = lineWritten || isLine;
                    };
                    p.flush = [&, flush = p.flush](FileHandle h) {
                        if (lineWritten && c.moment == Moment::BeforeTheFlush)
                            ::raise(SIGKILL);
                        flush(h);
                    };
                    p.truncate = [&, truncate = p.truncate](FileHandle h, std::uint64_t size) {
                        if (lineWritten && c.moment == Moment::BeforeTheNoteIsGone)
                            ::raise(SIGKILL);
                        truncate(h, size);
                    };
                });
                CallLog log;
                log.LoadOrStart(path);
                log.AddCall("666,Killed,0.001,12/15/26");
                log.Save(path);
                std::fprintf(stderr, "the append was not killed\n");
                std::fflush(nullptr);
                ::_exit(3);
            },
            { .timeoutSeconds = 30 });
        child.Wait();
        ASSERT_EQ(child.Signal(), SIGKILL);
        ASSERT_GT(folder.Read("Log.txt").size(), old.size()) << "killed before any byte of the line";

        CallLog next;
        next.LoadOrStart(path);
        next.AddCall("555,Alice,0.001,12/15/26");
        next.Save(path);
        EXPECT_EQ(folder.Read("Log.txt"), old + (c.lineKept ? line : "") + "555,Alice,0.001,12/15/26\r\n");
    }
}

// ---------------------------------------------------------------------------
// The journal.

// A call of the journal whose name holds a line end of its own, so that a
// record torn there looks like a whole line; its number tells it apart.
CallRecord TwoLineCall(int n)
{
    CallRecord c = test::JournalCalls()[0];
    c.name = "Two\r\nlines " + std::to_string(n);
    c.number = std::to_string(n);
    return c;
}

// The numbers of the journal's calls in its order; a record that cannot be
// read as "unreadable".
std::vector<std::string> JournalNumbers(const std::string& text)
{
    std::vector<std::string> numbers;
    JournalReader().Read(
        text, [&](const JournalCall& c) { numbers.push_back(std::string(c.Number)); },
        [&](const UnreadableLogLine&) { numbers.push_back("unreadable"); });
    return numbers;
}

// A writer killed (SIGKILL) at a chosen moment of its append: the next
// writer, in another process, adds its record after whole records only.
TEST(KilledJournalAppend, LeavesWholeRecordsAtEveryMoment)
{
    enum class Moment
    {
        AfterTheLineEndInside,
        BeforeTheFlush,
        BeforeTheNoteIsGone,
    };
    struct Case
    {
        const char* name;
        Moment moment;
        bool recordKept;
    };
    const std::string old = std::string(JournalHeader) + "\r\n" + JournalRecord(TwoLineCall(1));
    const std::string record = JournalRecord(TwoLineCall(666));
    for (const Case& c :
        { Case { "up to the line end inside the record", Moment::AfterTheLineEndInside, false },
            Case { "the record written, not flushed", Moment::BeforeTheFlush, true },
            Case { "flushed, the note not yet removed", Moment::BeforeTheNoteIsGone, true } }) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        folder.Write("calls.csv", old);
        const std::string path = folder.File("calls.csv");
        test::ChildProcess child(
            [&] {
                bool written = false;
                test::FaultyFiles killAt([&](FilePrimitives& p) {
                    p.writeAll = [&, write = p.writeAll](FileHandle h, const char* bytes, std::size_t size) {
                        const bool isRecord = std::string_view(bytes, size) == record;
                        const bool torn = isRecord && c.moment == Moment::AfterTheLineEndInside;
                        write(h, bytes, torn ? record.find('\n') + 1 : size);
                        if (torn)
                            ::raise(SIGKILL);
                        written = written || isRecord;
                    };
                    p.flush = [&, flush = p.flush](FileHandle h) {
                        if (written && c.moment == Moment::BeforeTheFlush)
                            ::raise(SIGKILL);
                        flush(h);
                    };
                    p.truncate = [&, truncate = p.truncate](FileHandle h, std::uint64_t size) {
                        if (written && c.moment == Moment::BeforeTheNoteIsGone)
                            ::raise(SIGKILL);
                        truncate(h, size);
                    };
                });
                CallJournal journal;
                journal.Append(path, TwoLineCall(666));
                std::fprintf(stderr, "the append was not killed\n");
                std::fflush(nullptr);
                ::_exit(3);
            },
            { .timeoutSeconds = 30 });
        child.Wait();
        ASSERT_EQ(child.Signal(), SIGKILL);
        ASSERT_GT(folder.Read("calls.csv").size(), old.size()) << "killed before any byte of the record";

        CallJournal next;
        next.Append(path, TwoLineCall(2));
        EXPECT_EQ(
            folder.Read("calls.csv"), old + (c.recordKept ? record : "") + JournalRecord(TwoLineCall(2)));
    }
}

// A copy that writes call after call, killed at any moment: the journal then
// holds its calls in order, each record whole, and the next copy's record
// after them.
TEST(KilledJournalAppend, AtAnyMomentOfCallAfterCallLeavesWholeRecords)
{
    for (const int delay : KillDelays) {
        SCOPED_TRACE("killed " + std::to_string(delay) + " ms in");
        test::TempFolder folder;
        const std::string path = folder.File("calls.csv");
        const bool killed = KillWhileRewriting(
            [&] {
                CallJournal journal;
                for (int n = 1000;; ++n)
                    journal.Append(path, TwoLineCall(n));
            },
            [&] { return folder.Exists("calls.csv"); }, std::chrono::milliseconds(delay));
        ASSERT_TRUE(killed);
        CallJournal next;
        next.Append(path, TwoLineCall(1));

        const std::vector<std::string> numbers = JournalNumbers(folder.Read("calls.csv"));
        ASSERT_FALSE(numbers.empty());
        EXPECT_EQ(numbers.back(), "1");
        for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
            ASSERT_EQ(numbers[i], std::to_string(1000 + i)) << "record " << i;
    }
}

// ---------------------------------------------------------------------------
// The phone book.

std::vector<std::string> BookNames(const std::string& folder)
{
    auto table = db::PhoneBookTable::Open(folder);
    std::vector<std::string> names;
    for (int r = 0; r < table->RecordCount(); ++r)
        names.push_back(
            table->FieldText(r, table->NameField()) + "|" + table->FieldText(r, table->NumberField()));
    std::sort(names.begin(), names.end());
    return names;
}

std::string KilledEntry(int round, int entry)
{
    return "Killed " + std::to_string(round) + "-" + std::to_string(entry) + "|" + std::to_string(entry);
}

// A child that adds entry after entry, each rewriting the whole table.
void AddEntriesForEver(const std::string& folder, int round)
{
    auto table = db::PhoneBookTable::Open(folder);
    for (int entry = 0;; ++entry)
        table->InsertRecord(0,
            { { table->NameField(), "Killed " + std::to_string(round) + "-" + std::to_string(entry) },
                { table->NumberField(), std::to_string(entry) } });
}

// How many of the round's entries `now` holds besides `before`; -1 when it is
// not `before` plus the round's first entries.
int EntriesAdded(const std::vector<std::string>& before, const std::vector<std::string>& now, int round)
{
    for (int added = 0; static_cast<std::size_t>(added) + before.size() <= now.size(); ++added) {
        if (before.size() + static_cast<std::size_t>(added) != now.size())
            continue;
        std::vector<std::string> expected = before;
        for (int e = 0; e < added; ++e)
            expected.push_back(KilledEntry(round, e));
        std::sort(expected.begin(), expected.end());
        return expected == now ? added : -1;
    }
    return -1;
}

TEST_F(KilledRewriteTest, ALargePhoneBookIsTheOldOrTheNewTableAndTheNextPostIsWritten)
{
    db::PhoneBookTable::Create(folder.Path());
    {
        auto table = db::PhoneBookTable::Open(folder.Path());
        std::vector<db::FieldChanges> records;
        for (int i = 0; i < 30000; ++i)
            records.push_back({ { table->NameField(), "Person " + std::to_string(100000 + i) },
                { table->NumberField(), "0207" + std::to_string(1000000 + i) } });
        table->InsertRecords(records);
    }

    for (std::size_t round = 0; round < KillDelays.size(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", killed " + std::to_string(KillDelays[round])
            + " ms into a rewrite");
        const std::vector<std::string> before = BookNames(folder.Path());
        const std::string dataBefore = folder.Read("VQ.DB");
        const bool killed
            = KillWhileRewriting([&] { AddEntriesForEver(folder.Path(), static_cast<int>(round)); },
                [&, earlier = Names(folder)] { return NewNameContains(folder, earlier, "VQ.DB.tmp-"); },
                std::chrono::milliseconds(KillDelays[round]));
        ASSERT_TRUE(killed) << "the rewrite was never caught under way";
        std::vector<std::string> now;
        ASSERT_NO_THROW(now = BookNames(folder.Path())) << "the table no longer opens";
        const int added = EntriesAdded(before, now, static_cast<int>(round));
        EXPECT_GE(added, 0) << "the table is a mix: " << now.size() << " records, " << before.size()
                            << " before";
        if (added == 0) {
            EXPECT_EQ(folder.Read("VQ.DB"), dataBefore) << "the old table must stay byte for byte";
        }
        std::printf("[ killed    ] round %zu: %d entries had been written, %zu files in the folder\n", round,
            added, Names(folder).size());
    }

    // Started afresh in the same folder, whatever the killed process left.
    MakeRatesAndSettings();
    Start();
    ASSERT_EQ(boxes.errors, std::vector<std::string> {});
    const int records = main->PhoneBook().RecordCount();
    auto* name = Main<QLineEdit>("DBName");
    name->selectAll();
    QTest::keyClicks(name, "After the kills");
    Main<TDBNavigator>("DBNavigator")->BtnClick(TDBNavigator::nbPost);
    EXPECT_EQ(boxes.errors, std::vector<std::string> {});
    EXPECT_EQ(main->PhoneBook().State(), db::DatasetState::Browse);
    const auto after = BookNames(folder.Path());
    EXPECT_EQ(static_cast<int>(after.size()), records);
    EXPECT_EQ(std::count_if(after.begin(), after.end(),
                  [](const std::string& n) { return n.rfind("After the kills|", 0) == 0; }),
        1);
}

// A stop between the two renames of a rewrite leaves the new data file with
// the old primary index. The table must read as the new one, and the next
// change must write a matching pair again.
TEST_F(KilledRewriteTest, NewDataFileWithTheOldIndexReadsAsTheNewTable)
{
    db::PhoneBookTable::Create(folder.Path());
    {
        auto table = db::PhoneBookTable::Open(folder.Path());
        std::vector<db::FieldChanges> records;
        for (int i = 0; i < 3000; ++i)
            records.push_back({ { table->NameField(), "Person " + std::to_string(10000 + i) },
                { table->NumberField(), std::to_string(i) } });
        table->InsertRecords(records);
    }
    const std::string oldIndex = folder.Read("VQ.PX");
    {
        auto table = db::PhoneBookTable::Open(folder.Path());
        table->InsertRecord(0, { { table->NameField(), "Aaron" }, { table->NumberField(), "1" } });
    }
    ASSERT_NE(folder.Read("VQ.PX"), oldIndex)
        << "the insert must change the index for this case to mean anything";
    const std::vector<std::string> newTable = BookNames(folder.Path());
    folder.Write("VQ.PX", oldIndex);

    std::vector<std::string> read;
    ASSERT_NO_THROW(read = BookNames(folder.Path()));
    EXPECT_EQ(read, newTable);

    MakeRatesAndSettings();
    Start();
    ASSERT_EQ(boxes.errors, std::vector<std::string> {});
    EXPECT_EQ(Main<QLineEdit>("DBName")->text(), QStringLiteral("Aaron"));
    auto* number = Main<QLineEdit>("DBNumber");
    number->selectAll();
    QTest::keyClicks(number, "42");
    Main<TDBNavigator>("DBNavigator")->BtnClick(TDBNavigator::nbPost);
    EXPECT_EQ(boxes.errors, std::vector<std::string> {});
    EXPECT_NE(folder.Read("VQ.PX"), oldIndex) << "the rewrite writes a fresh index";
    auto expected = newTable;
    std::replace(expected.begin(), expected.end(), std::string("Aaron|1"), std::string("Aaron|42"));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(BookNames(folder.Path()), expected);
}

} // namespace

#else

#include <gtest/gtest.h>

TEST(KilledWriters, OnWindows)
{
    GTEST_SKIP() << "POSIX only: the writer is a forked child killed by SIGKILL at every moment of its "
                    "write; Windows has no fork to copy the program's state into the killed writer";
}

#endif // _WIN32
