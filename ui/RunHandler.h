#pragma once

#include "core/MessageBoxes.h"

#include <functional>

namespace tellaro::ui {

// The general error handling. Every event handler (clicks, timer ticks, the
// main window's creation, the call window's showing, closing) runs through
// here: an error it raises ends the handler at that point and is shown in the
// error box (full stop added by the usual rule); the program then goes on with
// the next event. Returns false when the handler raised an error.
bool RunHandler(IMessageBoxes& boxes, const std::function<void()>& handler);

} // namespace tellaro::ui
