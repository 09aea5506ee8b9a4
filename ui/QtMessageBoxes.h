#pragma once

#include "core/MessageBoxes.h"

class QWidget;

namespace tellaro::ui {

// The real modal boxes.
// Plain box: the application title, no icon, one OK button; Enter, Esc and
// the close box dismiss it. Typed box: "Error", "Information" or "Confirm"
// with its icon; the buttons in the order Yes, No, OK, Cancel captioned
// "&Yes", "&No", "OK", "Cancel"; Enter presses OK when present, else Yes; Esc
// presses Cancel, else No, else OK; the close box answers Cancel.
class QtMessageBoxes final : public IMessageBoxes
{
public:
    void ShowMessage(const std::string& text) override;
    ModalResult MessageDlg(const std::string& text, MsgDlgType type, unsigned buttons) override;
    void ShowError(const std::string& text) override;
};

} // namespace tellaro::ui
