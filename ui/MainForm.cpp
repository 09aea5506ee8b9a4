#include "ui/MainForm.h"

#include "core/Cp1252.h"
#include "core/DateTimeText.h"
#include "core/FileSystem.h"
#include "core/PricePreview.h"
#include "core/Rates.h"
#include "core/Settings.h"
#include "core/TariffFiles.h"
#include "db/PhoneBookFiles.h"
#include "dialer/CallSession.h"
#include "dialer/ICallLineSource.h"
#include "dialer/PortBoxItem.h"
#include "ui/DBEdit.h"
#include "ui/DBGrid.h"
#include "ui/DBNavigator.h"
#include "ui/FitToText.h"
#include "ui/Fonts.h"
#include "ui/FormScale.h"
#include "ui/PortComboBox.h"
#include "ui/PushButton.h"
#include "ui/RegionalSettingsReader.h"
#include "ui/RunHandler.h"
#include "ui/WindowPlacement.h"

#include <QCheckBox>

#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <iterator>

namespace tellaro::ui {

namespace {

QString QStringFromCp1252(const AnsiString& text)
{
    return QString::fromStdString(Cp1252ToUtf8(text));
}

AnsiString Cp1252FromQString(const QString& text)
{
    return Utf8ToCp1252Lossy(text.toStdString());
}

template <typename T> T* Place(T* control, const char* name, int left, int top, int width, int height)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(FormScale::Current().Rect(left, top, width, height));
    return control;
}

QLabel* BoldLabel(
    QWidget* parent, const char* name, const char* text, int left, int top, int width, int height)
{
    auto* label = Place(new QLabel(QString::fromLatin1(text), parent), name, left, top, width, height);
    label->setFont(DefaultFont(11, true));
    return label;
}

QCheckBox* BoldCheck(
    QWidget* parent, const char* name, const char* text, int left, int top, int width, int height)
{
    auto* box = Place(new QCheckBox(QString::fromLatin1(text), parent), name, left, top, width, height);
    box->setFont(DefaultFont(11, true));
    return box;
}

// The carrier box is captioned with the carrier's name alone: the reader
// says what the box is as well. The caption's access-key marks are not read.
QString CarrierAccessibleName(QString caption)
{
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(u'&');
    caption.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return QStringLiteral("Carrier: ") + caption;
}

} // namespace

TMainForm::TMainForm(const Services& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_data(*services.callData)
    , m_boxes(*services.boxes)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Tellaro"));
    setFont(DefaultFont());
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    // The window's outer size is 722 x 576 with the usual frame: its client
    // area is 714 x 549. The frame is the desktop's and does not grow with
    // the font.
    resize(FormScale::Current().Size(714, 549));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(CentredWindowPosition(screen->availableGeometry(), size() + QSize(722 - 714, 576 - 549)));
    CreateControls();
    for (ICallLineSource* source : m_services.lineSources)
        if (source)
            source->SetChangedHandler([this] { Guard([this] { RefreshPortBox(); }); });
    RefreshPortBox();
}

TMainForm::~TMainForm()
{
    for (ICallLineSource* source : m_services.lineSources)
        if (source)
            source->SetChangedHandler({});
}

void TMainForm::CreateControls()
{
    NameLbl = BoldLabel(this, "NameLbl", "Name :", 8, 408, 41, 13);
    NumberLbl = BoldLabel(this, "NumberLbl", "Number :", 8, 440, 52, 13);
    CurrentTimeLbl = BoldLabel(this, "CurrentTimeLbl", "Current Time", 608, 16, 73, 13);
    CurrentDateLbl = BoldLabel(this, "CurrentDateLbl", "Current Date", 24, 16, 73, 13);
    CurrentDateLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Dial = Place(new PushButton(QStringLiteral("Dial"), this), "Dial", 8, 496, 697, 25);
    Dial->setFont(Font(QStringLiteral("Tahoma"), 19, true));
    connect(Dial, &QPushButton::clicked, this, [this] { Guard([this] { DialClick(); }); });

    NTLcheck = BoldCheck(this, "NTLcheck", "NTL", 8, 472, 209, 17);
    m_carrierBox = NTLcheck->geometry();
    NTLcheck->setChecked(true);
    // Runs on every change of state, whoever made it.
    connect(NTLcheck, &QCheckBox::toggled, this, [this] { Guard([this] { NTLcheckClick(); }); });

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(true);
    StatusBar->setGeometry(FormScale::Current().Rect(0, 530, 714, 19));
    // The call history: a permanent item at the bar's right, beside the
    // status text, and its shortcut; no other control moves for it.
    HistoryItem = new QToolButton(StatusBar);
    HistoryItem->setObjectName(QStringLiteral("HistoryItem"));
    HistoryItem->setText(QString::fromLatin1(HistoryItemText));
    HistoryItem->setToolTip(QStringLiteral("%1 (%2)").arg(QString::fromLatin1(HistoryItemText),
        QKeySequence(QString::fromLatin1(HistoryShortcut)).toString(QKeySequence::NativeText)));
    HistoryItem->setToolButtonStyle(Qt::ToolButtonTextOnly);
    HistoryItem->setAutoRaise(true);
    HistoryItem->setFocusPolicy(Qt::NoFocus);
    HistoryItem->setFont(DefaultFont());
    HistoryItem->setMaximumHeight(StatusBar->height());
    StatusBar->addPermanentWidget(HistoryItem);
    connect(HistoryItem, &QToolButton::clicked, this, [this] { emit HistoryRequested(); });
    auto* historyKey = new QShortcut(QKeySequence(QString::fromLatin1(HistoryShortcut)), this);
    connect(historyKey, &QShortcut::activated, this, [this] { emit HistoryRequested(); });

    DBName = Place(new TDBEdit(this), "DBName", 72, 408, 633, 21);
    DBName->setFont(DefaultFont(11, true));
    DBNumber = Place(new TDBEdit(this), "DBNumber", 72, 440, 633, 21);
    DBNumber->setFont(DefaultFont(11, true));
    // The current record moved, or the number typed: the price before Dial
    // follows.
    connect(DBNumber, &QLineEdit::textChanged, this, [this] { Guard([this] { ShowPricePreview(); }); });
    DBNavigator = Place(new TDBNavigator(this), "DBNavigator", 104, 16, 500, 25);
    DBGrid = Place(new TDBGrid(this), "DBGrid", 8, 48, 697, 353);

    MyComPortCb = Place(new PortComboBox(this), "MyComPortCb", 600, 472, 105, 21);
    for (const PortBoxItem& item : FixedPortBoxItems())
        MyComPortCb->addItem(QString::fromLatin1(item.text));
    // The box keeps exactly what is typed: the port is matched exactly later
    // ("com3" is refused), so nothing may complete or case-fold it. A
    // completer that offers nothing replaces the usual case-insensitive
    // inline one, and being case-sensitive it also keeps Enter in the box
    // from picking a listed item that differs in case.
    auto* exact = new QCompleter(QStringList(), MyComPortCb);
    exact->setCaseSensitivity(Qt::CaseSensitive);
    MyComPortCb->setCompleter(exact);
    MyComPortCb->setCurrentText(QStringLiteral("COM3"));

    MobileRb = BoldCheck(this, "MobileRb", "Mobile", 368, 472, 97, 17);
    WeekendRb = BoldCheck(this, "WeekendRb", "Weekend (Sat-Sun)", 224, 472, 137, 17);
    connect(MobileRb, &QCheckBox::toggled, this, [this] { Guard([this] { WeekendRbClick(); }); });
    connect(WeekendRb, &QCheckBox::toggled, this, [this] { Guard([this] { WeekendRbClick(); }); });

    // Names a screen reader says: what each control is.
    NameLbl->setBuddy(DBName);
    NumberLbl->setBuddy(DBNumber);
    DBName->setAccessibleName(QStringLiteral("Name"));
    DBNumber->setAccessibleName(QStringLiteral("Number"));
    CurrentTimeLbl->setAccessibleName(QStringLiteral("Current time"));
    CurrentDateLbl->setAccessibleName(QStringLiteral("Current date"));
    Dial->setAccessibleName(QStringLiteral("Dial"));
    NTLcheck->setAccessibleName(CarrierAccessibleName(NTLcheck->text()));
    WeekendRb->setAccessibleName(QStringLiteral("Weekend (Sat-Sun)"));
    MobileRb->setAccessibleName(QStringLiteral("Mobile"));
    MyComPortCb->setAccessibleName(QStringLiteral("Port"));
    MyComPortCb->lineEdit()->setAccessibleName(QStringLiteral("Port"));
    DBGrid->setAccessibleName(QStringLiteral("Phone book"));
    DBNavigator->setAccessibleName(QStringLiteral("Phone book navigator"));
    StatusBar->setAccessibleName(QStringLiteral("Status"));
    HistoryItem->setAccessibleName(QString::fromLatin1(HistoryItemText));

    // Tab order: Dial, NTLcheck, (StatusBar), DBName, DBNumber, DBNavigator,
    // DBGrid, MyComPortCb, MobileRb, WeekendRb.
    QWidget* order[]
        = { Dial, NTLcheck, DBName, DBNumber, DBNavigator, DBGrid, MyComPortCb, MobileRb, WeekendRb };
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    Dial->setFocus();

    CurrentTime = new QTimer(this);
    CurrentTime->setObjectName(QStringLiteral("CurrentTime"));
    CurrentTime->setInterval(1000);
    connect(CurrentTime, &QTimer::timeout, this, [this] { Guard([this] { CurrentTimeTimer(); }); });
    CurrentTime->start();
}

void TMainForm::Guard(const std::function<void()>& handler)
{
    RunHandler(m_boxes, handler);
}

void TMainForm::FormCreate()
{
    const std::string& folder = m_services.programFolder;
    if (!FileExists(folder + db::PhoneBookFiles::DataFileName)
        || !FileExists(folder + db::PhoneBookFiles::IndexFileName)) {
        m_boxes.ShowMessage("The Database is not found in the current folder");
        m_terminateRequested = true;
        return;
    }
    Guard([&] {
        m_dataset.Open(folder);
        DBGrid->SetDataset(&m_dataset, &m_boxes);
        DBNavigator->SetDataset(&m_dataset, &m_boxes);
        DBName->SetDataset(&m_dataset, m_dataset.NameField(), &m_boxes);
        DBNumber->SetDataset(&m_dataset, m_dataset.NumberField(), &m_boxes);

        const LocalDateTime now = m_services.clock->Now();
        ShowTime(now);
        const std::string date = FormatDate(now, *m_services.regional);
        m_data.StartDate = Utf8ToCp1252Lossy(date);
        CurrentDateLbl->setText(QString::fromStdString(date));
        CurrentDateLbl->setAccessibleDescription(CurrentDateLbl->text());
        // A long date grows to the left, but never out of the window nor
        // under the navigator bar.
        FitWidthToText(CurrentDateLbl, 0, DBNavigator->x());

        LoadSettings();
        LoadRates();
    });
}

void TMainForm::CurrentTimeTimer()
{
    ShowTime(m_services.clock->Now());
    // A band of the tariff may have begun (18:00, midnight, a holiday).
    ShowPricePreview();
}

void TMainForm::ShowTime(const LocalDateTime& now)
{
    SetTextAndFit(CurrentTimeLbl, QString::fromStdString(FormatTimeOfDay(now, *m_services.regional)));
    if (CurrentTimeLbl->accessibleDescription() != CurrentTimeLbl->text())
        CurrentTimeLbl->setAccessibleDescription(CurrentTimeLbl->text());
}

void TMainForm::NTLcheckClick()
{
    LoadRates();
    // The tariff of the choice now made, read again when its file changed
    // (one read at start-up otherwise).
    if (m_tariffs)
        m_tariffs->Refresh(CarrierChecked());
    ShowPricePreview();
}

void TMainForm::WeekendRbClick()
{
    if (MobileRb->isChecked() && WeekendRb->isChecked()) {
        // Mobile calls have no weekend rate: the box is cleared. Its own
        // handler would find nothing more to do, so it is not run again.
        const QSignalBlocker quiet(WeekendRb);
        WeekendRb->setChecked(false);
    }
    ShowPricePreview();
}

void TMainForm::LoadSettings()
{
    tellaro::LoadSettings(m_services.programFolder, m_data, *this, m_boxes);
}

void TMainForm::LoadRates()
{
    tellaro::LoadRates(m_services.programFolder, CarrierChecked(), m_data);
}

void TMainForm::DialClick()
{
    if (!m_session)
        return;
    // The price before Dial goes while the call does (a modem's pick-up box
    // is up before the session says anything of the call).
    if (m_callStatus.empty())
        SetStatusText({});
    m_session->Dial(NameText(), NumberText());
    ShowPricePreview(); // a Dial refused, or a call over
}

void TMainForm::ShowCall(const CallView& view)
{
    if (m_closing)
        return;
    m_callStatus = view.status;
    m_callWindow = view.callWindow;
    // The status text is set before the windows switch, and cleared after.
    if (view.callWindow)
        SetStatusText(view.status);
    if (view.callWindow == isVisible())
        setVisible(!view.callWindow);
    if (!view.callWindow) {
        SetStatusText(view.status);
        ShowPricePreview();
    }
    Dial->setEnabled(view.dialEnabled);
}

void TMainForm::ShowPricePreview()
{
    if (m_closing || m_callWindow || !m_callStatus.empty() || (m_session && m_session->CallGoing()))
        return;
    std::string text;
    if (m_tariffs && m_services.timeZone) {
        const bool carrier = CarrierChecked();
        text = PricePreviewText(m_tariffs->Held(carrier), m_tariffs->Held(!carrier),
            Cp1252ToUtf8(NumberText()), { WeekendChecked(), MobileChecked() }, m_services.clock->Now(),
            *m_services.timeZone, *m_services.regional);
    }
    ShowStatus(QString::fromStdString(text));
}

void TMainForm::RefreshPortBox()
{
    const std::vector<AnsiString> texts = PortBoxTexts(m_services.lineSources);
    QStringList items;
    for (const AnsiString& text : texts)
        items.push_back(QStringFromCp1252(text));
    QStringList listed;
    for (int i = 0; i < MyComPortCb->count(); ++i)
        listed.push_back(MyComPortCb->itemText(i));
    if (items == listed)
        return;
    // The box's text is the user's (typed, or "settings.dat"'s port, which may
    // name a line not there yet): it stays as it is, cursor and all, whatever
    // the list does.
    QLineEdit* edit = MyComPortCb->lineEdit();
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    const int selectionStart = edit->selectionStart();
    const int selectionLength = edit->selectedText().size();
    {
        const QSignalBlocker quiet(MyComPortCb);
        MyComPortCb->clear();
        MyComPortCb->addItems(items);
        MyComPortCb->setCurrentIndex(MyComPortCb->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
        edit->setText(text);
    }
    if (selectionStart >= 0)
        edit->setSelection(selectionStart, selectionLength);
    else
        edit->setCursorPosition(cursor);
}

AnsiString TMainForm::NameText() const
{
    return Cp1252FromQString(DBName->text());
}

AnsiString TMainForm::NumberText() const
{
    return Cp1252FromQString(DBNumber->text());
}

void TMainForm::SetStatusText(const AnsiString& text)
{
    ShowStatus(QStringFromCp1252(text));
}

void TMainForm::ShowStatus(const QString& text)
{
    // Set only when it changes: the clock's tick tells the price again.
    if (StatusBar->currentMessage() == text)
        return;
    if (text.isEmpty())
        StatusBar->clearMessage();
    else
        StatusBar->showMessage(text);
    // What a screen reader reads of the status bar, as of the clock.
    StatusBar->setAccessibleDescription(text);
}

QString TMainForm::StatusText() const
{
    return StatusBar->currentMessage();
}

void TMainForm::SetRegionalSettings(const RegionalSettings& regional)
{
    // The clock follows at its next tick; texts built earlier keep their form.
    *m_services.regional = regional;
}

bool TMainForm::CarrierChecked() const
{
    return NTLcheck->isChecked();
}

void TMainForm::SetCarrierChecked(bool checked)
{
    if (NTLcheck->isChecked() == checked)
        return;
    // Changed by a step of the program (loading the settings): the box's
    // handler runs as part of that step, unguarded, so that its error ends
    // the whole step with one message instead of being shown and passed by.
    {
        const QSignalBlocker quiet(NTLcheck);
        NTLcheck->setChecked(checked);
    }
    NTLcheckClick();
}

AnsiString TMainForm::CarrierCaption() const
{
    return m_carrierCaption;
}

void TMainForm::SetCarrierCaption(const AnsiString& caption)
{
    // Kept byte for byte for the settings file; shown with "&x" as an access
    // key and "&&" as one ampersand, as the check box does.
    m_carrierCaption = caption;
    NTLcheck->setText(QStringFromCp1252(caption));
    NTLcheck->setAccessibleName(CarrierAccessibleName(NTLcheck->text()));
    // A long name stops at the gap before the Weekend box, where the
    // design-time box ends, and is cut there.
    FitWidthToText(NTLcheck, m_carrierBox.left(), m_carrierBox.left() + m_carrierBox.width());
}

AnsiString TMainForm::PortText() const
{
    return Cp1252FromQString(MyComPortCb->currentText());
}

void TMainForm::SetPortText(const AnsiString& text)
{
    MyComPortCb->setCurrentText(QStringFromCp1252(text));
}

bool TMainForm::WeekendChecked() const
{
    return WeekendRb->isChecked();
}

bool TMainForm::MobileChecked() const
{
    return MobileRb->isChecked();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // FormClose: an error while saving abandons the close.
    bool goOn = false;
    const bool ok
        = RunHandler(m_boxes, [&] { goOn = SaveSettings(m_services.programFolder, m_data, *this, m_boxes); });
    if (!ok || !goOn) {
        event->ignore();
        return;
    }
    m_dataset.DiscardOnClose();
    event->accept();
    // Ending the program ends a call, unlogged, whatever line it is on; the
    // call window goes.
    m_closing = true;
    if (m_session)
        m_session->ProgramEnds();
    emit Closed();
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The status bar stays along the bottom edge, as high as it was made;
    // every other control keeps its place and size.
    const int barHeight = StatusBar->height();
    StatusBar->setGeometry(0, height() - barHeight, width(), barHeight);
}

void TMainForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        SetRegionalSettings(ReadSystemRegionalSettings());
    QWidget::changeEvent(event);
}

} // namespace tellaro::ui
