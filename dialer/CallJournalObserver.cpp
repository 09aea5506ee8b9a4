#include "dialer/CallJournalObserver.h"

#include "core/Errors.h"
#include "core/JournalFormat.h"

#include <exception>
#include <new>

namespace tellaro {

CallJournalObserver::CallJournalObserver(std::string programFolder, IMessageBoxes& boxes)
    : m_path(std::move(programFolder) + JournalFileName)
    , m_boxes(boxes)
{ }

void CallJournalObserver::CallEnded(const CallRecord& record)
{
    // Caught here, not by the session's step runner: an error passed on
    // would end the session's step before the observers after this one, and
    // before what the line said of the call's end is shown.
    try {
        m_journal.Append(m_path, record);
    } catch (const std::bad_alloc&) {
        m_boxes.ShowError(WithFullStop("Out of memory"));
    } catch (const std::exception& e) {
        m_boxes.ShowError(WithFullStop(e.what()));
    }
}

} // namespace tellaro
