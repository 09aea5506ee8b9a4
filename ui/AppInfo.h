#pragma once

#include <QIcon>
#include <QString>

namespace tellaro::ui {

// The application title, shown on the task bar and on plain boxes.
QString ApplicationTitle();

// The name of the desktop entry the program is installed with
// ("tellaro.desktop" without its ending): the windows' application id, by
// which a desktop finds their icon and name.
QString DesktopEntryName();

// The application icon, drawn at 16, 32 and 48 pixels.
QIcon ApplicationIcon();

} // namespace tellaro::ui
