#pragma once

#include <QIcon>
#include <QString>

namespace tellaro::ui {

// The application title, shown on the task bar and on plain boxes.
QString ApplicationTitle();

// The application icon, drawn at 16, 32 and 48 pixels.
QIcon ApplicationIcon();

} // namespace tellaro::ui
