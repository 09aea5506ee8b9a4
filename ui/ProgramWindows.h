#pragma once

#include "core/TariffFiles.h"
#include "dialer/CallJournalObserver.h"
#include "dialer/CallSession.h"
#include "ui/HistoryWindow.h"
#include "ui/MainForm.h"
#include "ui/ResponseForm.h"
#include "ui/TariffLoader.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tellaro::ui {

// The program's two windows and the owner of their calls, made and wired in
// the one place: the main window and the call window on the same services,
// both showing what the call's session says (the call window first, so that
// it shows before the main window hides and hides before it comes back). The
// windows do not know each other. Every call the session ends goes into the
// journal "calls.csv" of the program folder (CallJournalObserver). The
// program, its tests, its benchmarks and its screenshots all make their
// windows here.
//
// Both windows live as long as this object (the session goes first, a call
// still going hung up unlogged, then the call window). Quitting when the
// main window closes is the caller's choice.
//
// The tariff files ("rates.tariff", "rates2.tariff") are held here for the
// session and the main window's price before Dial. They are read once the
// main window has drawn its first frame, on a thread of their own, so that a
// large tariff does not hold up the window's first showing; a Dial before
// that reads the file it needs itself.
class ProgramWindows
{
public:
    // Makes both windows, not yet shown; the port box lists the lines of
    // services.lineSources. The services must outlive them.
    explicit ProgramWindows(const TMainForm::Services& services);
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    // The main window's start-up sequence (FormCreate), then the main window
    // shown; the tariff files are read after its first frame. False, with
    // nothing shown, when start-up found no phone book and asked the program
    // to end.
    bool Start();

    // True once the start-up's read of the tariff files was handed over (or
    // a Dial read both itself).
    bool TariffsRead() const;

    // A tel: or callto: link the desktop opened with Tellaro: the phone-book
    // entry with its number (separators ignored, with or without the
    // carrier prefix) becomes the current record, or, with none, a new
    // unposted record holding the number is shown, which Dial dials and
    // Cancel drops. The main window comes to the front. Nothing is dialled.
    // A link that cannot be called is answered with a message.
    //
    // The book moves only from a record nobody changed: an edit or new record
    // without changes, or the record an earlier link made, untouched since, is
    // dropped, never posted; with a change the user made and has not posted,
    // the link is answered with LinkWhileEditingMessage and the record stays.
    //
    // A link that comes during a call, while a box waits for an answer, or
    // while a link is being shown, waits: it is shown once the windows are
    // free, and a later link takes its place (only the latest waits), so
    // that no box opens inside another however many links come.
    void ShowLink(const std::string& link);

    // A call of the history window to be called again: shown as a link with
    // its number is (the same waiting, the same record rules), the name
    // going into a new record with the number. Nothing is dialled.
    void ShowEntry(const std::string& name, const std::string& number);

    // The history window, made on the first asking (the status bar's item,
    // Ctrl+H), shown and brought to the front.
    void OpenHistory();
    // The history window, once it was made; nullptr before.
    HistoryWindow* History() { return m_history.get(); }

    // Said when a link comes while the book holds a change not yet posted.
    static constexpr const char* LinkWhileEditingMessage
        = "The phone book holds a change not yet posted: finish or cancel the change first, then open the "
          "link again";

    // How often a waiting link looks whether the windows are free.
    static constexpr int PendingLinkMilliseconds = 200;

    TMainForm& Main() { return m_main; }
    TResponseForm& Response() { return m_response; }
    CallSession& Session() { return m_session; }
    TariffFiles& Tariffs() { return m_tariffs; }

private:
    class FirstFrame;

    void ReadTariffs();
    // True while a link may not be shown: a call, a box, a link being shown.
    bool Busy() const;
    // Shows now, or once the windows are free (only the latest waits).
    void WhenFree(std::function<void()> show);
    void Present(const std::string& link);
    void PresentNumber(const std::string& number, const std::string& name);
    void ShowPendingLink();

    IMessageBoxes& m_boxes;
    TCallData& m_data;
    // Before the windows, which use them, and after the loader, which
    // hands its read to them.
    TariffFiles m_tariffs;
    TMainForm m_main;
    TResponseForm m_response;
    CallSession m_session;
    CallJournalObserver m_journal;
    // The latest link (or entry) that came while the windows were busy.
    std::function<void()> m_pendingLink;
    QTimer m_pendingTimer;
    bool m_presenting = false;
    // The fields of the new record the last link made, as it made them,
    // while that record is open.
    std::optional<std::vector<std::string>> m_linkRecord;
    int m_bookSubscription = 0;
    TMainForm::Services m_services;
    std::unique_ptr<HistoryWindow> m_history;
    std::unique_ptr<FirstFrame> m_firstFrame;
    TariffLoader m_loader; // goes first: its thread hands over to the tariffs
};

} // namespace tellaro::ui
