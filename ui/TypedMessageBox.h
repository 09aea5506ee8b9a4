#pragma once

#include "core/MessageBoxes.h"

#include <QMessageBox>

#include <map>
#include <optional>

namespace tellaro::ui {

// A QMessageBox that answers like the program's boxes: the buttons it was
// given in the fixed order, Esc pressing the button EscapeAnswer names, and
// the close box answering Cancel whatever buttons are shown.
class TypedMessageBox : public QMessageBox
{
    Q_OBJECT
public:
    TypedMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text, unsigned buttons,
        QWidget* parent = nullptr);

    // Runs the box; the answer of the button or key that closed it.
    ModalResult Run();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    unsigned m_buttons;
    std::map<QAbstractButton*, ModalResult> m_answers;
    std::optional<ModalResult> m_answer;
};

} // namespace tellaro::ui
