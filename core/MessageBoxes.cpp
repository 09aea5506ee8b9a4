#include "core/MessageBoxes.h"

namespace tellaro {

ModalResult DefaultAnswer(unsigned buttons)
{
    return (buttons & mbOK) ? ModalResult::OK : ModalResult::Yes;
}

ModalResult EscapeAnswer(unsigned buttons)
{
    if (buttons & mbCancel)
        return ModalResult::Cancel;
    if (buttons & mbNo)
        return ModalResult::No;
    return ModalResult::OK;
}

} // namespace tellaro
