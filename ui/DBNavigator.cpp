#include "ui/DBNavigator.h"

#include "db/Dataset.h"
#include "ui/FormScale.h"
#include "ui/RunHandler.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QToolButton>

namespace tellaro::ui {

namespace {

constexpr const char* ButtonNames[TDBNavigator::ButtonCount] = {
    "FirstBtn",
    "PriorBtn",
    "NextBtn",
    "LastBtn",
    "InsertBtn",
    "DeleteBtn",
    "EditBtn",
    "PostBtn",
    "CancelBtn",
    "RefreshBtn",
};

// What a screen reader says for each button: its action.
constexpr const char* ButtonActions[TDBNavigator::ButtonCount] = {
    "First",
    "Prior",
    "Next",
    "Last",
    "Insert",
    "Delete",
    "Edit",
    "Post",
    "Cancel",
    "Refresh",
};

void FillPolygon(QPainter& p, std::initializer_list<QPointF> points)
{
    p.drawPolygon(QPolygonF(QList<QPointF>(points)));
}

// The glyph of a button, drawn on a 16 x 16 grid in the text colour, size
// pixels square; the disabled look is derived by QIcon.
QIcon Glyph(TDBNavigator::NavigateBtn button, const QColor& colour, int size)
{
    constexpr int Grid = 16;
    constexpr qreal Ratio = 2.0; // sharp on high-density screens too
    QPixmap pixmap(static_cast<int>(size * Ratio), static_cast<int>(size * Ratio));
    pixmap.setDevicePixelRatio(Ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(qreal(size) / Grid, qreal(size) / Grid);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPen line(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (button) {
    case TDBNavigator::nbFirst:
        p.drawRect(QRectF(3, 3, 2, 10));
        FillPolygon(p, { { 13, 3 }, { 13, 13 }, { 6, 8 } });
        break;
    case TDBNavigator::nbPrior:
        FillPolygon(p, { { 11, 3 }, { 11, 13 }, { 5, 8 } });
        break;
    case TDBNavigator::nbNext:
        FillPolygon(p, { { 5, 3 }, { 5, 13 }, { 11, 8 } });
        break;
    case TDBNavigator::nbLast:
        FillPolygon(p, { { 3, 3 }, { 3, 13 }, { 10, 8 } });
        p.drawRect(QRectF(11, 3, 2, 10));
        break;
    case TDBNavigator::nbInsert:
        p.drawRect(QRectF(7, 3, 2, 10));
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case TDBNavigator::nbDelete:
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case TDBNavigator::nbEdit:
        FillPolygon(p, { { 3, 12 }, { 13, 12 }, { 8, 4 } });
        break;
    case TDBNavigator::nbPost:
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF(QList<QPointF> { { 3, 8.5 }, { 6.5, 12 }, { 13, 4 } }));
        break;
    case TDBNavigator::nbCancel:
        p.setPen(line);
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case TDBNavigator::nbRefresh: {
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        // Three quarters of a circle, open at the top right, with the
        // arrow head at its upper end.
        p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        FillPolygon(p, { { 7, 0.5 }, { 11, 3 }, { 7, 5.5 } });
        break;
    }
    }
    return QIcon(pixmap);
}

} // namespace

TDBNavigator::TDBNavigator(QWidget* parent)
    : QWidget(parent)
{
    // The bar and its glyphs grow with the font in use, as the window does.
    const FormScale scale = FormScale::Current();
    const int glyphSize = scale.Length(16);
    for (int i = 0; i < ButtonCount; ++i) {
        auto* button = new QToolButton(this);
        const auto which = static_cast<NavigateBtn>(i);
        button->setObjectName(QString::fromLatin1(ButtonNames[i]));
        button->setAccessibleName(QString::fromLatin1(ButtonActions[i]));
        button->setIcon(Glyph(which, palette().color(QPalette::ButtonText), glyphSize));
        button->setIconSize(QSize(glyphSize, glyphSize));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // Like the bar's buttons elsewhere: clicking leaves the focus where it
        // is (an open grid cell keeps it).
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(which == nbPrior || which == nbNext);
        connect(button, &QToolButton::clicked, this, [this, which] { BtnClick(which); });
        m_buttons[i] = button;
    }
    resize(scale.Size(ButtonCount * ButtonWidth, BarHeight));
    PlaceButtons();
    UpdateButtons();
}

TDBNavigator::~TDBNavigator()
{
    // The dataset may be gone already (it is touched no more).
    m_link.Detach();
    m_dataset = nullptr;
}

void TDBNavigator::SetDataset(db::Dataset* dataset, IMessageBoxes* boxes)
{
    m_link.Bind(dataset, [this](db::DatasetEvent) { UpdateButtons(); });
    m_dataset = dataset;
    m_boxes = boxes;
    UpdateButtons();
}

bool TDBNavigator::Bound() const
{
    return m_dataset && m_boxes && m_dataset->Active();
}

void TDBNavigator::UpdateButtons()
{
    std::array<bool, ButtonCount> enabled {};
    if (Bound()) {
        const db::Dataset& ds = *m_dataset;
        const db::DatasetState state = ds.State();
        const bool editing = state == db::DatasetState::Edit || state == db::DatasetState::Insert;
        const bool canModify = ds.CanModify();
        enabled[nbFirst] = enabled[nbPrior] = !ds.AtFirst();
        enabled[nbNext] = enabled[nbLast] = !ds.AtLast();
        enabled[nbInsert] = enabled[nbRefresh] = canModify;
        enabled[nbDelete] = canModify && !ds.IsEmpty();
        enabled[nbEdit] = canModify && !editing;
        enabled[nbPost] = enabled[nbCancel] = editing;
    }
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i]->setEnabled(enabled[i]);
}

void TDBNavigator::BtnClick(NavigateBtn button)
{
    if (!Bound())
        return;
    const bool ok = RunHandler(*m_boxes, [&] {
        db::Dataset& ds = *m_dataset;
        switch (button) {
        case nbFirst:
            ds.First();
            break;
        case nbPrior:
            ds.Prior();
            break;
        case nbNext:
            ds.Next();
            break;
        case nbLast:
            ds.Last();
            break;
        case nbInsert:
            ds.Insert();
            break;
        case nbDelete:
            if (m_boxes->MessageDlg(DeleteQuestion, MsgDlgType::Confirm, mbOK | mbCancel)
                != ModalResult::Cancel)
                ds.Delete();
            break;
        case nbEdit:
            ds.Edit();
            break;
        case nbPost:
            ds.Post();
            break;
        case nbCancel:
            ds.Cancel();
            break;
        case nbRefresh:
            ds.Refresh();
            break;
        }
    });
    // A failed step ends a held-down repeat: the error is shown once.
    if (!ok)
        m_buttons[button]->setDown(false);
    UpdateButtons();
}

QSize TDBNavigator::sizeHint() const
{
    return FormScale::Current().Size(ButtonCount * ButtonWidth, BarHeight);
}

void TDBNavigator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceButtons();
}

void TDBNavigator::PlaceButtons()
{
    // Equal widths (50 pixels on the 500-pixel bar); the last button takes
    // what the division leaves.
    const int w = width() / ButtonCount;
    for (int i = 0; i < ButtonCount; ++i) {
        const int left = i * w;
        const int right = i == ButtonCount - 1 ? width() : left + w;
        m_buttons[i]->setGeometry(left, 0, right - left, height());
    }
}

} // namespace tellaro::ui
