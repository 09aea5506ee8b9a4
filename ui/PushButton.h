#pragma once

#include <QPushButton>

namespace tellaro::ui {

// A push button that Enter (and the keypad's Enter) presses while it has the
// keyboard focus, as a focused button is pressed on Windows. It never becomes
// a window's default button: Enter while another control has the focus does
// not press it.
class PushButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace tellaro::ui
