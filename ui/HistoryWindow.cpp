/*
 * Shows past calls in a table with search and filter boxes, and on a second tab the costs by month
 * and the dearest numbers. Opening the window reads the journal and log bytes on the window's own
 * thread, parses them on a second one, and hands the result to the model back on the first. The
 * filter controls feed one filter to the model, whose change signal refreshes the totals and, when
 * in front, the months. Two flags, m_reading and m_loaded, decide whether a call that ends
 * meanwhile is queued, added at once or ignored. Closing lets the calls go, so the next opening
 * reads afresh.
 */
#include "ui/HistoryWindow.h"

#include "core/AtomicFile.h"
#include "core/CallJournal.h"
#include "core/CallLogReader.h"
#include "core/CostText.h"
#include "core/Errors.h"
#include "core/FileSystem.h"
#include "core/JournalFormat.h"
#include "report/HistoryExport.h"
#include "report/HistoryFilter.h"
#include "report/HistoryMonths.h"
#include "report/LengthText.h"
#include "report/ReportCalls.h"
#include "ui/CallHistoryModel.h"
#include "ui/CostChartView.h"
#include "ui/Fonts.h"
#include "ui/FormScale.h"
#include "ui/RunHandler.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <set>

namespace tellaro::ui {

namespace {

QString FromUtf8(std::string_view text)
{
    // The length is passed because a view into a larger text need not end in a zero byte.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The search's case folding: Unicode's, through Qt; ASCII the quick way.
std::string Folded(std::string_view text)
{
    // One byte of 0x80 or more means a character outside ASCII ("é" is C3 A9 in UTF-8), so the
    // whole text goes through Qt. The cast matters where char is signed: C3 would be negative
    // there and pass for ASCII.
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return FromUtf8(text).toCaseFolded().toStdString();
    return report::HistoryCalls::AsciiFold(text);
}

std::string ReadIfThere(const std::string& path, std::vector<std::string>& problems)
{
    // A file that is not there is no problem and counts as empty, as before the first call. One
    // that cannot be read counts as empty too but leaves its reason in problems, so the other
    // file's calls are still shown.
    if (!FileExists(path))
        return {};
    try {
        return report::ReadCallFile(path);
    } catch (const std::exception& e) {
        problems.push_back(e.what());
        return {};
    }
}

QString MonthName(const RegionalSettings& regional, int key)
{
    // A key is the year times 12 plus the month counted from 0. 24290 gives 24290 % 12 = 2, the
    // third month's name, and 24290 / 12 = 2024. A negative key would give a negative index, so
    // keys must be 0 or more.
    return QString::fromStdString(regional.LongMonthNames[static_cast<std::size_t>(key % 12)]) + u' '
        + QString::number(key / 12);
}

QString Money(std::int64_t thousandths, const RegionalSettings& regional)
{
    return QString::fromStdString(CurrencyAmountText(thousandths, regional));
}

QLabel* Label(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QComboBox* FilterBox(const char* name, const char* accessibleName, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(QString::fromLatin1(accessibleName));
    // The month and line boxes get most of their items after the window is first shown, when the
    // reading ends. Under Qt's default policy they would keep the width of their first showing and
    // cut longer names.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

QPushButton* Button(const char* name, const QString& text, const char* accessibleName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(QString::fromLatin1(accessibleName));
    return button;
}

} // namespace

HistoryWindow::HistoryWindow(const Services& services, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_services(services)
{
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(QStringLiteral("Call history"));
    setAccessibleName(QStringLiteral("Call history"));
    // Set before CreateControls, which takes its column widths, row height and spacing from this
    // font's metrics.
    setFont(DefaultFont());
    m_model = new CallHistoryModel(*m_services.regional, this);
    CreateControls();
    // The design size is scaled for the font in use (at a ratio of 1.5 it is 1170 by 780), then
    // raised to what the layout asks for, so that controls which need more room are not squeezed
    // at the start.
    const QSize size = FormScale::Current().Size(780, 520).expandedTo(sizeHint());
    resize(size);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(CentredWindowPosition(screen->availableGeometry(), size));
}

HistoryWindow::~HistoryWindow()
{
    // m_reader is set from the start of a reading until its finished handler runs. Destroying a
    // QThread that still runs aborts the program, so the window waits for the parsing to end,
    // however long that takes. The handler has this window as its context and so does not run once
    // the window is gone; the thread is deleted here instead.
    if (m_reader) {
        m_reader->wait();
        delete m_reader;
    }
}

void HistoryWindow::CreateControls()
{
    auto* layout = new QVBoxLayout(this);

    const QFontMetrics metrics(font());
    auto* filters = new QHBoxLayout;
    SearchEdit = new QLineEdit(this);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setAccessibleName(QStringLiteral("Search by name or number"));
    SearchEdit->setPlaceholderText(QStringLiteral("Name or number"));
    QLabel* searchLbl = Label("SearchLbl", QStringLiteral("&Search:"), this);
    searchLbl->setBuddy(SearchEdit);
    MonthBox = FilterBox("MonthBox", "Month", this);
    LineBox = FilterBox("LineBox", "Line", this);
    OutcomeBox = FilterBox("OutcomeBox", "Outcome", this);
    // This item carries no data, unlike the ones below, which carry their outcome's number.
    // ApplyFilter tells "no choice" from a choice by that, not by the item's position or text; the
    // first items of the other two boxes work the same way.
    OutcomeBox->addItem(QStringLiteral("All outcomes"));
    for (const CallOutcome outcome : { CallOutcome::Answered, CallOutcome::Busy, CallOutcome::NoAnswer,
             CallOutcome::Rejected, CallOutcome::Failed, CallOutcome::Cancelled })
        OutcomeBox->addItem(QString::fromLatin1(CallOutcomeText(outcome)), static_cast<int>(outcome));
    filters->addWidget(searchLbl);
    filters->addWidget(SearchEdit, 1);
    // Each box with its label: a screen reader names a box by its label
    // (a box itself reads as its text).
    const std::pair<QComboBox*, const char*> boxes[]
        = { { MonthBox, "Mo&nth:" }, { LineBox, "L&ine:" }, { OutcomeBox, "&Outcome:" } };
    for (const auto& [box, caption] : boxes) {
        QLabel* label = Label("", QString::fromLatin1(caption), this);
        // The name follows the box's, as in "MonthBoxLbl". The buddy below also makes the
        // caption's & letter move the focus to the box.
        label->setObjectName(box->objectName() + QStringLiteral("Lbl"));
        label->setBuddy(box);
        filters->addSpacing(metrics.height() / 2);
        filters->addWidget(label);
        filters->addWidget(box);
    }
    layout->addLayout(filters);

    Tabs = new QTabWidget(this);
    Tabs->setObjectName(QStringLiteral("Tabs"));
    Tabs->setAccessibleName(QStringLiteral("Views"));
    layout->addWidget(Tabs, 1);

    auto* callsPage = new QWidget(Tabs);
    auto* callsLayout = new QVBoxLayout(callsPage);
    CallTable = new QTableView(callsPage);
    CallTable->setObjectName(QStringLiteral("CallTable"));
    CallTable->setAccessibleName(QStringLiteral("Calls"));
    CallTable->setModel(m_model);
    CallTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    CallTable->setSelectionMode(QAbstractItemView::SingleSelection);
    CallTable->setWordWrap(false);
    CallTable->setTextElideMode(Qt::ElideRight);
    CallTable->setCornerButtonEnabled(false);
    // Rows of one height and columns sized once: nothing measures the
    // calls' texts, however many there are.
    CallTable->verticalHeader()->hide();
    CallTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    CallTable->verticalHeader()->setDefaultSectionSize(metrics.height() + metrics.height() / 2);
    QHeaderView* header = CallTable->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    // One sample text for each column, in the model's column order. A column is as wide as its
    // sample or its heading, whichever is wider, plus one text height as margin. An empty sample
    // makes the loop pass over its column. A new column in the model needs an entry here: a null
    // pointer would be read otherwise.
    const char* const widest[CallHistoryModel::ColumnCount] = { "00/00/0000 00:00:00 pm", "",
        "+00 000 0000 0000", "SIP (baresip)", "000:00:00", "international", "00000.000", "no answer" };
    for (int c = 0; c < CallHistoryModel::ColumnCount; ++c)
        if (widest[c][0] != '\0')
            CallTable->setColumnWidth(c,
                std::max(metrics.horizontalAdvance(QString::fromLatin1(widest[c])),
                    metrics.horizontalAdvance(m_model->headerData(c, Qt::Horizontal).toString()))
                    + metrics.height());
    CallTable->setColumnWidth(CallHistoryModel::Name, metrics.horizontalAdvance(QStringLiteral("M")) * 16);
    header->setSectionResizeMode(CallHistoryModel::Name, QHeaderView::Stretch);
    callsLayout->addWidget(CallTable, 1);

    auto* rowButtons = new QHBoxLayout;
    TotalsLbl = Label("TotalsLbl", QString(), callsPage);
    TotalsLbl->setAccessibleName(QStringLiteral("Totals"));
    RedialBtn = Button("RedialBtn", QStringLiteral("&Redial"), "Redial", callsPage);
    CopyBtn = Button("CopyBtn", QStringLiteral("&Copy number"), "Copy number", callsPage);
    ExportBtn = Button("ExportBtn", QStringLiteral("&Export..."), "Export the calls shown", callsPage);
    rowButtons->addWidget(TotalsLbl, 1);
    rowButtons->addWidget(RedialBtn);
    rowButtons->addWidget(CopyBtn);
    rowButtons->addWidget(ExportBtn);
    callsLayout->addLayout(rowButtons);
    Tabs->addTab(callsPage, QStringLiteral("C&alls"));

    auto* monthsPage = new QWidget(Tabs);
    auto* monthsLayout = new QVBoxLayout(monthsPage);
    EstimateLbl = Label("EstimateLbl", QString(), monthsPage);
    EstimateLbl->setAccessibleName(QStringLiteral("Estimate"));
    EstimateLbl->setWordWrap(true);
    m_chart = new CostChartView(*m_services.regional, monthsPage);
    m_chart->setObjectName(QStringLiteral("CostChart"));
    m_chart->setAccessibleName(QStringLiteral("Cost per month"));
    TopLbl = Label("TopLbl", QString(), monthsPage);
    TopLbl->setAccessibleName(QStringLiteral("Top numbers"));
    m_top = new QTableWidget(0, 4, monthsPage);
    m_top->setObjectName(QStringLiteral("TopNumbers"));
    m_top->setAccessibleName(QStringLiteral("Top numbers of the month"));
    m_top->setHorizontalHeaderLabels({ QStringLiteral("Number"), QStringLiteral("Name"),
        QStringLiteral("Calls"), QStringLiteral("Cost") });
    m_top->verticalHeader()->hide();
    m_top->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_top->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_top->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the line above, which sets the mode of all columns at once and would undo this
    // one. The name column takes the width the others leave.
    m_top->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    TopLbl->setBuddy(m_top);
    monthsLayout->addWidget(EstimateLbl);
    monthsLayout->addWidget(m_chart, 2);
    monthsLayout->addWidget(TopLbl);
    monthsLayout->addWidget(m_top, 1);
    Tabs->addTab(monthsPage, QStringLiteral("&Months"));

    NoticeLbl = Label("NoticeLbl", QString(), this);
    NoticeLbl->setAccessibleName(QStringLiteral("Notice"));
    NoticeLbl->setWordWrap(true);
    NoticeLbl->hide();
    layout->addWidget(NoticeLbl);

    connect(SearchEdit, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    for (QComboBox* box : { MonthBox, LineBox, OutcomeBox })
        connect(box, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
    // Working out the months goes through all calls, so it is put off while the calls are in
    // front. Index 1 is the months' tab because it was added second; changing the order of the
    // addTab calls would break this test and the one below, which catches up when the user turns
    // to that tab.
    connect(m_model, &CallHistoryModel::ShownChanged, this, [this] {
        ShowTotals();
        if (Tabs->currentIndex() == 1)
            ShowMonths();
    });
    connect(Tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            ShowMonths();
    });
    connect(m_chart, &CostChartView::MonthClicked, this, [this](int key) {
        // A month of the chart without an item in the box gives -1, and the click then does
        // nothing. Otherwise the changed index runs ApplyFilter through the box's own signal.
        const int item = MonthBox->findData(key);
        if (item >= 0)
            MonthBox->setCurrentIndex(item);
    });
    connect(RedialBtn, &QPushButton::clicked, this, [this] { Redial(); });
    connect(CallTable, &QAbstractItemView::activated, this, [this] { Redial(); });
    connect(CopyBtn, &QPushButton::clicked, this, [this] { CopyNumber(); });
    connect(ExportBtn, &QPushButton::clicked, this, [this] { Export(); });
    const auto rowChosen = [this] {
        const bool row = CurrentRow() >= 0;
        RedialBtn->setEnabled(row);
        CopyBtn->setEnabled(row);
    };
    // setModel gives the table a new selection model, so this connection has to come after it;
    // made earlier, it would listen to the wrong object.
    connect(CallTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this, rowChosen);
    // The newest call shown is the current row, so that Redial and Copy
    // number act on something from the start.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this, rowChosen] {
        // This handler was connected after setModel, so the table has dealt with the reset before
        // a row is chosen here. Resetting a selection model emits no signal, so rowChosen is also
        // called directly; an emptied table would otherwise leave the buttons enabled.
        if (m_model->rowCount() > 0)
            CallTable->setCurrentIndex(m_model->index(0, 0));
        rowChosen();
    });
    rowChosen();
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
        SearchEdit->setFocus();
        SearchEdit->selectAll();
    });
    connect(
        new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] { close(); });

    // Comes last because it ends in ApplyFilter, which reads the search text and all three boxes.
    FillFilterBoxes();
    ShowTotals();
}

void HistoryWindow::Guard(const std::function<void()>& handler)
{
    RunHandler(*m_services.boxes, handler);
}

void HistoryWindow::Open()
{
    // A window already showing keeps its calls and just comes to the front. If it was closed
    // during a reading and is opened again before the end, that reading is used: a second one
    // would overwrite m_reader while the first thread still runs.
    if (!isVisible() && !m_reading)
        StartReading();
    show();
    raise();
    activateWindow();
}

void HistoryWindow::StartReading()
{
    m_loaded = false;
    m_reading = true;
    m_endedWhileReading.clear();
    m_readProblems.clear();
    m_model->SetCalls(nullptr);
    // The bytes now, on this thread: a call that ends from here on is not in
    // them and is added as it ends.
    std::string journal = ReadIfThere(m_services.programFolder + JournalFileName, m_readProblems);
    // The file name is joined straight to the folder, so programFolder has to end with a
    // separator.
    std::string log = ReadIfThere(m_services.programFolder + "Log.txt", m_readProblems);
    // Fetched right after the file bytes, with no return to the event loop between, so that both
    // describe the same moment. The journal may be null, and the list then stays empty.
    std::vector<std::string> unsaved;
    if (m_services.journal)
        unsaved = m_services.journal->UnsavedRecords();
    ShowNotice();

    // Shared by the thread and the finished handler, so they live until both are done with them.
    // The thread writes them before it finishes and the handler reads them afterwards, so no lock
    // is needed. The thread uses no member of the window: the texts are moved into it and the
    // regional settings copied.
    auto result = std::make_shared<std::shared_ptr<report::HistoryCalls>>();
    auto failure = std::make_shared<std::string>();
    m_reader
        = QThread::create([journal = std::move(journal), log = std::move(log), unsaved = std::move(unsaved),
                              regional = *m_services.regional, result, failure] {
              // An exception that left the thread's function would end the process, so its text is
              // carried over to the notice instead. bad_alloc is itself a std::exception and has
              // to be caught first to get its own wording.
              try {
                  auto calls = std::make_shared<report::HistoryCalls>(Folded);
                  calls->Read(journal, unsaved, log, CallLogReader(regional));
                  *result = std::move(calls);
              } catch (const std::bad_alloc&) {
                  *failure = "Out of memory";
              } catch (const std::exception& e) {
                  *failure = e.what();
              }
          });
    // With the window as context, the handler runs on the window's thread, where it may touch the
    // model and the controls.
    connect(m_reader, &QThread::finished, this, [this, result, failure] {
        m_reader->deleteLater();
        m_reader = nullptr;
        if (!failure->empty())
            m_readProblems.push_back(*failure);
        // After a failure an empty set of calls goes through the same path, so the window leaves
        // its reading state, shows the reason and can still take calls that end later.
        Finished(*result ? *result : std::make_shared<report::HistoryCalls>(Folded));
    });
    // Started after the connection is made, so that even a very short reading cannot finish
    // unnoticed.
    m_reader->start();
}

void HistoryWindow::Finished(std::shared_ptr<report::HistoryCalls> calls)
{
    m_reading = false;
    if (!isVisible()) {
        m_endedWhileReading.clear();
        return; // closed meanwhile: the calls go
    }
    Guard([&] {
        // Added before the model gets the calls, so they are part of its first filtering and
        // totals, and of the months and lines that FillFilterBoxes collects.
        for (const CallRecord& record : m_endedWhileReading)
            calls->Add(record);
    });
    m_endedWhileReading.clear();
    m_loaded = true;
    m_model->SetCalls(std::move(calls));
    // Needs the model's calls, so it follows SetCalls. LoadFinished is emitted last, when the
    // boxes, the table and the notice all show the new calls.
    FillFilterBoxes();
    ShowNotice();
    emit LoadFinished();
}

void HistoryWindow::CallEnded(const CallRecord& record)
{
    // During a reading the model has no calls to add to, so the record waits for Finished. With
    // neither flag set the window is closed, and the call is left to the next opening's reading.
    if (m_reading) {
        m_endedWhileReading.push_back(record);
        return;
    }
    if (!m_loaded)
        return;
    Guard([&] {
        m_model->AddCall(record);
        // The added call is looked up at the end of the list, Size() - 1, because AddFilterItems
        // needs the stored form, whose line text is fetched through the calls.
        AddFilterItems(m_model->Calls()->At(m_model->Calls()->Size() - 1));
    });
}

void HistoryWindow::FillFilterBoxes()
{
    // The choices are kept by their data, since positions shift when months or lines are added. A
    // choice no longer in the list gives -1 from findData, which max turns into 0, the "All" item.
    const QVariant month = MonthBox->currentData();
    const QVariant line = LineBox->currentData();
    {
        // Clearing a box and adding its first item change its index. Unblocked, they would filter
        // the calls several times over with half-filled boxes; instead ApplyFilter runs once at
        // the end.
        const QSignalBlocker quietMonths(MonthBox);
        const QSignalBlocker quietLines(LineBox);
        MonthBox->clear();
        MonthBox->addItem(QStringLiteral("All months"));
        LineBox->clear();
        LineBox->addItem(QStringLiteral("All lines"));
        if (const report::HistoryCalls* calls = m_model->Calls()) {
            std::set<int> months;
            std::set<std::string> lines;
            for (std::size_t i = 0; i < calls->Size(); ++i) {
                const report::HistoryCalls::Call& call = calls->At(i);
                months.insert(report::MonthKey(call.date));
                // Calls from the log add no item to the line box; AddFilterItems keeps to the same
                // rule.
                if (!call.fromLog)
                    lines.insert(std::string(calls->Text(call.line)));
            }
            for (auto it = months.rbegin(); it != months.rend(); ++it)
                MonthBox->addItem(MonthName(*m_services.regional, *it), *it);
            for (const std::string& text : lines)
                LineBox->addItem(QString::fromStdString(text), QString::fromStdString(text));
        }
        MonthBox->setCurrentIndex(std::max(0, MonthBox->findData(month)));
        LineBox->setCurrentIndex(std::max(0, LineBox->findData(line)));
    }
    ApplyFilter();
}

void HistoryWindow::AddFilterItems(const report::HistoryCalls::Call& call)
{
    const int key = report::MonthKey(call.date);
    if (MonthBox->findData(key) < 0) {
        // Months newest first, after "All months".
        int at = 1;
        // With 24290 and 24288 in the box, 24289 passes the first, stops at the second and is
        // inserted at 2, between them.
        while (at < MonthBox->count() && MonthBox->itemData(at).toInt() > key)
            ++at;
        // An item put in above the chosen one raises the current index though the choice is the
        // same. The blocker keeps that from filtering all calls again.
        const QSignalBlocker quiet(MonthBox);
        MonthBox->insertItem(at, MonthName(*m_services.regional, key), key);
    }
    const QString line = FromUtf8(m_model->Calls()->Text(call.line));
    if (!call.fromLog && LineBox->findData(line) < 0) {
        int at = 1;
        // Compared as UTF-8 bytes, the order of the std::set in FillFilterBoxes. QString compares
        // UTF-16 units, which sort some rare characters differently, and an added line could then
        // land out of place.
        while (at < LineBox->count() && LineBox->itemData(at).toString().toStdString() < line.toStdString())
            ++at;
        const QSignalBlocker quiet(LineBox);
        LineBox->insertItem(at, line, line);
    }
}

void HistoryWindow::ApplyFilter()
{
    report::HistoryFilter filter;
    filter.search = SearchEdit->text().toStdString();
    // An "All" item has no data, which leaves that part of the filter unset. The filter is built
    // anew from the controls each time, so nothing of an earlier choice lingers.
    if (MonthBox->currentData().isValid())
        filter.month = MonthBox->currentData().toInt();
    if (LineBox->currentData().isValid())
        filter.line = LineBox->currentData().toString().toStdString();
    if (OutcomeBox->currentData().isValid())
        filter.outcome = static_cast<CallOutcome>(OutcomeBox->currentData().toInt());
    m_model->SetFilter(filter);
}

void HistoryWindow::ShowTotals()
{
    const report::Tally& totals = m_model->Totals();
    QString text;
    if (!m_loaded && m_reading)
        text = QStringLiteral("Reading the calls...");
    else if (!m_model->TotalsProblem().empty())
        text = QString::number(totals.calls) + QStringLiteral(" calls shown: ")
            + QString::fromStdString(WithFullStop(m_model->TotalsProblem()));
    else
        text = QString::number(totals.calls)
            + (totals.calls == 1 ? QStringLiteral(" call") : QStringLiteral(" calls"))
            + QStringLiteral(" shown, ") + QString::fromStdString(report::LengthText(totals.seconds))
            + QStringLiteral(", ") + Money(totals.cost, *m_services.regional);
    TotalsLbl->setText(text);
    // The label's fixed accessible name, "Totals", stands in for its text with a screen reader, so
    // the text is given again as the description. The other labels with changing texts do the
    // same.
    TotalsLbl->setAccessibleDescription(text);
}

void HistoryWindow::ShowMonths()
{
    const report::HistoryCalls* calls = m_model->Calls();
    const RegionalSettings& regional = *m_services.regional;
    Guard([&] {
        const LocalDateTime now = m_services.clock->Now();
        const CallDate today { now.Year, now.Month, now.Day };
        report::HistoryMonths view;
        if (calls) {
            // The chart is of every month: the month filter picks the numbers'.
            report::HistoryFilter everyMonth = m_model->Filter();
            everyMonth.month.reset();
            view = report::MonthsOf(
                *calls, report::SelectCalls(*calls, everyMonth), today, m_model->Filter().month, TopNumbers);
        } else {
            // Without calls the view is made from an empty set, so the chart and the estimate are
            // still filled in for today's month.
            view = report::MonthsOf(report::HistoryCalls(), {}, today, std::nullopt, TopNumbers);
        }
        m_chart->SetMonths(view.months);
        const int current = report::MonthKey(today);
        const QString text = MonthName(regional, current) + QStringLiteral(" so far: ")
            + Money(view.costSoFar, regional) + QStringLiteral(" in ") + QString::number(view.daysPassed)
            + QStringLiteral(" of ") + QString::number(view.daysInMonth)
            + QStringLiteral(" days; at that pace ") + Money(view.estimate, regional)
            + QStringLiteral(" by the end of the month");
        EstimateLbl->setText(text);
        EstimateLbl->setAccessibleDescription(text);
        // topMonth counts from 1 and a key's month from 0, hence the - 1. December 2024 is 2024 x
        // 12 + 12 - 1 = 24299; without it the key would be 24300, January 2025.
        const QString top = QStringLiteral("The dearest numbers of ")
            + MonthName(regional, view.topYear * 12 + view.topMonth - 1) + u':';
        TopLbl->setText(top);
        TopLbl->setAccessibleDescription(top);
        m_top->setRowCount(static_cast<int>(view.top.size()));
        for (int row = 0; row < static_cast<int>(view.top.size()); ++row) {
            const report::HistoryMonths::Number& n = view.top[static_cast<std::size_t>(row)];
            const QString cells[4] = { QString::fromStdString(n.number), QString::fromStdString(n.name),
                QString::number(n.calls), Money(n.cost, regional) };
            for (int c = 0; c < 4; ++c) {
                auto* item = new QTableWidgetItem(cells[c]);
                if (c >= 2)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                // The table takes ownership of the item and deletes the one that was in the cell,
                // so filling it again leaks nothing. Surplus rows went with setRowCount.
                m_top->setItem(row, c, item);
            }
        }
    });
}

QString HistoryWindow::EstimateText() const
{
    return EstimateLbl->text();
}

void HistoryWindow::ShowNotice()
{
    QStringList lines;
    if (m_reading)
        lines << QStringLiteral("Reading the calls...");
    for (const std::string& problem : m_readProblems)
        lines << QString::fromStdString(problem);
    if (const report::HistoryCalls* calls = m_model->Calls(); calls && calls->ProblemCount() > 0) {
        const report::HistoryCalls::Problem& first = calls->Problems().front();
        QString text = QString::number(calls->ProblemCount())
            + (calls->ProblemCount() == 1 ? QStringLiteral(" line could not be read and is not shown")
                                          : QStringLiteral(" lines could not be read and are not shown"))
            + QStringLiteral(" (") + QString::fromStdString(first.file);
        if (first.line != 0)
            text += QStringLiteral(", line ") + QString::number(first.line);
        text += QStringLiteral(": ") + QString::fromStdString(first.reason) + u')';
        lines << text;
    }
    NoticeLbl->setText(lines.join(u'\n'));
    NoticeLbl->setAccessibleDescription(NoticeLbl->text());
    NoticeLbl->setVisible(!lines.isEmpty());
    // The totals' text also depends on m_reading, so it is renewed whenever the notice is.
    ShowTotals();
}

int HistoryWindow::CurrentRow() const
{
    const QModelIndex current = CallTable->currentIndex();
    // -1 stands for no row; Redial and CopyNumber then do nothing, and rowChosen disables their
    // buttons.
    return current.isValid() && current.row() < m_model->rowCount() ? current.row() : -1;
}

void HistoryWindow::Redial()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    const report::HistoryCalls::Call& call = m_model->CallAt(row);
    // The window does not dial: it passes on the stored name and number, and whoever is connected
    // to the signal acts on them.
    emit RedialRequested(
        FromUtf8(m_model->Calls()->Text(call.name)), FromUtf8(m_model->Calls()->Text(call.number)));
}

void HistoryWindow::CopyNumber()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    // Copies the number as the table's cell words it, whereas Redial passes the stored one.
    QGuiApplication::clipboard()->setText(m_model->CellText(m_model->CallAt(row), CallHistoryModel::Number));
}

void HistoryWindow::ExportTo(const std::string& path) const
{
    const report::HistoryCalls* calls = m_model->Calls();
    // Writes the calls that pass the current filter, not all that were read. Without calls the
    // export is made from an empty set.
    WriteFileAtomically(path,
        calls ? report::HistoryCsv(*calls, m_model->Shown())
              : report::HistoryCsv(report::HistoryCalls(), {}));
}

void HistoryWindow::Export()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export the calls shown"),
        QString::fromStdString(m_services.programFolder) + QStringLiteral("calls-shown.csv"),
        QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (path.isEmpty())
        return;
    // The calls are looked up after the dialog closes. Its event loop lets calls end and join the
    // table meanwhile, and those are exported too if the filter shows them.
    Guard([&] { ExportTo(path.toStdString()); });
}

void HistoryWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    // The calls go; the next showing reads the files again.
    m_loaded = false;
    // A reading still under way is not stopped here. Its calls are dropped in Finished if the
    // window is still closed by then.
    m_model->SetCalls(nullptr);
    QWidget::closeEvent(event);
}

} // namespace tellaro::ui
