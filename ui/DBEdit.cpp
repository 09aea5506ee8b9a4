#include "ui/DBEdit.h"

#include "db/Dataset.h"
#include "ui/RunHandler.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace tellaro::ui {

namespace {
// QLineEdit's own limit when nothing else is set.
constexpr int UnlimitedLength = 32767;
} // namespace

TDBEdit::TDBEdit(QWidget* parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, &TDBEdit::OnTextEdited);
    UpdateFromDataset();
}

TDBEdit::~TDBEdit()
{
    // The dataset may be gone already (it is touched no more).
    m_link.Detach();
    m_dataset = nullptr;
}

void TDBEdit::SetDataset(db::Dataset* dataset, int field, IMessageBoxes* boxes)
{
    m_link.Bind(dataset, [this](db::DatasetEvent) { UpdateFromDataset(); });
    m_dataset = dataset;
    m_boxes = boxes;
    m_field = field;
    UpdateFromDataset();
}

bool TDBEdit::Bound() const
{
    return m_dataset && m_boxes && m_dataset->Active() && m_field >= 0 && m_field < m_dataset->FieldCount();
}

void TDBEdit::UpdateFromDataset()
{
    if (!Bound()) {
        setEnabled(false);
        setReadOnly(true);
        if (maxLength() != UnlimitedLength)
            setMaxLength(UnlimitedLength);
        if (!text().isEmpty())
            setText(QString());
        return;
    }
    const int length = m_dataset->MaxLength(m_field);
    // The text is set after the limit so that the limit never cuts it. Only a
    // new limit is set: setting one puts the cursor at the end.
    const int limit = length > 0 ? length : UnlimitedLength;
    if (maxLength() != limit)
        setMaxLength(limit);
    setReadOnly(!m_dataset->CanModify() || length <= 0);
    setEnabled(true);
    if (!m_writing)
        ShowFieldText();
}

void TDBEdit::ShowFieldText()
{
    const QString fieldText = QString::fromStdString(m_dataset->FieldText(m_field));
    if (fieldText == text())
        return; // keeps the cursor where the user has it
    const int cursor = cursorPosition();
    setText(fieldText);
    setCursorPosition(std::min(cursor, static_cast<int>(fieldText.size())));
}

void TDBEdit::OnTextEdited(const QString& text)
{
    if (!Bound())
        return;
    const std::string utf8 = text.toStdString();
    {
        // The dataset passes through other states on the way (an insert opens
        // with empty fields): the typed text stays until the change is done.
        const QScopedValueRollback<bool> guard(m_writing, true);
        RunHandler(*m_boxes, [&] { m_dataset->SetFieldText(m_field, utf8); });
    }
    // Refused: the field's text comes back; taken: nothing to change.
    if (Bound())
        ShowFieldText();
}

} // namespace tellaro::ui
