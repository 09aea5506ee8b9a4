// The history window on a journal of 100,000 calls ("<data>/history/",
// bench/make_inputs.sh journal), in process:
//   History_Open    Ctrl+H's opening to the first screen of calls drawn (the
//                   files read, the calls made on the reading thread, the
//                   table painted)
//   History_Search  a key typed in the search to the table drawn again
//   History_Scroll  Page Down from the first call to the last, each page
//                   drawn, with the read() calls of the whole process
#include "bench/BenchSupport.h"
#include "bench/PaintCounter.h"
#include "support/ProgramWindowsWithFakes.h"
#include "ui/CallHistoryModel.h"
#include "ui/HistoryWindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace tellaro::bench {

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr auto Limit = std::chrono::seconds(30);

// Runs the event loop until `done` holds; false when it does not within the limit.
template <typename Done> bool ProcessUntil(Done done)
{
    const auto deadline = SteadyClock::now() + Limit;
    while (!done()) {
        if (SteadyClock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

void Settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QTableView* Table(ui::HistoryWindow& history)
{
    return history.findChild<QTableView*>(QStringLiteral("CallTable"));
}

// The windows on the journal's folder with the history window open and its
// calls drawn; nullptr (the benchmark skipped) when that failed.
ui::HistoryWindow* OpenHistory(test::ProgramWindowsWithFakes& windows, benchmark::State& state)
{
    windows.Start();
    windows.Windows().OpenHistory();
    ui::HistoryWindow* history = windows.Windows().History();
    if (!ProcessUntil([&] { return history->Loaded(); }) || history->Model().rowCount() == 0) {
        state.SkipWithError(("the journal did not open: " + windows.boxes.LastError()).c_str());
        return nullptr;
    }
    Settle();
    return history;
}

void History_Open(benchmark::State& state)
{
    const std::string folder = Folder("history");
    int rows = 0;
    for (auto _ : state) {
        test::ProgramWindowsWithFakes windows(folder);
        windows.Start();
        Settle();
        const auto start = SteadyClock::now();
        windows.Windows().OpenHistory();
        ui::HistoryWindow* history = windows.Windows().History();
        PaintCounter paints(Table(*history)->viewport());
        int paintsAtLoad = -1;
        const bool drawn = ProcessUntil([&] {
            if (paintsAtLoad < 0 && history->Loaded())
                paintsAtLoad = paints.Paints();
            return paintsAtLoad >= 0 && paints.Paints() > paintsAtLoad;
        });
        state.SetIterationTime(Seconds(SteadyClock::now() - start));
        rows = history->Model().rowCount();
        if (!drawn || rows == 0) {
            state.SkipWithError(("the journal did not open: " + windows.boxes.LastError()).c_str());
            break;
        }
        history->close();
        windows.Destroy();
        Settle();
    }
    state.counters["rows"] = rows;
}

void History_Search(benchmark::State& state)
{
    test::ProgramWindowsWithFakes windows(Folder("history"));
    ui::HistoryWindow* history = OpenHistory(windows, state);
    if (!history)
        return;
    auto* search = history->findChild<QLineEdit*>(QStringLiteral("SearchEdit"));
    search->setFocus();
    PaintCounter paints(Table(*history)->viewport());
    // Typed and taken back, so that each key filters all the calls again:
    // "Caller 00", "Caller 001"..., then back to nothing.
    const QString typed = QStringLiteral("Caller 0012");
    int at = 0;
    bool forward = true;
    int rows = 0;
    for (auto _ : state) {
        const int before = paints.Paints();
        const auto start = SteadyClock::now();
        if (forward) {
            const QString key = typed.mid(at++, 1);
            QKeyEvent press(QEvent::KeyPress, key.at(0).unicode(), Qt::NoModifier, key);
            QCoreApplication::sendEvent(search, &press);
            forward = at < typed.size();
        } else {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QCoreApplication::sendEvent(search, &press);
            forward = --at == 0;
        }
        const bool drawn = ProcessUntil([&] { return paints.Paints() > before; });
        state.SetIterationTime(Seconds(SteadyClock::now() - start));
        if (!drawn) {
            state.SkipWithError("the table was not drawn again");
            break;
        }
        rows = history->Model().rowCount();
    }
    state.counters["rows_shown_last"] = rows;
}

void History_Scroll(benchmark::State& state)
{
    test::ProgramWindowsWithFakes windows(Folder("history"));
    ui::HistoryWindow* history = OpenHistory(windows, state);
    if (!history)
        return;
    QTableView* table = Table(*history);
    table->setFocus();
    PaintCounter paints(table->viewport());
    const int last = history->Model().rowCount() - 1;
    int pages = 0;
    long long reads = 0;
    for (auto _ : state) {
        table->setCurrentIndex(history->Model().index(0, 0));
        ProcessUntil([&] { return true; });
        pages = 0;
        const long long readsBefore = ReadSyscalls();
        const auto start = SteadyClock::now();
        while (table->currentIndex().row() < last && pages < 1000000) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QCoreApplication::sendEvent(table, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
            QCoreApplication::sendEvent(table, &release);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            ++pages;
        }
        state.SetIterationTime(Seconds(SteadyClock::now() - start));
        reads = ReadSyscalls() - readsBefore;
        if (table->currentIndex().row() != last) {
            state.SkipWithError("paging did not reach the last call");
            break;
        }
    }
    state.counters["rows"] = last + 1;
    state.counters["pages"] = pages;
    state.counters["paints"] = paints.Paints();
    state.counters["read_calls"] = static_cast<double>(reads);
}

} // namespace

BENCHMARK(History_Open)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(History_Search)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(22);
BENCHMARK(History_Scroll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace tellaro::bench
