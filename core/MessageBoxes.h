#pragma once

#include <string>

namespace tellaro {

// Kinds of typed message box: each has its own title and icon.
enum class MsgDlgType
{
    Error,
    Information,
    Confirm,
};

// Buttons of a typed box, combined as flags. They are always laid out in the
// order Yes, No, OK, Cancel.
enum MsgDlgButton : unsigned
{
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
};

enum class ModalResult
{
    Yes,
    No,
    OK,
    Cancel,
};

// Everything Tellaro tells the user in a modal box goes through this
// interface, so that tests can answer the boxes. Texts are UTF-8.
class IMessageBoxes
{
public:
    virtual ~IMessageBoxes() = default;

    // Plain box: the application title, no icon, one OK button.
    virtual void ShowMessage(const std::string& text) = 0;

    // Typed box: title and icon by kind, the given buttons. Returns the
    // button that closed the box (the close box answers Cancel).
    virtual ModalResult MessageDlg(const std::string& text, MsgDlgType type, unsigned buttons) = 0;

    // The general error handling's box: the application title, the stop
    // icon, one OK button. The text is shown as given.
    virtual void ShowError(const std::string& text) = 0;
};

// The button Enter presses: OK when present, else Yes.
ModalResult DefaultAnswer(unsigned buttons);

// The button Esc presses: Cancel when present, else No, else OK.
ModalResult EscapeAnswer(unsigned buttons);

} // namespace tellaro
