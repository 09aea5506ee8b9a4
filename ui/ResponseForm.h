#pragma once

#include "core/CallData.h"
#include "core/CallLog.h"
#include "core/MessageBoxes.h"
#include "core/RegionalSettings.h"

#include <QWidget>

#include <functional>
#include <string>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace tellaro {
class LineCall;
}

namespace tellaro::ui {

class TMainForm;

// The call window: counts the call's hours, minutes and seconds, and on
// stopping works out the cost, logs the call and brings the main window back.
// It is hidden, never destroyed, between calls, so the log's lines it holds
// stay from one call to the next.
class TResponseForm : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        std::string programFolder; // ends with a separator
        IMessageBoxes* boxes = nullptr;
        RegionalSettings* regional = nullptr;
        TCallData* callData = nullptr;
    };

    explicit TResponseForm(const Services& services, QWidget* parent = nullptr);

    void SetMainForm(TMainForm* form) { m_mainForm = form; }

    // Handlers.
    void FormShow();
    void StartBtnClick();
    void TimerTimer();
    void ReturnBtnClick();

    // Steps.
    void ShowElapsed();
    void ReturnToMain();

    // A call on a line that reports its progress (it must outlive the
    // window's showing of it): the window is shown with Start Timer off, as
    // the network starts the count (StartBtnClick when the far end answers);
    // Stop Timer & Return and the close box hang the call up while it is not
    // over.
    void ShowLineCall(LineCall& call);
    // The answered call on the line ended: the count stops, the call is
    // priced and logged as Stop Timer & Return does, the main window comes
    // back. An error leaves the window shown for Stop Timer & Return to
    // finish the call again.
    void FinishLineCall();

    const CallLog& Log() const { return m_log; }
    bool Counting() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override; // FormClose

private:
    bool Guard(const std::function<void()>& handler);

    Services m_services;
    TCallData& m_data;
    IMessageBoxes& m_boxes;
    TMainForm* m_mainForm = nullptr;
    LineCall* m_lineCall = nullptr; // the call shown, when it is on a line
    CallLog m_log;
    bool m_shownBefore = false;

    QPushButton* StartBtn = nullptr;
    QFrame* Panel = nullptr;
    QLabel* HrsLbl = nullptr;
    QLabel* Seperator2Lbl = nullptr;
    QLabel* MinsLbl = nullptr;
    QLabel* Seperator1Lbl = nullptr;
    QLabel* SecsLbl = nullptr;
    QPushButton* ReturnBtn = nullptr;
    QTimer* Timer = nullptr;
};

} // namespace tellaro::ui
