#include "ui/TypedMessageBox.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

namespace tellaro::ui {

TypedMessageBox::TypedMessageBox(
    QMessageBox::Icon icon, const QString& title, const QString& text, unsigned buttons, QWidget* parent)
    : QMessageBox(parent)
    , m_buttons(buttons)
{
    setIcon(icon);
    setWindowTitle(title);
    setText(text);
    setTextFormat(Qt::PlainText);
    struct Button
    {
        MsgDlgButton flag;
        const char* caption;
        ModalResult answer;
        QMessageBox::ButtonRole role;
    };
    static const Button order[] = {
        { mbYes, "&Yes", ModalResult::Yes, QMessageBox::YesRole },
        { mbNo, "&No", ModalResult::No, QMessageBox::NoRole },
        { mbOK, "OK", ModalResult::OK, QMessageBox::AcceptRole },
        { mbCancel, "Cancel", ModalResult::Cancel, QMessageBox::RejectRole },
    };
    const ModalResult defaultAnswer = DefaultAnswer(buttons);
    const ModalResult escapeAnswer = EscapeAnswer(buttons);
    for (const auto& b : order) {
        if (!(buttons & b.flag))
            continue;
        // ActionRole keeps the platform style from reordering the buttons.
        QPushButton* button = addButton(QString::fromLatin1(b.caption), QMessageBox::ActionRole);
        button->setObjectName(
            QString::fromLatin1(b.caption).remove(QLatin1Char('&')) + QStringLiteral("Btn"));
        m_answers[button] = b.answer;
        if (b.answer == defaultAnswer)
            setDefaultButton(button);
        if (b.answer == escapeAnswer)
            setEscapeButton(button); // keeps the close box enabled
    }
    connect(this, &QMessageBox::buttonClicked, this, [this](QAbstractButton* button) {
        const auto it = m_answers.find(button);
        if (it != m_answers.end() && !m_answer)
            m_answer = it->second;
    });
    // Long texts wrap at half the screen's width.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { max-width: %1px; }")
                          .arg(screen->availableGeometry().width() / 2));
}

ModalResult TypedMessageBox::Run()
{
    exec();
    return m_answer.value_or(ModalResult::Cancel);
}

void TypedMessageBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_answer = EscapeAnswer(m_buttons);
        done(0);
        return;
    }
    QMessageBox::keyPressEvent(event);
}

void TypedMessageBox::closeEvent(QCloseEvent* event)
{
    if (!m_answer)
        m_answer = ModalResult::Cancel;
    QMessageBox::closeEvent(event);
    event->accept();
}

} // namespace tellaro::ui
