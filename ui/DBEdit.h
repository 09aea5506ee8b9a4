#pragma once

#include "core/MessageBoxes.h"
#include "ui/DatasetLink.h"

#include <QLineEdit>

namespace tellaro::ui {

// An edit field bound to one field of the phone book: it shows that field of
// the current record (with the open edit), takes at most as many characters
// as the field holds, and every change typed, pasted or deleted goes straight
// into the current record, opening an edit (automatic editing). A text the
// field cannot hold is refused through the general error handling and the
// field's text is put back. Read-only while the table cannot be changed,
// disabled and empty while unbound or closed.
class TDBEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);
    ~TDBEdit() override;

    // Binds the edit to one field of the dataset (nullptr: unbound, disabled).
    void SetDataset(db::Dataset* dataset, int field, IMessageBoxes* boxes);
    int Field() const { return m_field; }

private:
    bool Bound() const;
    void UpdateFromDataset();
    void ShowFieldText();
    void OnTextEdited(const QString& text);

    db::Dataset* m_dataset = nullptr;
    IMessageBoxes* m_boxes = nullptr;
    int m_field = -1;
    DatasetLink m_link;
    // Set while the edit hands its own text to the dataset.
    bool m_writing = false;
};

} // namespace tellaro::ui
