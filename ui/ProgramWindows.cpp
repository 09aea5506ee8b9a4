#include "ui/ProgramWindows.h"

#include "core/Cp1252.h"
#include "db/NumberMatch.h"
#include "dialer/PhoneLink.h"
#include "ui/RunHandler.h"

#include <QApplication>

#include <vector>

namespace tellaro::ui {

namespace {

CallSession::Services SessionServices(const TMainForm::Services& services, TMainForm& main)
{
    CallSession::Services session;
    session.programFolder = services.programFolder;
    session.data = services.callData;
    session.boxes = services.boxes;
    session.clock = services.clock;
    session.regional = services.regional;
    session.options = &main;
    session.desktop = services.desktop;
    session.lineSources = services.lineSources;
    IMessageBoxes* boxes = services.boxes;
    session.runStep = [boxes](const std::function<void()>& step) { return RunHandler(*boxes, step); };
    return session;
}

} // namespace

ProgramWindows::ProgramWindows(const TMainForm::Services& services)
    : m_boxes(*services.boxes)
    , m_data(*services.callData)
    , m_main(services)
    , m_response({ services.boxes })
    , m_session(SessionServices(services, m_main))
{
    m_main.SetSession(&m_session);
    m_response.SetSession(&m_session);
    m_session.AddObserver(&m_response);
    m_session.AddObserver(&m_main);
}

bool ProgramWindows::Start()
{
    m_main.FormCreate();
    if (m_main.TerminateRequested())
        return false;
    m_main.show();
    return true;
}

void ProgramWindows::ShowLink(const std::string& link)
{
    RunHandler(m_boxes, [&] {
        const PhoneLinkReading reading = ReadPhoneLink(link);
        if (reading.problem != PhoneLinkProblem::None) {
            m_boxes.ShowMessage(PhoneLinkProblemText(reading.problem, link));
            return;
        }
        // Moving the phone book under a call or an open box would change
        // what it is about.
        if (m_response.isVisible() || QApplication::activeModalWidget()) {
            if (m_response.isVisible()) {
                m_response.raise();
                m_response.activateWindow();
            }
            m_boxes.ShowMessage(LinkWhileBusyMessage);
            return;
        }
        m_main.showNormal();
        m_main.raise();
        m_main.activateWindow();

        db::Dataset& book = m_main.PhoneBook();
        if (!book.Active())
            return;
        if (book.State() != db::DatasetState::Browse) {
            if (book.State() == db::DatasetState::Insert && !book.Modified())
                book.Cancel();
            else
                book.Post();
        }
        std::vector<std::string> numbers;
        for (int row = 0; row < book.RecordCount(); ++row)
            numbers.push_back(book.RowText(row, book.NumberField()));
        const auto found = db::FindNumber(numbers, reading.link.number, Cp1252ToUtf8(m_data.CarrierPrefix));
        if (found) {
            book.MoveTo(static_cast<int>(*found));
            return;
        }
        book.Append();
        try {
            book.SetFieldText(book.NumberField(), reading.link.number);
        } catch (...) {
            book.Cancel(); // no empty record is left behind
            throw;
        }
    });
}

} // namespace tellaro::ui
