#include "ui/ProgramWindows.h"

namespace tellaro::ui {

ProgramWindows::ProgramWindows(const TMainForm::Services& services)
    : m_main(services)
    , m_response({ services.programFolder, services.boxes, services.regional, services.callData })
{
    m_main.SetResponseForm(&m_response);
    m_response.SetMainForm(&m_main);
}

bool ProgramWindows::Start()
{
    m_main.FormCreate();
    if (m_main.TerminateRequested())
        return false;
    m_main.show();
    return true;
}

} // namespace tellaro::ui
