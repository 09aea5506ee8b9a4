#pragma once

#include "core/MessageBoxes.h"

#include <functional>
#include <string>

namespace tellaro::bench {

// Message boxes that answer at once with the default button, keeping the
// last error so that a benchmark can stop when the program reported one.
class QuietBoxes : public IMessageBoxes
{
public:
    void ShowMessage(const std::string& text) override { lastMessage = text; }
    ModalResult MessageDlg(const std::string& text, MsgDlgType type, unsigned buttons) override
    {
        if (type == MsgDlgType::Error)
            lastError = text;
        lastMessage = text;
        if (onMessageDlg)
            onMessageDlg();
        return DefaultAnswer(buttons);
    }
    void ShowError(const std::string& text) override { lastError = text; }

    std::string lastMessage;
    std::string lastError;
    // Called when a typed box is shown, before it is answered.
    std::function<void()> onMessageDlg;
};

} // namespace tellaro::bench
