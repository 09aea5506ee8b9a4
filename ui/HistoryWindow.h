#pragma once

#include "core/CallRecord.h"
#include "core/IClock.h"
#include "core/MessageBoxes.h"
#include "core/RegionalSettings.h"
#include "dialer/ICallSessionObserver.h"
#include "report/HistoryCalls.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class QThread;

namespace tellaro {
class CallJournal;
}

namespace tellaro::ui {

class CallHistoryModel;
class CostChartView;

// The history window: every call of the journal "calls.csv", newest first,
// and the lines of "Log.txt" from before the journal (report::HistoryCalls
// says which), with a search by name or number as one types, filters by
// month, line and outcome, and the totals of the calls shown; a month view
// (the cost of the last twelve months as a chart, the current month's
// estimate to its end, the month's dearest numbers); per row Redial and Copy
// number, and the export of the rows shown as CSV.
//
// Each showing reads both files once: their bytes on the window's thread (a
// call that ends after that is added as it ends, never twice), the calls
// made of them on a thread of its own, so that a large journal never holds
// the window up. While the window is shown it follows the session: a call
// that ends appears at once (CallEnded), without reading the file again.
// Hidden, it lets the calls go.
class HistoryWindow : public QWidget, public ICallSessionObserver
{
    Q_OBJECT
public:
    struct Services
    {
        std::string programFolder; // ends with a separator
        IMessageBoxes* boxes = nullptr;
        const IClock* clock = nullptr;
        const RegionalSettings* regional = nullptr;
        // The journal's records not written yet, shown with the file's.
        const CallJournal* journal = nullptr;
    };

    // How many numbers the month view lists.
    static constexpr std::size_t TopNumbers = 10;

    explicit HistoryWindow(const Services& services, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    // Shows the window (reading the files when it is not shown yet) and
    // brings it to the front.
    void Open();
    // True once the calls of the last reading are in the table.
    bool Loaded() const { return m_loaded; }

    // Writes the rows shown to `path` as CSV (report/HistoryExport.h).
    // Throws FileError when it cannot be written.
    void ExportTo(const std::string& path) const;

    CallHistoryModel& Model() { return *m_model; }
    CostChartView& Chart() { return *m_chart; }
    // The estimate's text, and the month view's numbers as shown.
    QString EstimateText() const;
    QTableWidget& TopNumberTable() { return *m_top; }

    // ICallSessionObserver
    void ShowCall(const CallView& view) override { (void)view; }
    void CallEnded(const CallRecord& record) override;

signals:
    // Redial: the row's entry to be shown in the main window (nothing is
    // dialled). UTF-8 name and number.
    void RedialRequested(const QString& name, const QString& number);
    // The calls of a reading are in the table.
    void LoadFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void StartReading();
    void Finished(std::shared_ptr<report::HistoryCalls> calls);
    void ApplyFilter();
    void FillFilterBoxes();
    void AddFilterItems(const report::HistoryCalls::Call& call);
    void ShowTotals();
    void ShowMonths();
    void ShowNotice();
    void Redial();
    void CopyNumber();
    void Export();
    int CurrentRow() const;
    void Guard(const std::function<void()>& handler);

    Services m_services;
    CallHistoryModel* m_model = nullptr;
    bool m_loaded = false;
    bool m_reading = false;
    QThread* m_reader = nullptr;
    // Calls that ended while the files were read.
    std::vector<CallRecord> m_endedWhileReading;
    std::vector<std::string> m_readProblems;

    QLineEdit* SearchEdit = nullptr;
    QComboBox* MonthBox = nullptr;
    QComboBox* LineBox = nullptr;
    QComboBox* OutcomeBox = nullptr;
    QTabWidget* Tabs = nullptr;
    QTableView* CallTable = nullptr;
    QLabel* TotalsLbl = nullptr;
    QLabel* NoticeLbl = nullptr;
    QPushButton* RedialBtn = nullptr;
    QPushButton* CopyBtn = nullptr;
    QPushButton* ExportBtn = nullptr;
    CostChartView* m_chart = nullptr;
    QLabel* EstimateLbl = nullptr;
    QLabel* TopLbl = nullptr;
    QTableWidget* m_top = nullptr;
};

} // namespace tellaro::ui
