#include "ui/ResponseForm.h"

#include "core/CallLog.h"
#include "core/FinishCall.h"
#include "dialer/LineCall.h"
#include "ui/FitToText.h"
#include "ui/Fonts.h"
#include "ui/FormScale.h"
#include "ui/MainForm.h"
#include "ui/PushButton.h"
#include "ui/RunHandler.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <utility>

namespace tellaro::ui {

namespace {

QLabel* PanelLabel(QWidget* panel, const char* name, const char* text, int left, int width, bool centred)
{
    auto* label = new QLabel(QString::fromLatin1(text), panel);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(FormScale::Current().Rect(left, 5, width, 20));
    label->setFont(DefaultFont(16, true));
    if (centred)
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

} // namespace

TResponseForm::TResponseForm(const Services& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_data(*services.callData)
    , m_boxes(*services.boxes)
{
    setObjectName(QStringLiteral("ResponseForm"));
    setWindowTitle(QStringLiteral("Response"));
    setFont(DefaultFont());
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    // Outer size 254 x 170 with the usual frame: a client area of 246 x 143.
    const FormScale scale = FormScale::Current();
    resize(scale.Size(246, 143));

    StartBtn = new PushButton(QStringLiteral("Start Timer"), this);
    StartBtn->setObjectName(QStringLiteral("StartBtn"));
    StartBtn->setGeometry(scale.Rect(24, 8, 201, 49));
    StartBtn->setFont(DefaultFont(13, true));
    connect(StartBtn, &QPushButton::clicked, this, [this] { Guard([this] { StartBtnClick(); }); });

    Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setGeometry(scale.Rect(32, 64, 185, 33));
    Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    HrsLbl = PanelLabel(Panel, "HrsLbl", "Hrs", 16, 29, true);
    Seperator2Lbl = PanelLabel(Panel, "Seperator2Lbl", ":", 56, 6, false);
    MinsLbl = PanelLabel(Panel, "MinsLbl", "Mins", 72, 38, true);
    Seperator1Lbl = PanelLabel(Panel, "Seperator1Lbl", ":", 120, 6, false);
    SecsLbl = PanelLabel(Panel, "SecsLbl", "Secs", 136, 41, true);

    // The doubled ampersand shows as one; the caption has no access key.
    ReturnBtn = new PushButton(QStringLiteral("Stop Timer && Return"), this);
    ReturnBtn->setObjectName(QStringLiteral("ReturnBtn"));
    ReturnBtn->setGeometry(scale.Rect(32, 104, 185, 25));
    ReturnBtn->setFont(DefaultFont(13, true));
    connect(ReturnBtn, &QPushButton::clicked, this, [this] { Guard([this] { ReturnBtnClick(); }); });

    // Names a screen reader says. The count is read as one time, "0:01:05",
    // not as three numbers.
    StartBtn->setAccessibleName(QStringLiteral("Start Timer"));
    ReturnBtn->setAccessibleName(QStringLiteral("Stop Timer & Return"));
    Panel->setAccessibleName(QStringLiteral("Call time"));
    HrsLbl->setAccessibleName(QStringLiteral("Hours"));
    MinsLbl->setAccessibleName(QStringLiteral("Minutes"));
    SecsLbl->setAccessibleName(QStringLiteral("Seconds"));

    setTabOrder(StartBtn, ReturnBtn);
    setTabOrder(ReturnBtn, Panel);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, [this] { Guard([this] { TimerTimer(); }); });
}

bool TResponseForm::Guard(const std::function<void()>& handler)
{
    return RunHandler(m_boxes, handler);
}

bool TResponseForm::Counting() const
{
    return Timer->isActive();
}

void TResponseForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return; // the window came back from being minimised: not a new showing
    if (!m_shownBefore) {
        // Centred the first time; afterwards where the user left it. The
        // usual frame is the desktop's and does not grow with the font.
        m_shownBefore = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center()
                - QPoint((width() + 254 - 246) / 2, (height() + 170 - 143) / 2));
    }
    Guard([this] { FormShow(); });
}

void TResponseForm::FormShow()
{
    m_data.LogPath = m_services.programFolder + std::string(CallLog::FileName);
    m_log.LoadOrStart(m_data.LogPath);
    m_data.Secs = 0;
    m_data.Mins = 0;
    m_data.Hrs = 0;
    // On a line the network starts the count, never the user.
    StartBtn->setEnabled(!m_lineCall);
    ShowElapsed();
    if (!m_lineCall && m_data.DialResult == "OK")
        StartBtnClick();
}

void TResponseForm::StartBtnClick()
{
    // The count starts at one second, not at zero.
    m_data.Secs = 1;
    m_data.Mins = 0;
    m_data.Hrs = 0;
    ShowElapsed();
    Timer->start();
    StartBtn->setEnabled(false);
}

void TResponseForm::TimerTimer()
{
    m_data.Secs += 1;
    if (m_data.Secs == 60) {
        m_data.Secs = 0;
        m_data.Mins += 1;
    }
    if (m_data.Mins == 60) {
        m_data.Mins = 0;
        m_data.Hrs += 1;
    }
    ShowElapsed();
}

void TResponseForm::ShowElapsed()
{
    for (const auto& [label, value] : { std::pair { SecsLbl, m_data.Secs },
             std::pair { MinsLbl, m_data.Mins }, std::pair { HrsLbl, m_data.Hrs } }) {
        SetTextAndFit(label, QString::number(value));
    }
    Panel->setAccessibleDescription(QStringLiteral("%1:%2:%3")
                                        .arg(m_data.Hrs)
                                        .arg(m_data.Mins, 2, 10, QLatin1Char('0'))
                                        .arg(m_data.Secs, 2, 10, QLatin1Char('0')));
}

void TResponseForm::ReturnBtnClick()
{
    Timer->stop();
    // A call still up on a line is hung up first; the line's word that it
    // ended finishes it (FinishLineCall, or back without a log line when it
    // was never answered). The count has stopped now.
    if (m_lineCall && !m_lineCall->Over()) {
        m_lineCall->HangUp();
        return;
    }
    FinishCall(m_data, m_log, *m_services.regional, m_boxes);
    ReturnToMain();
}

void TResponseForm::ShowLineCall(LineCall& call)
{
    m_lineCall = &call;
    // Off before showing, so that it stays off when the showing's handler
    // stops early (a log that cannot be read).
    StartBtn->setEnabled(false);
    show();
}

void TResponseForm::FinishLineCall()
{
    // The call is over: what Stop Timer & Return does with any call.
    ReturnBtnClick();
}

void TResponseForm::ReturnToMain()
{
    m_lineCall = nullptr;
    hide();
    if (m_mainForm) {
        m_mainForm->show();
        m_mainForm->SetStatusText({});
    }
}

void TResponseForm::closeEvent(QCloseEvent* event)
{
    // The close box finishes the call like the return button. When finishing
    // fails (the error has been shown, the call stays unsaved in the held
    // log), the close box still brings the main window back, so the user is
    // never held in the call window; the return button retries instead.
    event->ignore();
    if (!isVisible())
        return;
    if (!Guard([this] { ReturnBtnClick(); }))
        ReturnToMain();
}

} // namespace tellaro::ui
