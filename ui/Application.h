#pragma once

#include "core/MessageBoxes.h"

#include <QApplication>

namespace tellaro::ui {

// The application object: the title "Tellaro+", the icon, and a last line
// of the general error handling for anything a handler did not catch itself.
class TApplication : public QApplication
{
    Q_OBJECT
public:
    TApplication(int& argc, char** argv, IMessageBoxes& boxes);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    IMessageBoxes& m_boxes;
};

} // namespace tellaro::ui
