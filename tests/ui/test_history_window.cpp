// The history window as the user meets it: opened from the main window
// (Ctrl+H, the status bar's item), every call of the journal and the older
// lines of "Log.txt", the search and filters as typed, the totals, a call
// that ends while it is open, Redial and Copy number, the export, the month
// view, and files it cannot read.

#include "core/JournalFormat.h"
#include "core/JournalReader.h"
#include "support/FakeCallLineSource.h"
#include "support/ProgramWindowsFixture.h"
#include "ui/CallHistoryModel.h"
#include "ui/CostChartView.h"
#include "ui/HistoryWindow.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

using namespace tellaro;
using tellaro::test::FakeCallLine;
using tellaro::test::FakeCallLineSource;
using tellaro::ui::CallHistoryModel;
using tellaro::ui::HistoryWindow;

namespace {

constexpr const char* Sip = "SIP (baresip)";
const std::string Header = std::string(JournalHeader) + "\r\n";

// Four calls of November and December 2026 (the clock is 15 December), and
// a log whose last line is the journal's first call.
const std::string Journal = Header
    + "2026-11-20T10:00:00+01:00,90,Ann Smith,0190 5678,0190 5678,COM3,,,rates.dat,0.200,answered\r\n"
      "2026-12-01T09:00:00+01:00,0,\"Smith, Bob\",+44 20 7946 0958,+44 20 7946 0958,SIP "
      "(baresip),,,rates.dat,"
      "0.000,busy\r\n"
      "2026-12-10T18:30:00+01:00,600,Ann Smith,0190 5678,0190 5678,SIP "
      "(baresip),,,rates.dat,1.000,answered\r\n"
      "2026-12-14T08:00:00+01:00,61,'=Carol,0800 111,0800 111,COM3,,,rates.dat,0.500,answered\r\n";
const std::string Log = "Number,Name,Cost,Date\r\n"
                        "0190 5678,Ann Smith,0.300,10/5/26\r\n"
                        "0190 5678,Ann Smith,0.200,11/20/26\r\n";

class HistoryWindowTest : public tellaro::test::ProgramWindowsFixture
{
protected:
    ~HistoryWindowTest() override { Destroy(); }

    void SetUp() override
    {
        folder.Write("rates.dat", "6\r\n6\r\n6\r\n6\r\n0\r\n");
        folder.Write("rates2.dat", "6\r\n6\r\n6\r\n6\r\n0\r\n");
        folder.Write("settings.dat", std::string("9090\r\nNTL\r\nF\r\n") + Sip + "\r\n");
        folder.Write("calls.csv", Journal);
        folder.Write("Log.txt", Log);
        MakeBook({ { "Ann Smith", "0190 5678" }, { "Dave", "030 1234" } });
        line = &sip.Add(Sip);
        lineSources = { &sip };
    }

    // The window opened with Ctrl+H, its calls read.
    HistoryWindow& Open()
    {
        EXPECT_TRUE(Start());
        main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(main));
        QTest::keyClick(main, Qt::Key_H, Qt::ControlModifier);
        HistoryWindow* history = Windows().History();
        EXPECT_NE(history, nullptr) << "Ctrl+H opens no window";
        if (!history)
            std::abort();
        WaitLoaded(*history);
        return *history;
    }

    static void WaitLoaded(HistoryWindow& history)
    {
        for (int i = 0; i < 500 && !history.Loaded(); ++i)
            QTest::qWait(10);
        EXPECT_TRUE(history.Loaded());
        EXPECT_TRUE(history.isVisible());
    }

    template <typename T> static T* Control(HistoryWindow& history, const char* name)
    {
        T* control = history.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    // One column's texts, row by row.
    static std::vector<std::string> Column(HistoryWindow& history, int column)
    {
        std::vector<std::string> texts;
        const CallHistoryModel& model = history.Model();
        for (int row = 0; row < model.rowCount(); ++row)
            texts.push_back(model.index(row, column).data().toString().toStdString());
        return texts;
    }

    static std::string Totals(HistoryWindow& history)
    {
        return Control<QLabel>(history, "TotalsLbl")->text().toStdString();
    }

    // Chooses the item of a filter box with this text.
    static void Choose(HistoryWindow& history, const char* box, const char* text)
    {
        auto* combo = Control<QComboBox>(history, box);
        const int item = combo->findText(QString::fromUtf8(text));
        ASSERT_GE(item, 0) << text;
        combo->setCurrentIndex(item);
    }

    FakeCallLineSource sip;
    FakeCallLine* line = nullptr;
};

TEST_F(HistoryWindowTest, CtrlHOpensEveryCallNewestFirstAndTheLogsOlderLines)
{
    HistoryWindow& history = Open();
    EXPECT_EQ(history.windowTitle(), QStringLiteral("Call history"));
    EXPECT_EQ(Column(history, CallHistoryModel::Name),
        (std::vector<std::string> { "=Carol", "Ann Smith", "Smith, Bob", "Ann Smith", "Ann Smith" }));
    EXPECT_EQ(Column(history, CallHistoryModel::DateTime),
        (std::vector<std::string> { "12/14/26 8:00:00 am", "12/10/26 6:30:00 pm", "12/1/26 9:00:00 am",
            "11/20/26 10:00:00 am", "10/5/26" }))
        << "the log's line a date alone";
    EXPECT_EQ(Column(history, CallHistoryModel::Length),
        (std::vector<std::string> { "0:01:01", "0:10:00", "0:00:00", "0:01:30", "" }));
    EXPECT_EQ(Column(history, CallHistoryModel::Outcome),
        (std::vector<std::string> { "answered", "answered", "busy", "answered", "" }));
    EXPECT_EQ(Column(history, CallHistoryModel::Cost),
        (std::vector<std::string> { "0.500", "1.000", "0.000", "0.200", "0.300" }));
    EXPECT_EQ(Totals(history), "5 calls shown, 0:12:31, 2.000");
    EXPECT_FALSE(Control<QLabel>(history, "NoticeLbl")->isVisible());

    // The status bar's item opens the same window; the status text keeps
    // its place beside it.
    history.close();
    auto* item = main->findChild<QToolButton*>(QStringLiteral("HistoryItem"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->accessibleName(), QStringLiteral("Call history"));
    EXPECT_EQ(item->parentWidget(), main->findChild<QStatusBar*>(QStringLiteral("StatusBar")));
    item->click();
    EXPECT_EQ(Windows().History(), &history);
    WaitLoaded(history);
    EXPECT_EQ(history.Model().rowCount(), 5);
    main->SetStatusText("Dialing... 555");
    EXPECT_EQ(main->StatusText(), QStringLiteral("Dialing... 555"));
}

TEST_F(HistoryWindowTest, TheSearchAndTheFiltersAsTypedWithTheTotalsOfWhatIsShown)
{
    HistoryWindow& history = Open();
    auto* search = Control<QLineEdit>(history, "SearchEdit");
    QTest::keyClicks(search, "SMITH");
    EXPECT_EQ(Column(history, CallHistoryModel::Name),
        (std::vector<std::string> { "Ann Smith", "Smith, Bob", "Ann Smith", "Ann Smith" }));
    search->clear();
    QTest::keyClicks(search, "01905678"); // the digits of "0190 5678"
    EXPECT_EQ(history.Model().rowCount(), 3);
    EXPECT_EQ(Totals(history), "3 calls shown, 0:11:30, 1.500");
    search->clear();

    Choose(history, "OutcomeBox", "busy");
    EXPECT_EQ(Column(history, CallHistoryModel::Name), std::vector<std::string> { "Smith, Bob" });
    Choose(history, "OutcomeBox", "All outcomes");
    Choose(history, "LineBox", "COM3");
    EXPECT_EQ(Column(history, CallHistoryModel::Name), (std::vector<std::string> { "=Carol", "Ann Smith" }));
    Choose(history, "LineBox", "All lines");
    auto* months = Control<QComboBox>(history, "MonthBox");
    std::vector<std::string> items;
    for (int i = 0; i < months->count(); ++i)
        items.push_back(months->itemText(i).toStdString());
    EXPECT_EQ(
        items, (std::vector<std::string> { "All months", "December 2026", "November 2026", "October 2026" }));
    Choose(history, "MonthBox", "December 2026");
    EXPECT_EQ(history.Model().rowCount(), 3);
    QTest::keyClicks(search, "zzz");
    EXPECT_EQ(history.Model().rowCount(), 0);
    EXPECT_EQ(Totals(history), "0 calls shown, 0:00:00, 0.000");
}

// A call that ends while the window is open is there at once, first, and
// only once; one that ends while the files are read comes after them.
TEST_F(HistoryWindowTest, ACallThatEndsWhileItIsOpenAppearsAtOnce)
{
    HistoryWindow& history = Open();
    clock.now = { 2026, 12, 15, 14, 10, 0, 0, 60 };
    Main<QPushButton>("Dial")->click();
    line->Answered();
    clock.Advance(std::chrono::seconds(30));
    line->Ended(CallEnd::HungUpThere);
    ASSERT_EQ(history.Model().rowCount(), 6);
    EXPECT_EQ(Column(history, CallHistoryModel::Name).front(), "Ann Smith");
    EXPECT_EQ(Column(history, CallHistoryModel::Length).front(), "0:00:30");
    EXPECT_EQ(Column(history, CallHistoryModel::Line).front(), Sip);
    EXPECT_EQ(Totals(history), "6 calls shown, 0:13:01, 2.030");

    // A filter that leaves the call out, then a call it lets through.
    Choose(history, "OutcomeBox", "busy");
    Main<QPushButton>("Dial")->click();
    line->Ended(CallEnd::Busy);
    EXPECT_EQ(
        Column(history, CallHistoryModel::Name), (std::vector<std::string> { "Ann Smith", "Smith, Bob" }));
    std::size_t records = 0;
    JournalReader().Read(
        folder.Read("calls.csv"), [&](const JournalCall&) { ++records; }, [](const UnreadableLogLine&) {});
    EXPECT_EQ(records, 6u) << "each call written once";

    // Read again: a call that ends before the calls are in the table.
    history.close();
    Windows().OpenHistory();
    ASSERT_FALSE(history.Loaded());
    CallRecord late;
    late.start = { 2026, 12, 15, 15, 0, 0, 0, 60 };
    late.name = "Late";
    late.number = "1";
    late.line = "COM3";
    late.outcome = CallOutcome::Cancelled;
    history.CallEnded(late);
    WaitLoaded(history);
    Choose(history, "OutcomeBox", "All outcomes");
    EXPECT_EQ(history.Model().rowCount(), 8);
    EXPECT_EQ(Column(history, CallHistoryModel::Name).front(), "Late");
}

TEST_F(HistoryWindowTest, RedialShowsTheEntryAndDialsNothing)
{
    HistoryWindow& history = Open();
    const std::string book = folder.Read("VQ.DB");
    auto* table = Control<QTableView>(history, "CallTable");
    auto* redial = Control<QPushButton>(history, "RedialBtn");
    EXPECT_TRUE(redial->isEnabled()) << "the newest call is the current row";

    // A number the book holds: its entry becomes the current record.
    table->setCurrentIndex(history.Model().index(1, 0));
    redial->click();
    EXPECT_EQ(Main<QLineEdit>("DBName")->text(), QStringLiteral("Ann Smith"));
    EXPECT_EQ(Main<QLineEdit>("DBNumber")->text(), QStringLiteral("0190 5678"));
    EXPECT_FALSE(main->PhoneBook().Modified());

    // One it does not: a new record holding the number and the name, not
    // posted; Enter on the row does the same.
    table->setCurrentIndex(history.Model().index(2, 0));
    emit table->activated(table->currentIndex());
    EXPECT_EQ(Main<QLineEdit>("DBName")->text(), QStringLiteral("Smith, Bob"));
    EXPECT_EQ(Main<QLineEdit>("DBNumber")->text(), QStringLiteral("+44 20 7946 0958"));
    EXPECT_EQ(main->PhoneBook().State(), db::DatasetState::Insert);
    EXPECT_TRUE(line->dialled.empty()) << "nothing is dialled";

    // The next Redial drops that untouched record, as the next link would.
    table->setCurrentIndex(history.Model().index(0, 0));
    redial->click();
    EXPECT_EQ(Main<QLineEdit>("DBName")->text(), QStringLiteral("=Carol"));
    EXPECT_EQ(main->PhoneBook().RecordCount(), 2);
    EXPECT_EQ(folder.Read("VQ.DB"), book) << "nothing was posted";
}

TEST_F(HistoryWindowTest, CopyNumberAndTheExportOfTheRowsShown)
{
    HistoryWindow& history = Open();
    Control<QTableView>(history, "CallTable")->setCurrentIndex(history.Model().index(2, 0));
    Control<QPushButton>(history, "CopyBtn")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("+44 20 7946 0958"));

    QTest::keyClicks(Control<QLineEdit>(history, "SearchEdit"), "a");
    history.ExportTo(folder.File("shown.csv"));
    EXPECT_EQ(folder.Read("shown.csv"),
        "Start,Seconds,Name,Number,Line,Zone,Cost,Outcome\r\n"
        "2026-12-14T08:00:00+01:00,61,'=Carol,0800 111,COM3,,0.500,answered\r\n"
        "2026-12-10T18:30:00+01:00,600,Ann Smith,0190 5678,SIP (baresip),,1.000,answered\r\n"
        "2026-11-20T10:00:00+01:00,90,Ann Smith,0190 5678,COM3,,0.200,answered\r\n"
        "2026-10-05,,Ann Smith,0190 5678,,,0.300,\r\n");
}

// The month view: the last twelve months of the calls the search and the
// line and outcome filters let through, the current month's estimate, the
// month's dearest numbers; a bar picks its month.
TEST_F(HistoryWindowTest, TheMonthViewOfTheLastTwelveMonths)
{
    HistoryWindow& history = Open();
    Control<QTabWidget>(history, "Tabs")->setCurrentIndex(1);
    ui::CostChartView& chart = history.Chart();
    ASSERT_EQ(chart.BarCount(), 12);
    EXPECT_EQ(chart.BarName(0).toStdString(), "January 2026: 0.000");
    EXPECT_EQ(chart.BarName(9).toStdString(), "October 2026: 0.300");
    EXPECT_EQ(chart.BarName(11).toStdString(), "December 2026: 1.500");
    EXPECT_EQ(chart.BarDescription(11).toStdString(), "3 calls, 0:11:01");
    EXPECT_EQ(history.EstimateText().toStdString(),
        "December 2026 so far: 1.500 in 15 of 31 days; at that pace 3.100 by the end of the month");
    QTableWidget& top = history.TopNumberTable();
    ASSERT_EQ(top.rowCount(), 3);
    EXPECT_EQ(top.item(0, 0)->text(), QStringLiteral("0190 5678"));
    EXPECT_EQ(top.item(0, 3)->text(), QStringLiteral("1.000"));
    EXPECT_EQ(top.item(1, 1)->text(), QStringLiteral("=Carol"));

    // The search narrows the chart; a bar's click picks its month.
    QTest::keyClicks(Control<QLineEdit>(history, "SearchEdit"), "carol");
    EXPECT_EQ(chart.BarName(11).toStdString(), "December 2026: 0.500");
    Control<QLineEdit>(history, "SearchEdit")->clear();
    QTest::mouseClick(&chart, Qt::LeftButton, {}, chart.BarRect(10).center());
    EXPECT_EQ(Control<QComboBox>(history, "MonthBox")->currentText(), QStringLiteral("November 2026"));
    EXPECT_EQ(
        Control<QLabel>(history, "TopLbl")->text(), QStringLiteral("The dearest numbers of November 2026:"));
    ASSERT_EQ(top.rowCount(), 1);
    EXPECT_EQ(top.item(0, 2)->text(), QStringLiteral("1"));
    EXPECT_EQ(chart.BarCount(), 12) << "the chart keeps every month";

    // What a screen reader finds: the chart and its bars.
    QAccessibleInterface* chartAccess = QAccessible::queryAccessibleInterface(&chart);
    ASSERT_NE(chartAccess, nullptr);
    EXPECT_EQ(chartAccess->role(), QAccessible::Chart);
    EXPECT_EQ(chartAccess->text(QAccessible::Name), QStringLiteral("Cost per month"));
    ASSERT_EQ(chartAccess->childCount(), 12);
    EXPECT_EQ(chartAccess->child(11)->text(QAccessible::Name), QStringLiteral("December 2026: 1.500"));
    EXPECT_EQ(chartAccess->indexOfChild(chartAccess->child(11)), 11);
}

TEST_F(HistoryWindowTest, WhatCannotBeReadIsSaidAndTheRestIsShown)
{
    folder.Write("calls.csv", "Number,Name,Cost,Date\r\n1,2,0.100,1/1/26\r\n");
    folder.Write("Log.txt", Log + "not a call\r\n");
    HistoryWindow& history = Open();
    auto* notice = Control<QLabel>(history, "NoticeLbl");
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().contains(QStringLiteral("calls.csv"))) << notice->text().toStdString();
    EXPECT_TRUE(notice->text().contains(QStringLiteral("2 lines could not be read")))
        << notice->text().toStdString();
    EXPECT_EQ(
        Column(history, CallHistoryModel::Name), (std::vector<std::string> { "Ann Smith", "Ann Smith" }))
        << "every line of the log, without a journal to cover them";
    EXPECT_TRUE(boxes.shown.empty()) << "no box: the window says so";
}

// Costs that add up beyond what the totals count (ten of the largest cost a
// journal holds): every row is shown, the totals say why they are missing,
// nothing breaks.
TEST_F(HistoryWindowTest, CostsBeyondCountingAreSaidAndTheRowsShown)
{
    std::string journal = Header;
    for (int i = 0; i < 10; ++i)
        journal += "2026-12-0" + std::to_string(i % 9 + 1)
            + "T10:00:00+01:00,60,Dear,1,1,COM3,,,rates.dat,999999999999999.999,answered\r\n";
    folder.Write("calls.csv", journal);
    HistoryWindow& history = Open();
    EXPECT_EQ(history.Model().rowCount(), 12) << "the journal's ten and the log's two before it";
    EXPECT_EQ(Totals(history), "12 calls shown: The costs add up to more than this tool can count.");
    QTest::keyClicks(Control<QLineEdit>(history, "SearchEdit"), "dear");
    EXPECT_EQ(history.Model().rowCount(), 10) << "the search still works";
    EXPECT_EQ(Totals(history), "10 calls shown: The costs add up to more than this tool can count.");
    Control<QLineEdit>(history, "SearchEdit")->setText(QStringLiteral("Ann"));
    EXPECT_EQ(Totals(history), "2 calls shown, 0:00:00, 0.500");
    EXPECT_TRUE(boxes.shown.empty()) << "no box for each key";
}

// Each showing reads the files again: calls another copy of the program
// added since are there.
TEST_F(HistoryWindowTest, EachShowingReadsTheFilesAgain)
{
    HistoryWindow& history = Open();
    history.close();
    EXPECT_EQ(history.Model().rowCount(), 0) << "closed, the calls go";
    folder.Write("calls.csv",
        Journal + "2026-12-15T12:00:00+01:00,5,Other copy,9,9,COM1,,,rates.dat,0.010,answered\r\n");
    Windows().OpenHistory();
    WaitLoaded(history);
    EXPECT_EQ(Column(history, CallHistoryModel::Name).front(), "Other copy");
}

} // namespace
