#include "ui/DBGrid.h"

#include "db/Dataset.h"
#include "ui/CellDelegate.h"
#include "ui/DBNavigator.h"
#include "ui/IndicatorHeader.h"
#include "ui/PhoneBookModel.h"
#include "ui/RunHandler.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

#include <algorithm>
#include <functional>
#include <optional>

namespace tellaro::ui {

namespace {

// Widest column the grid sizes by itself, in characters.
constexpr int MaxColumnChars = 64;

} // namespace

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent)
    , m_model(new PhoneBookModel(this))
{
    setVerticalHeader(new IndicatorHeader(this));
    auto* delegate = new CellDelegate(this);
    delegate->onEditorCreated = [this](QWidget* editor, const QModelIndex& index, const QString& text) {
        EditorOpened(editor, index, text);
    };
    delegate->onEditorKey = [this](QKeyEvent* event) { return HandleKey(event); };
    setItemDelegate(delegate);
    setModel(m_model);

    setShowGrid(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
        | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_editor = nullptr; });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { SizeColumns(); });
    connect(m_model, &PhoneBookModel::DatasetChanged, this, [this] {
        UpdateEnabled();
        SyncCurrent();
    });
    UpdateEnabled();
}

TDBGrid::~TDBGrid()
{
    // The dataset may be gone already: neither the model nor a closing cell
    // editor touches it any more.
    m_dataset = nullptr;
    m_model->Detach();
}

void TDBGrid::SetDataset(db::Dataset* dataset, IMessageBoxes* boxes)
{
    m_dataset = dataset;
    m_boxes = boxes;
    m_model->SetDataset(dataset && boxes ? dataset : nullptr, boxes);
    UpdateEnabled();
    SyncCurrent();
}

bool TDBGrid::Bound() const
{
    return m_dataset && m_boxes && m_dataset->Active();
}

void TDBGrid::UpdateEnabled()
{
    setEnabled(Bound());
}

void TDBGrid::SizeColumns()
{
    if (!m_dataset || !m_dataset->Active())
        return;
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const db::FieldInfo& field = m_dataset->Field(column);
        if (field.kind != db::FieldKind::Alpha)
            continue;
        const int chars
            = std::clamp(std::max(field.size, static_cast<int>(field.name.size())), 1, MaxColumnChars);
        setColumnWidth(column, chars * digit + 8);
    }
}

void TDBGrid::SyncCurrent()
{
    const QScopedValueRollback<bool> guard(m_syncing, true);
    const int row = Bound() ? m_dataset->CurrentRow() : -1;
    const int columns = m_model->columnCount();
    if (row < 0 || row >= m_model->rowCount() || columns == 0) {
        if (selectionModel()->currentIndex().isValid())
            selectionModel()->clearCurrentIndex();
        clearSelection();
        return;
    }
    const int column
        = std::clamp(currentIndex().isValid() ? currentIndex().column() : m_column, 0, columns - 1);
    const QModelIndex target = m_model->index(row, column);
    if (currentIndex() != target)
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
}

void TDBGrid::EditorOpened(QWidget* editor, const QModelIndex& index, const QString& text)
{
    m_editor = editor;
    m_editorIndex = index;
    m_editorOriginal = text;
}

void TDBGrid::CloseOpenEditor()
{
    QWidget* editor = m_editor;
    m_editor = nullptr;
    if (editor && state() == QAbstractItemView::EditingState) {
        commitData(editor);
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (editor && editor == m_editor) {
        m_editor = nullptr;
        // Esc in a cell takes back what was typed there since it opened.
        if (hint == QAbstractItemDelegate::RevertModelCache && Bound() && m_editorIndex.isValid()
            && m_editorIndex.row() == m_dataset->CurrentRow())
            m_model->setData(m_editorIndex, m_editorOriginal, Qt::EditRole);
    }
    QTableView::closeEditor(editor, hint);
}

bool TDBGrid::MoveDatasetTo(int row, int step)
{
    CloseOpenEditor();
    const bool ok = RunHandler(*m_boxes, [&] {
        if (step < 0)
            m_dataset->Prior();
        else if (step > 0)
            m_dataset->Next();
        else
            m_dataset->MoveTo(row);
    });
    SyncCurrent();
    return ok;
}

void TDBGrid::DeleteWithConfirmation()
{
    if (!m_dataset->CanModify() || m_dataset->IsEmpty())
        return;
    CloseOpenEditor();
    RunHandler(*m_boxes, [&] {
        if (m_boxes->MessageDlg(TDBNavigator::DeleteQuestion, MsgDlgType::Confirm, mbOK | mbCancel)
            != ModalResult::Cancel)
            m_dataset->Delete();
    });
}

bool TDBGrid::HandleKey(QKeyEvent* event)
{
    if (!Bound())
        return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const db::DatasetState datasetState = m_dataset->State();
    const bool editing = datasetState == db::DatasetState::Edit || datasetState == db::DatasetState::Insert;
    switch (event->key()) {
    case Qt::Key_Insert:
        if (modifiers != Qt::NoModifier)
            return false;
        if (m_dataset->CanModify()) {
            CloseOpenEditor();
            RunHandler(*m_boxes, [&] { m_dataset->Insert(); });
        }
        return true;
    case Qt::Key_Delete:
        if (modifiers != Qt::ControlModifier)
            return false;
        DeleteWithConfirmation();
        return true;
    case Qt::Key_Down:
        if (modifiers != Qt::NoModifier || !m_dataset->AtLast())
            return false;
        // An untouched new record at the end is not followed by another.
        if (m_dataset->CanModify() && !(datasetState == db::DatasetState::Insert && !m_dataset->Modified())) {
            CloseOpenEditor();
            RunHandler(*m_boxes, [&] { m_dataset->Append(); });
        }
        return true;
    case Qt::Key_Escape:
        // In an open cell Esc first takes back the cell (the delegate).
        if (modifiers != Qt::NoModifier || state() == QAbstractItemView::EditingState || !editing)
            return false;
        RunHandler(*m_boxes, [&] { m_dataset->Cancel(); });
        return true;
    default:
        return false;
    }
}

void TDBGrid::keyPressEvent(QKeyEvent* event)
{
    if (HandleKey(event)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TDBGrid::mousePressEvent(QMouseEvent* event)
{
    if (Bound()) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && index.row() != m_dataset->CurrentRow() && !MoveDatasetTo(index.row())) {
            // The open edit could not be posted: the grid stays on its row.
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

QModelIndex TDBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex target = QTableView::moveCursor(action, modifiers);
    if (!Bound() || !target.isValid() || target.row() == m_dataset->CurrentRow())
        return target;
    const int column = target.column();
    // Up and down step from the record itself: a posted record may have
    // moved to its place by key, and the step is taken from there.
    const int step = action == MoveUp ? -1 : action == MoveDown ? 1 : 0;
    if (!MoveDatasetTo(target.row(), step))
        return currentIndex();
    const int row = m_dataset->CurrentRow();
    if (row < 0 || row >= m_model->rowCount())
        return QModelIndex();
    return m_model->index(row, std::min(column, m_model->columnCount() - 1));
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        m_column = current.column();
    if (m_syncing || !Bound() || !current.isValid() || current.row() == m_dataset->CurrentRow())
        return;
    // A move that came neither from the keys nor from the mouse (a header
    // click, a program): follow it, or go back when the edit cannot post.
    const QScopedValueRollback<bool> guard(m_syncing, true);
    CloseOpenEditor();
    if (!RunHandler(*m_boxes, [&] { m_dataset->MoveTo(current.row()); }))
        QMetaObject::invokeMethod(this, &TDBGrid::SyncCurrent, Qt::QueuedConnection);
}

} // namespace tellaro::ui
