// The edits of the 100,000-entry phone book, done as a user does them in the
// main window, each against the same floor:
//   BookEdit_Floor   both table files read whole, each written to a new file
//                    beside it, flushed and renamed over it (the folder
//                    flushed too): the crash-safe replace Tellaro makes,
//                    through the same file layer
//   BookEdit_Post    a letter typed at the end of an entry's name in DBName,
//                    then the navigator's post pressed: the press to its
//                    return, when both files are replaced
//   BookEdit_Insert  the navigator's insert, a name and a number typed, then
//                    post pressed: the post, timed as above
//   BookEdit_Delete  the navigator's delete pressed, the confirmation answered
//                    OK, to its return
// All work on one copy of the book, made once per process and opened by
// each repetition before its edits; bench/run.sh interleaves the repetitions.
#include "bench/BenchSupport.h"
#include "core/FileSystem.h"
#include "core/TemporaryFile.h"
#include "support/ProgramWindowsWithFakes.h"
#include "ui/DBNavigator.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace tellaro::bench {

namespace {

using SteadyClock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using ui::TDBNavigator;

// The copy of the big book's program folder the edits change.
std::string EditFolder()
{
    const std::string folder = Folder("edits");
    if (!fs::exists(folder + "VQ.DB")) {
        fs::create_directories(folder);
        for (const char* file : { "VQ.DB", "VQ.PX", "rates.dat", "rates2.dat" })
            fs::copy_file(Folder("big") + file, folder + file, fs::copy_options::overwrite_existing);
    }
    return folder;
}

// The windows on the edit folder, started as the program starts them.
struct EditWindows : test::ProgramWindowsWithFakes
{
    EditWindows()
        : test::ProgramWindowsWithFakes(EditFolder())
    {
        Start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
};

QLineEdit* Edit(test::ProgramWindowsWithFakes& w, const char* name)
{
    return w.main->findChild<QLineEdit*>(QString::fromLatin1(name));
}

TDBNavigator* Navigator(test::ProgramWindowsWithFakes& w)
{
    return w.main->findChild<TDBNavigator*>(QStringLiteral("DBNavigator"));
}

// Keys as the user types them: the field opens an edit of the record.
void Type(QLineEdit* edit, Qt::Key key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit, &release);
}

void TypeText(QLineEdit* edit, const QString& text)
{
    for (const QChar c : text)
        Type(edit, Qt::Key_unknown, QString(c));
}

// A press of a navigator button, timed to its return.
double Press(test::ProgramWindowsWithFakes& w, TDBNavigator::NavigateBtn button)
{
    const auto start = SteadyClock::now();
    Navigator(w)->BtnClick(button);
    return Seconds(SteadyClock::now() - start);
}

// Stops the benchmark when the program showed an error or the edit stayed open.
bool Failed(benchmark::State& state, test::ProgramWindowsWithFakes& w, const char* what)
{
    const db::Dataset& book = w.main->PhoneBook();
    if (w.boxes.LastError().empty() && book.State() == db::DatasetState::Browse && book.RecordCount() > 90000)
        return false;
    state.SkipWithError((std::string(what) + " failed: " + w.boxes.LastError()).c_str());
    return true;
}

void BookEdit_Floor(benchmark::State& state)
{
    const std::string folder = EditFolder();
    for (auto _ : state) {
        const auto start = SteadyClock::now();
        for (const char* name : { "VQ.DB", "VQ.PX" }) {
            const std::string path = folder + name;
            const std::string bytes = ReadWholeFile(path, name);
            TemporaryFile file = TemporaryFile::CreateBeside(path);
            file.Write(bytes);
            file.Flush();
            file.ReplaceTarget();
        }
        state.SetIterationTime(Seconds(SteadyClock::now() - start));
    }
}

void BookEdit_Post(benchmark::State& state)
{
    EditWindows w;
    db::Dataset& book = w.main->PhoneBook();
    QLineEdit* name = Edit(w, "DBName");
    // Each post changes another entry, from the middle of the book on: one
    // letter more keeps the entry near its place.
    static int next = 50000;
    for (auto _ : state) {
        book.MoveTo(next++ % book.RecordCount());
        Type(name, Qt::Key_End);
        TypeText(name, QStringLiteral("e"));
        state.SetIterationTime(Press(w, TDBNavigator::nbPost));
        if (Failed(state, w, "the post"))
            break;
        w.boxes.shown.clear();
    }
}

void BookEdit_Insert(benchmark::State& state)
{
    EditWindows w;
    // Names of their own in every run, as keys must be.
    static int count = 0;
    const qint64 run = QCoreApplication::applicationPid();
    for (auto _ : state) {
        Navigator(w)->BtnClick(TDBNavigator::nbInsert);
        TypeText(Edit(w, "DBName"), QStringLiteral("New entry %1-%2").arg(run).arg(++count));
        TypeText(Edit(w, "DBNumber"), QStringLiteral("0123 %1").arg(count));
        state.SetIterationTime(Press(w, TDBNavigator::nbPost));
        if (Failed(state, w, "the insert"))
            break;
        w.boxes.shown.clear();
    }
}

void BookEdit_Delete(benchmark::State& state)
{
    EditWindows w;
    db::Dataset& book = w.main->PhoneBook();
    static int next = 25000;
    for (auto _ : state) {
        book.MoveTo(next++ % book.RecordCount());
        const int records = book.RecordCount();
        state.SetIterationTime(Press(w, TDBNavigator::nbDelete));
        if (Failed(state, w, "the delete"))
            break;
        if (book.RecordCount() != records - 1) {
            state.SkipWithError("the delete did not delete");
            break;
        }
        w.boxes.shown.clear();
    }
}

} // namespace

BENCHMARK(BookEdit_Floor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BookEdit_Post)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BookEdit_Insert)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BookEdit_Delete)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace tellaro::bench
