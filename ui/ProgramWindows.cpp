#include "ui/ProgramWindows.h"

#include "core/Cp1252.h"
#include "core/FileSystem.h"
#include "db/NumberMatch.h"
#include "dialer/PhoneLink.h"
#include "ui/RunHandler.h"

#include <QApplication>
#include <QEvent>

#include <vector>

namespace tellaro::ui {

namespace {

CallSession::Services SessionServices(
    const TMainForm::Services& services, TMainForm& main, TariffFiles& tariffs)
{
    CallSession::Services session;
    session.programFolder = services.programFolder;
    session.data = services.callData;
    session.boxes = services.boxes;
    session.clock = services.clock;
    session.regional = services.regional;
    if (services.timeZone) {
        session.tariffs = &tariffs;
        session.timeZone = services.timeZone;
    }
    session.options = &main;
    session.desktop = services.desktop;
    session.lineSources = services.lineSources;
    IMessageBoxes* boxes = services.boxes;
    session.runStep = [boxes](const std::function<void()>& step) { return RunHandler(*boxes, step); };
    return session;
}

// Every field of the current record as the book shows it.
std::vector<std::string> CurrentFields(const db::Dataset& book)
{
    std::vector<std::string> fields;
    for (int f = 0; f < book.FieldCount(); ++f)
        fields.push_back(book.FieldText(f));
    return fields;
}

// Clears a flag when it goes out of scope, however the scope is left.
class Presenting
{
public:
    explicit Presenting(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~Presenting() { m_flag = false; }
    Presenting(const Presenting&) = delete;
    Presenting& operator=(const Presenting&) = delete;

private:
    bool& m_flag;
};

} // namespace

// Runs its action once, just after the window it watches has painted for the
// first time (from the event loop, so that the frame goes out first).
class ProgramWindows::FirstFrame : public QObject
{
public:
    FirstFrame(QWidget& window, std::function<void()> action)
        : m_window(window)
        , m_action(std::move(action))
    {
        m_window.installEventFilter(this);
    }
    ~FirstFrame() override { m_window.removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QMetaObject::invokeMethod(this, m_action, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget& m_window;
    std::function<void()> m_action;
    bool m_done = false;
};

ProgramWindows::ProgramWindows(const TMainForm::Services& services)
    : m_boxes(*services.boxes)
    , m_data(*services.callData)
    , m_tariffs(services.programFolder)
    , m_main(services)
    , m_response({ services.boxes })
    , m_session(SessionServices(services, m_main, m_tariffs))
    , m_journal(services.programFolder, *services.boxes)
    , m_services(services)
{
    m_main.SetSession(&m_session);
    if (services.timeZone)
        m_main.SetTariffs(&m_tariffs);
    m_response.SetSession(&m_session);
    m_session.AddObserver(&m_response);
    m_session.AddObserver(&m_main);
    // After the windows: the call window has gone and the main window is back
    // when a journal that cannot be written says so.
    m_session.AddObserver(&m_journal);
    m_pendingTimer.setInterval(PendingLinkMilliseconds);
    QObject::connect(&m_pendingTimer, &QTimer::timeout, [this] { ShowPendingLink(); });
    QObject::connect(&m_main, &TMainForm::HistoryRequested, &m_main, [this] { OpenHistory(); });
    // The record a link made is the link's only while it stays open.
    m_bookSubscription = m_main.PhoneBook().Subscribe([this](db::DatasetEvent event) {
        if (event == db::DatasetEvent::StateChanged && m_main.PhoneBook().State() != db::DatasetState::Insert)
            m_linkRecord.reset();
    });
}

ProgramWindows::~ProgramWindows()
{
    if (m_history)
        m_session.RemoveObserver(m_history.get());
    m_main.PhoneBook().Unsubscribe(m_bookSubscription);
}

bool ProgramWindows::Start()
{
    m_main.FormCreate();
    if (m_main.TerminateRequested())
        return false;
    m_firstFrame = std::make_unique<FirstFrame>(m_main, [this] { ReadTariffs(); });
    m_main.show();
    return true;
}

void ProgramWindows::ReadTariffs()
{
    const std::string& folder = m_tariffs.Folder();
    const auto handOver = [this](const CarrierTariffs& read) {
        m_tariffs.Take(read);
        RunHandler(m_boxes, [this] { m_main.ShowPricePreview(); });
    };
    // Without a tariff file there is nothing to read: that is known here at
    // once, and no thread is needed.
    if (!PathExists(folder + TariffChoice::FileName(false))
        && !PathExists(folder + TariffChoice::FileName(true))) {
        handOver(CarrierTariffs::Read(folder));
        return;
    }
    m_loader.Start(folder, handOver);
}

bool ProgramWindows::TariffsRead() const
{
    return m_tariffs.Held(false) && m_tariffs.Held(true);
}

bool ProgramWindows::Busy() const
{
    // Moving the phone book under a call or an open box would change what it
    // is about; a box opened now would open inside the box that waits.
    return m_presenting || m_response.isVisible() || m_session.CallGoing()
        || QApplication::activeModalWidget() || QApplication::activePopupWidget();
}

void ProgramWindows::ShowLink(const std::string& link)
{
    WhenFree([this, link] { Present(link); });
}

void ProgramWindows::ShowEntry(const std::string& name, const std::string& number)
{
    WhenFree([this, name, number] {
        const Presenting presenting(m_presenting);
        RunHandler(m_boxes, [&] { PresentNumber(number, name); });
    });
}

void ProgramWindows::WhenFree(std::function<void()> show)
{
    if (!Busy()) {
        show();
        return;
    }
    m_pendingLink = std::move(show);
    if (m_response.isVisible()) {
        m_response.raise();
        m_response.activateWindow();
    }
    if (!m_pendingTimer.isActive())
        m_pendingTimer.start();
}

void ProgramWindows::ShowPendingLink()
{
    if (Busy())
        return;
    m_pendingTimer.stop();
    if (!m_pendingLink)
        return;
    const std::function<void()> show = std::move(m_pendingLink);
    m_pendingLink = nullptr;
    show();
}

void ProgramWindows::OpenHistory()
{
    if (!m_history) {
        HistoryWindow::Services services;
        services.programFolder = m_services.programFolder;
        services.boxes = m_services.boxes;
        services.clock = m_services.clock;
        services.regional = m_services.regional;
        services.journal = &m_journal.Journal();
        m_history = std::make_unique<HistoryWindow>(services);
        QObject::connect(m_history.get(), &HistoryWindow::RedialRequested, m_history.get(),
            [this](const QString& name, const QString& number) {
                ShowEntry(name.toStdString(), number.toStdString());
            });
        // After the journal: the record it shows was written first.
        m_session.AddObserver(m_history.get());
    }
    m_history->Open();
}

void ProgramWindows::Present(const std::string& link)
{
    const Presenting presenting(m_presenting);
    RunHandler(m_boxes, [&] {
        const PhoneLinkReading reading = ReadPhoneLink(link);
        if (reading.problem != PhoneLinkProblem::None) {
            m_boxes.ShowMessage(PhoneLinkProblemText(reading.problem, link));
            return;
        }
        PresentNumber(reading.link.number, {});
    });
}

void ProgramWindows::PresentNumber(const std::string& number, const std::string& name)
{
    {
        m_main.showNormal();
        m_main.raise();
        m_main.activateWindow();

        db::Dataset& book = m_main.PhoneBook();
        if (!book.Active())
            return;
        if (book.State() != db::DatasetState::Browse) {
            const bool untouchedLinkRecord = book.State() == db::DatasetState::Insert && m_linkRecord
                && CurrentFields(book) == *m_linkRecord;
            if (!untouchedLinkRecord && book.Modified()) {
                m_boxes.ShowMessage(LinkWhileEditingMessage);
                return;
            }
            book.Cancel();
        }
        std::vector<std::string> numbers;
        for (int row = 0; row < book.RecordCount(); ++row)
            numbers.push_back(book.RowText(row, book.NumberField()));
        const auto found = db::FindNumber(numbers, number, Cp1252ToUtf8(m_data.CarrierPrefix));
        if (found) {
            book.MoveTo(static_cast<int>(*found));
            return;
        }
        book.Append();
        try {
            book.SetFieldText(book.NumberField(), number);
            if (!name.empty())
                book.SetFieldText(book.NameField(), name);
        } catch (...) {
            book.Cancel(); // no empty record is left behind
            throw;
        }
        m_linkRecord = CurrentFields(book);
    }
}

} // namespace tellaro::ui
