#include "ui/RunHandler.h"

#include "core/Errors.h"

#include <exception>
#include <new>

namespace tellaro::ui {

bool RunHandler(IMessageBoxes& boxes, const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const std::bad_alloc&) {
        boxes.ShowError(WithFullStop("Out of memory"));
    } catch (const std::exception& e) {
        boxes.ShowError(WithFullStop(e.what()));
    }
    return false;
}

} // namespace tellaro::ui
