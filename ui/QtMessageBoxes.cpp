#include "ui/QtMessageBoxes.h"

#include "ui/AppInfo.h"
#include "ui/TypedMessageBox.h"

namespace tellaro::ui {

void QtMessageBoxes::ShowMessage(const std::string& text)
{
    TypedMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), QString::fromStdString(text), mbOK);
    box.Run();
}

ModalResult QtMessageBoxes::MessageDlg(const std::string& text, MsgDlgType type, unsigned buttons)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    QString title = QStringLiteral("Information");
    switch (type) {
    case MsgDlgType::Error:
        icon = QMessageBox::Critical;
        title = QStringLiteral("Error");
        break;
    case MsgDlgType::Information:
        break;
    case MsgDlgType::Confirm:
        icon = QMessageBox::Question;
        title = QStringLiteral("Confirm");
        break;
    }
    TypedMessageBox box(icon, title, QString::fromStdString(text), buttons);
    return box.Run();
}

void QtMessageBoxes::ShowError(const std::string& text)
{
    TypedMessageBox box(QMessageBox::Critical, ApplicationTitle(), QString::fromStdString(text), mbOK);
    box.Run();
}

} // namespace tellaro::ui
