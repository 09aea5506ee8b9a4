#pragma once

#include "core/MessageBoxes.h"
#include "dialer/ICallSessionObserver.h"

#include <QWidget>

#include <cstdint>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace tellaro {
class CallSession;
}

namespace tellaro::ui {

// The call window: shows the call's count in hours, minutes and seconds, and
// on the lines that report their progress who is called and how the call
// stands (its caption, and its accessible name and description). Its buttons,
// timer and close box are the call's session's events; it shows what the
// session says. It is hidden, never destroyed, between calls.
class TResponseForm : public QWidget, public ICallSessionObserver
{
    Q_OBJECT
public:
    struct Services
    {
        IMessageBoxes* boxes = nullptr;
    };

    explicit TResponseForm(const Services& services, QWidget* parent = nullptr);

    // The owner of the call shown; it must outlive the window's handlers
    // (none: the buttons do nothing).
    void SetSession(CallSession* session) { m_session = session; }

    // Handlers.
    void StartBtnClick();
    void TimerTimer();
    void ReturnBtnClick();

    // The count's labels show hours, minutes and seconds.
    void ShowElapsed(std::int32_t hrs, std::int32_t mins, std::int32_t secs);

    bool Counting() const;

    // ICallSessionObserver
    void ShowCall(const CallView& view) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override; // FormClose

private:
    bool Guard(const std::function<void()>& handler);

    Services m_services;
    IMessageBoxes& m_boxes;
    CallSession* m_session = nullptr;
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
