#pragma once

#include "core/CallData.h"
#include "core/CallOptions.h"
#include "core/IClock.h"
#include "core/ITimeZone.h"
#include "core/MessageBoxes.h"
#include "core/RegionalSettings.h"
#include "db/Dataset.h"
#include "dialer/DialRequest.h"
#include "dialer/ICallSessionObserver.h"

#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolButton;

namespace tellaro {
class CallSession;
class ICallLineSource;
class ITelUriHandler;
class TariffFiles;
} // namespace tellaro

namespace tellaro::ui {

class PortComboBox;
class TDBEdit;
class TDBGrid;
class TDBNavigator;

// The main window: the phone book, the call options, the Dial button, the
// clock, the date and the status bar. A call is the session's: Dial hands it
// the entry, and the window shows what the session says (hidden while the
// call window is shown, the status bar, Dial off while a line places a call).
// While no call goes and the carrier choice has a tariff file, the status bar
// says what a call to the number field's number would cost if it began now
// (PricePreviewText), following the record, the number as typed, the boxes,
// the carrier box and the clock.
class TMainForm : public QWidget, public ICallOptions, public ICallSessionObserver
{
    Q_OBJECT
public:
    // Shown instead of dialling a number that holds a control character.
    static constexpr const char* NumberWithControlCharacterMessage
        = tellaro::NumberWithControlCharacterMessage;

    // What the window needs from the outside world; tests pass fakes.
    struct Services
    {
        std::string programFolder; // ends with a separator
        IMessageBoxes* boxes = nullptr;
        const IClock* clock = nullptr;
        RegionalSettings* regional = nullptr; // shared with the call's session
        TCallData* callData = nullptr;
        // Where "Phone app" hands calls (tel: URIs): the desktop's phone
        // app. None: no phone app takes calls. (The call's session uses it.)
        ITelUriHandler* desktop = nullptr;
        // The lines listed in the port box after "Phone app", source by
        // source in this order, kept up to date as they come and go. They
        // must outlive the window.
        std::vector<ICallLineSource*> lineSources = {};
        // The time zone calls are priced in (shared with the call's session).
        const ITimeZone* timeZone = nullptr;
    };

    explicit TMainForm(const Services& services, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The owner of the calls Dial starts; it must outlive the window's
    // handlers (none: Dial does nothing).
    void SetSession(CallSession* session) { m_session = session; }
    // The tariff files the price before Dial is told from, as the session
    // holds them (none: the status bar stays empty while idle). They must
    // outlive the window.
    void SetTariffs(TariffFiles* tariffs) { m_tariffs = tariffs; }

    // The start-up sequence. Runs once, before the window is first shown;
    // errors are shown by the general error handling and skip the rest.
    void FormCreate();
    // True when start-up found no phone book and asked the program to end.
    bool TerminateRequested() const { return m_terminateRequested; }

    // Handlers.
    void CurrentTimeTimer();
    void NTLcheckClick();
    void WeekendRbClick();
    void DialClick();

    // Steps of the handlers.
    void LoadSettings();
    void LoadRates();
    // The port box lists the sources' lines as they are now; its text stays.
    void RefreshPortBox();

    // The current texts of the name and number fields, unposted edits
    // included (Windows-1252).
    AnsiString NameText() const;
    AnsiString NumberText() const;

    // The status bar's text (UTF-8 for the window, Windows-1252 here).
    void SetStatusText(const AnsiString& text);
    QString StatusText() const;
    // The price before Dial in the status bar, told again now (the tariffs
    // were read); nothing while a call goes. Reads no file.
    void ShowPricePreview();

    // Re-reads the regional settings (the system announced a change).
    void SetRegionalSettings(const RegionalSettings& regional);

    db::Dataset& PhoneBook() { return m_dataset; }

    // ICallOptions
    bool CarrierChecked() const override;
    void SetCarrierChecked(bool checked) override;
    AnsiString CarrierCaption() const override;
    void SetCarrierCaption(const AnsiString& caption) override;
    AnsiString PortText() const override;
    void SetPortText(const AnsiString& text) override;
    bool WeekendChecked() const override;
    bool MobileChecked() const override;

    // ICallSessionObserver
    void ShowCall(const CallView& view) override;

    // The text of the status bar's call history item, and its shortcut.
    static constexpr const char* HistoryItemText = "Call history";
    static constexpr const char* HistoryShortcut = "Ctrl+H";

signals:
    // The window was closed by the user: the program ends.
    void Closed();
    // The call history was asked for (the status bar's item, Ctrl+H).
    void HistoryRequested();

protected:
    void closeEvent(QCloseEvent* event) override; // FormClose
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateControls();
    void Guard(const std::function<void()>& handler);
    // The clock's text for `now`, the label sized to it.
    void ShowTime(const LocalDateTime& now);
    void ShowStatus(const QString& text);

    Services m_services;
    TCallData& m_data;
    IMessageBoxes& m_boxes;
    db::Dataset m_dataset;
    AnsiString m_carrierCaption = "NTL";
    QRect m_carrierBox; // the design-time box
    bool m_terminateRequested = false;
    bool m_closing = false; // the program ends: nothing more is shown
    CallSession* m_session = nullptr;
    TariffFiles* m_tariffs = nullptr;
    // What the session last said of its call: the status bar is the call's
    // while it says something or the call window is up.
    AnsiString m_callStatus;
    bool m_callWindow = false;

    QLabel* NameLbl = nullptr;
    QLabel* NumberLbl = nullptr;
    QLabel* CurrentTimeLbl = nullptr;
    QLabel* CurrentDateLbl = nullptr;
    QPushButton* Dial = nullptr;
    QCheckBox* NTLcheck = nullptr;
    QStatusBar* StatusBar = nullptr;
    QToolButton* HistoryItem = nullptr; // at the status bar's right
    TDBEdit* DBName = nullptr;
    TDBEdit* DBNumber = nullptr;
    TDBNavigator* DBNavigator = nullptr;
    TDBGrid* DBGrid = nullptr;
    PortComboBox* MyComPortCb = nullptr;
    QCheckBox* MobileRb = nullptr;
    QCheckBox* WeekendRb = nullptr;
    QTimer* CurrentTime = nullptr;
};

} // namespace tellaro::ui
