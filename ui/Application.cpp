#include "ui/Application.h"

#include "ui/AppInfo.h"
#include "ui/RunHandler.h"

namespace tellaro::ui {

TApplication::TApplication(int& argc, char** argv, IMessageBoxes& boxes)
    : QApplication(argc, argv)
    , m_boxes(boxes)
{
    setApplicationName(ApplicationTitle());
    setDesktopFileName(DesktopEntryName());
    setWindowIcon(ApplicationIcon());
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    bool result = false;
    RunHandler(m_boxes, [&] { result = QApplication::notify(receiver, event); });
    return result;
}

} // namespace tellaro::ui
