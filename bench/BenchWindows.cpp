// The figures measured inside one process, each with its floor:
//   BigBook    FormCreate on the 100,000-record book to the grid's first
//              screen drawn / pxlib alone reading every record
//   Scrolling  paging through that grid from the first row to the last,
//              each page drawn / the same pxlib floor
//   LongLog    the call window shown and the call finished with a 50 MB
//              "Log.txt" (load, append, atomic rewrite) / cp and fsync
//   Dial       Dial pressed to the first byte readable at a pseudo-terminal
//              modem linked as "COM3" (no floor: an absolute figure)
//   PricePreview  a key press in the grid that moves the current record to
//              the status bar drawn with the price of the new record's
//              number, under the 100,000-prefix tariff (absolute: within a
//              frame)
#include "bench/BenchSupport.h"
#include "bench/PaintCounter.h"
#include "db/PhoneBookTable.h"
#include "support/FakeCallLine.h"
#include "support/ProgramWindowsWithFakes.h"
#include "support/PseudoModem.h"
#include "ui/DBGrid.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace tellaro::bench {

namespace {

using SteadyClock = std::chrono::steady_clock;
namespace fs = std::filesystem;
// The two windows of a program folder, wired as the program wires them,
// with boxes that answer at once (the last error kept, so that a benchmark
// can stop when the program reported one) and a clock fixed on a weekday
// afternoon. The main window's start-up is left to the benchmark, which may
// time it.
using BenchWindows = test::ProgramWindowsWithFakes;

constexpr auto PaintLimit = std::chrono::seconds(30);

// Runs the event loop until the counter has seen more paints than before;
// false when that does not happen within the limit.
bool ProcessUntilPainted(const PaintCounter& counter, int before)
{
    const auto deadline = SteadyClock::now() + PaintLimit;
    while (counter.Paints() <= before) {
        if (SteadyClock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

// Deletes what the windows left for later (deleteLater) between iterations.
void Settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

ui::TDBGrid* Grid(const BenchWindows& windows)
{
    return windows.main->findChild<ui::TDBGrid*>(QStringLiteral("DBGrid"));
}

// A work folder under the data folder holding copies of the files of
// another, made once per process.
std::string CopyOfFolder(const std::string& name, const std::string& from)
{
    const std::string folder = Folder(name);
    if (!fs::exists(folder + "VQ.DB")) {
        fs::create_directories(folder);
        for (const char* file : { "VQ.DB", "VQ.PX", "rates.dat", "rates2.dat" })
            fs::copy_file(Folder(from) + file, folder + file, fs::copy_options::overwrite_existing);
    }
    return folder;
}

// ---------------------------------------------------------------- big book

void BigBook_PxlibFloor(benchmark::State& state)
{
    const std::string path = Folder("big") + "VQ.DB";
    const auto source = static_cast<PxlibSource>(state.range(0));
    int records = 0;
    for (auto _ : state) {
        const auto start = SteadyClock::now();
        records = ReadAllRecordsWithPxlib(path, source);
        state.SetIterationTime(Seconds(SteadyClock::now() - start));
    }
    state.counters["records"] = records;
}

void BigBook_Tellaro(benchmark::State& state)
{
    const std::string folder = Folder("big");
    int records = 0;
    for (auto _ : state) {
        BenchWindows windows(folder);
        PaintCounter paints(Grid(windows)->viewport());
        const auto start = SteadyClock::now();
        windows.Start();
        const bool painted = ProcessUntilPainted(paints, 0);
        const auto end = SteadyClock::now();
        state.SetIterationTime(Seconds(end - start));
        records = windows.main->PhoneBook().RecordCount();
        if (!painted || !windows.boxes.LastError().empty() || records == 0) {
            state.SkipWithError(("the book did not open: " + windows.boxes.LastError()).c_str());
            break;
        }
        windows.Destroy();
        Settle();
    }
    state.counters["records"] = records;
}

// --------------------------------------------------------------- scrolling

void Scrolling_Tellaro(benchmark::State& state)
{
    const std::string folder = Folder("big");
    BenchWindows windows(folder);
    windows.Start();
    ui::TDBGrid* grid = Grid(windows);
    PaintCounter paints(grid->viewport());
    if (!ProcessUntilPainted(paints, 0) || !windows.boxes.LastError().empty()) {
        state.SkipWithError(("the book did not open: " + windows.boxes.LastError()).c_str());
        return;
    }
    grid->setFocus();
    db::Dataset& book = windows.main->PhoneBook();
    const int last = book.RowCount() - 1;
    int pages = 0;
    long long reads = 0;
    int paintsSeen = 0;
    for (auto _ : state) {
        book.First();
        const int before = paints.Paints();
        ProcessUntilPainted(paints, before);
        pages = 0;
        const int paintsBefore = paints.Paints();
        const long long readsBefore = ReadSyscalls();
        const auto start = SteadyClock::now();
        // Page Down until the last row is current; each page is drawn before
        // the next key, as a user holding the key sees it.
        while (book.CurrentRow() < last && pages < 1000000) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QCoreApplication::sendEvent(grid, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
            QCoreApplication::sendEvent(grid, &release);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            ++pages;
        }
        const auto end = SteadyClock::now();
        reads = ReadSyscalls() - readsBefore;
        paintsSeen = paints.Paints() - paintsBefore;
        state.SetIterationTime(Seconds(end - start));
        if (book.CurrentRow() != last || !windows.boxes.LastError().empty()) {
            state.SkipWithError(("paging did not reach the last row: " + windows.boxes.LastError()).c_str());
            break;
        }
    }
    state.counters["rows"] = last + 1;
    state.counters["pages"] = pages;
    state.counters["paints"] = paintsSeen;
    // read() calls of the whole process while paging: far fewer than the
    // rows means no row is read from the file.
    state.counters["read_calls"] = static_cast<double>(reads);
}

// ---------------------------------------------------------------- long log

void LongLog_CopyFloor(benchmark::State& state)
{
    const std::string folder = Folder("longlog");
    fs::create_directories(folder);
    if (!fs::exists(folder + "Log.txt"))
        fs::copy_file(DataFolder() + "Log.txt", folder + "Log.txt");
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto start = SteadyClock::now();
        bytes = CopyAndSync(folder + "Log.txt", folder + "Log.copy");
        state.SetIterationTime(Seconds(SteadyClock::now() - start));
        fs::remove(folder + "Log.copy");
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void LongLog_Tellaro(benchmark::State& state)
{
    const std::string folder = Folder("longlog");
    fs::create_directories(folder);
    if (!fs::exists(folder + "Log.txt"))
        fs::copy_file(DataFolder() + "Log.txt", folder + "Log.txt");
    BenchWindows windows(folder);
    // A call on the modem whose dial failed (the timer stays stopped: the
    // user's stopwatch), 2 minutes 30 seconds at 6 with a minimum charge of
    // 20.
    test::FakeCallLine modem;
    modem.timing = LineTiming::UserStopwatch;
    windows.data.CurrentRate = 6;
    windows.data.MinimumCharge = "20";
    windows.data.LogNumber = "0123456789";
    windows.data.CallName = "Benchmark";
    windows.data.StartDate = "15/12/26";
    // The window's first showing makes its platform window: not part of a call.
    windows.response->show();
    windows.response->hide();
    Settle();
    for (auto _ : state) {
        windows.boxes.shown.clear();
        const auto start = SteadyClock::now();
        windows.Windows().Session().DialOnLine(modem);
        modem.Dialling(); // the call window's showing loads the log
        windows.data.Secs = 30;
        windows.data.Mins = 2;
        windows.response->ReturnBtnClick(); // FinishCall: append, write, message
        const auto end = SteadyClock::now();
        state.SetIterationTime(Seconds(end - start));
        if (!windows.boxes.LastError().empty() || windows.response->isVisible()) {
            state.SkipWithError(("the call did not finish: " + windows.boxes.LastError()).c_str());
            break;
        }
        Settle();
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(folder + "Log.txt"));
}

// -------------------------------------------------------------------- dial

void Dial_Tellaro(benchmark::State& state)
{
    const std::string folder = CopyOfFolder("dial", "small");
    {
        // No carrier, port COM3.
        std::FILE* settings = std::fopen((folder + "settings.dat").c_str(), "wb");
        if (settings) {
            std::fputs("\r\nNTL\r\nF\r\nCOM3\r\n", settings);
            std::fclose(settings);
        }
    }
    // A pseudo-terminal standing in for the modem, its port end linked as
    // "COM3" in the program folder.
    std::optional<test::PseudoModem> modem;
    try {
        modem.emplace();
        modem->LinkAs(folder + "COM3");
    } catch (const std::exception& e) {
        state.SkipWithError((std::string("no pseudo-terminal: ") + e.what()).c_str());
        return;
    }
    BenchWindows windows(folder);
    windows.Start();
    Settle();
    if (!windows.boxes.LastError().empty()) {
        state.SkipWithError(("start-up failed: " + windows.boxes.LastError()).c_str());
        return;
    }
    auto* dial = windows.main->findChild<QPushButton*>(QStringLiteral("Dial"));
    // The pick-up box comes right after the dial string was written: there
    // the modem end is looked at, on the same thread, so no thread wake-up
    // is timed. Should the bytes not be there yet, it waits for them.
    SteadyClock::time_point firstByte {};
    bool arrived = false;
    std::size_t before = 0;
    windows.boxes.onShow = [&](const test::FakeMessageBoxes::Shown& box) {
        if (!box.typed || arrived)
            return;
        arrived = modem->Received(before + 1).size() > before;
        firstByte = SteadyClock::now();
    };
    std::size_t received = 0;
    for (auto _ : state) {
        arrived = false;
        before = modem->Received().size();
        const auto start = SteadyClock::now();
        dial->click();
        if (!arrived || windows.data.DialResult != "OK") {
            state.SkipWithError(
                ("nothing reached the modem: " + windows.boxes.LastError() + " " + windows.data.DialResult)
                    .c_str());
            break;
        }
        state.SetIterationTime(Seconds(firstByte - start));
        // Back to the main window for the next dial, without logging a call:
        // the program ending during the call hangs it up unlogged, and the
        // windows stay for the next one.
        windows.Windows().Session().ProgramEnds();
        Settle();
        received = modem->Received().size() - before;
    }
    state.counters["bytes_per_dial"] = static_cast<double>(received);
}

// ------------------------------------------------------------ price preview

void PricePreview_Tellaro(benchmark::State& state)
{
    // A book whose neighbours are in zones of other rates of the deck, the
    // deck as the normal line's tariff, the carrier box clear.
    const std::string folder = Folder("preview");
    constexpr int Entries = 200;
    if (!fs::exists(folder + "VQ.DB")) {
        fs::create_directories(folder);
        db::PhoneBookTable::Create(folder);
        auto table = db::PhoneBookTable::Open(folder);
        for (int z = 0; z < Entries; ++z)
            table->InsertRecord(table->RecordCount(),
                { { table->NameField(), "Destination " + std::to_string(z) },
                    { table->NumberField(), "+" + std::to_string(10000 + z) + " 123 456" } });
        fs::copy_file(
            DataFolder() + "deck.tariff", folder + "rates.tariff", fs::copy_options::overwrite_existing);
        std::FILE* settings = std::fopen((folder + "settings.dat").c_str(), "wb");
        if (settings) {
            std::fputs("\r\nNTL\r\nF\r\nCOM3\r\n", settings);
            std::fclose(settings);
        }
    }
    BenchWindows windows(folder);
    windows.clock.now = { 2027, 1, 6, 10, 0, 0, 0, 60 };
    const auto started = SteadyClock::now();
    windows.Start();
    const auto deadline = started + PaintLimit;
    while (!windows.Windows().TariffsRead() && SteadyClock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    // From the start to the tariff handed over, its thread's read included.
    const double readMs = Seconds(SteadyClock::now() - started) * 1000;
    if (!windows.Windows().TariffsRead() || !windows.boxes.LastError().empty()
        || windows.main->StatusText().isEmpty()) {
        state.SkipWithError(("the tariff was not read: " + windows.boxes.LastError()).c_str());
        return;
    }
    ui::TDBGrid* grid = Grid(windows);
    grid->setFocus();
    auto* bar = windows.main->findChild<QStatusBar*>(QStringLiteral("StatusBar"));
    PaintCounter paints(bar);
    Settle();
    db::Dataset& book = windows.main->PhoneBook();
    Qt::Key key = Qt::Key_Down;
    double worst = 0;
    for (auto _ : state) {
        if (book.CurrentRow() == book.RowCount() - 1)
            key = Qt::Key_Up;
        else if (book.CurrentRow() == 0)
            key = Qt::Key_Down;
        const QString before = windows.main->StatusText();
        const int painted = paints.Paints();
        const auto start = SteadyClock::now();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &release);
        const bool drawn = ProcessUntilPainted(paints, painted);
        const auto end = SteadyClock::now();
        state.SetIterationTime(Seconds(end - start));
        worst = std::max(worst, Seconds(end - start));
        if (!drawn || windows.main->StatusText() == before) {
            state.SkipWithError("the status bar did not follow the current record");
            break;
        }
    }
    // The slowest key press of the repetition: each must be within a frame.
    state.counters["worst_ms"] = worst * 1000;
    state.counters["read_ms"] = readMs;
    state.counters["prefixes"]
        = static_cast<double>(windows.Windows().Tariffs().Held(false)->Loaded()->PrefixCount());
}

} // namespace

// Argument: 1 = the file read into memory first (the floor), 0 = a plain FILE
// (shown for comparison only, and slow: one iteration).
BENCHMARK(BigBook_PxlibFloor)
    ->Arg(static_cast<int>(PxlibSource::Memory))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BigBook_PxlibFloor)
    ->Arg(static_cast<int>(PxlibSource::File))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BigBook_Tellaro)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// Paging through 100,000 rows takes seconds: fewer repetitions.
BENCHMARK(Scrolling_Tellaro)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(LongLog_CopyFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(LongLog_Tellaro)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Dial_Tellaro)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(PricePreview_Tellaro)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

} // namespace tellaro::bench
