#include "ui/ResponseForm.h"

#include "dialer/CallSession.h"
#include "ui/FitToText.h"
#include "ui/Fonts.h"
#include "ui/FormScale.h"
#include "ui/PushButton.h"
#include "ui/RunHandler.h"
#include "ui/WindowPlacement.h"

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
    // Never early: on a line that reports its progress each tick shows the
    // seconds begun since the answer, which a tick a little before the whole
    // second would show one short.
    Timer->setTimerType(Qt::PreciseTimer);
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
    if (event->spontaneous() || m_shownBefore)
        return; // back from being minimised, or shown before: where the user left it
    // Centred the first time. The usual frame is the desktop's and does not
    // grow with the font.
    m_shownBefore = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(CentredWindowPosition(screen->availableGeometry(), size() + QSize(254 - 246, 170 - 143)));
}

void TResponseForm::StartBtnClick()
{
    if (m_session)
        m_session->StartTimer();
}

void TResponseForm::TimerTimer()
{
    if (m_session)
        m_session->Tick();
}

void TResponseForm::ReturnBtnClick()
{
    if (m_session)
        m_session->Stop();
}

void TResponseForm::ShowCall(const CallView& view)
{
    const QString caption = QString::fromStdString(view.caption);
    if (windowTitle() != caption)
        setWindowTitle(caption);
    // On a line that reports its progress, a screen reader hears who is
    // called and how the call stands as it changes.
    const QString name = view.state.empty() ? QString() : caption;
    if (accessibleName() != name)
        setAccessibleName(name);
    const QString state = QString::fromStdString(view.state);
    if (accessibleDescription() != state)
        setAccessibleDescription(state);

    StartBtn->setEnabled(view.startEnabled);
    if (view.callWindow)
        ShowElapsed(view.hrs, view.mins, view.secs);
    if (!view.counting)
        Timer->stop();
    else if (!Timer->isActive())
        Timer->start();
    if (view.callWindow != isVisible())
        setVisible(view.callWindow);
}

void TResponseForm::ShowElapsed(std::int32_t hrs, std::int32_t mins, std::int32_t secs)
{
    for (const auto& [label, value] :
        { std::pair { SecsLbl, secs }, std::pair { MinsLbl, mins }, std::pair { HrsLbl, hrs } }) {
        SetTextAndFit(label, QString::number(value));
    }
    Panel->setAccessibleDescription(QStringLiteral("%1:%2:%3")
                                        .arg(hrs)
                                        .arg(mins, 2, 10, QLatin1Char('0'))
                                        .arg(secs, 2, 10, QLatin1Char('0')));
}

void TResponseForm::closeEvent(QCloseEvent* event)
{
    // The close box ends the call as the return button does, but a finish
    // that fails still brings the main window back (the session sees to
    // that), so the user is never held in the call window. The window is
    // hidden by the session, never closed.
    event->ignore();
    if (isVisible() && m_session)
        Guard([this] { m_session->CallWindowClosed(); });
}

} // namespace tellaro::ui
