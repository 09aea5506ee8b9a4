#include "ui/CostChartView.h"

#include "core/CostText.h"
#include "report/LengthText.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace tellaro::ui {

namespace {

// One bar as a screen reader finds it: a child of the chart with no widget
// of its own.
class ChartBarAccessible : public QAccessibleInterface
{
public:
    ChartBarAccessible(CostChartView* chart, int bar)
        : m_chart(chart)
        , m_bar(bar)
    { }

    bool isValid() const override { return m_chart && m_bar < m_chart->BarCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_chart ? m_chart->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_chart ? QAccessible::queryAccessibleInterface(m_chart.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return m_chart->BarName(m_bar);
        if (t == QAccessible::Description)
            return m_chart->BarDescription(m_bar);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = m_chart->BarRect(m_bar);
        return QRect(m_chart->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        if (!m_chart || !m_chart->isVisible())
            state.invisible = true;
        return state;
    }

private:
    QPointer<CostChartView> m_chart;
    int m_bar;
};

// The chart as a screen reader finds it: a chart whose children are its bars.
class CostChartAccessible : public QAccessibleWidget
{
public:
    explicit CostChartAccessible(CostChartView* chart)
        : QAccessibleWidget(chart, QAccessible::Chart)
    { }

    int childCount() const override { return Chart()->BarCount(); }
    QAccessibleInterface* child(int index) const override
    {
        return index >= 0 && index < Chart()->BarCount() ? Chart()->BarInterface(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < Chart()->BarCount(); ++i)
            if (Chart()->BarInterface(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint at = Chart()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < Chart()->BarCount(); ++i)
            if (Chart()->BarRect(i).contains(at))
                return Chart()->BarInterface(i);
        return nullptr;
    }

private:
    CostChartView* Chart() const { return static_cast<CostChartView*>(widget()); }
};

QAccessibleInterface* ChartFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("tellaro::ui::CostChartView") && object && object->isWidgetType())
        return new CostChartAccessible(static_cast<CostChartView*>(object));
    return nullptr;
}

int Gap(const QFontMetrics& metrics)
{
    return std::max(2, metrics.height() / 3);
}

} // namespace

CostChartView::CostChartView(const RegionalSettings& regional, QWidget* parent)
    : QWidget(parent)
    , m_regional(regional)
{
    static const bool installed = [] {
        QAccessible::installFactory(ChartFactory);
        return true;
    }();
    (void)installed;
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

CostChartView::~CostChartView()
{
    for (const QAccessible::Id id : m_barIds)
        QAccessible::deleteAccessibleInterface(id);
}

void CostChartView::SetMonths(std::vector<report::HistoryMonths::Month> months)
{
    m_months = std::move(months);
    while (m_barIds.size() > m_months.size()) {
        QAccessible::deleteAccessibleInterface(m_barIds.back());
        m_barIds.pop_back();
    }
    updateGeometry();
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

QAccessibleInterface* CostChartView::BarInterface(int bar) const
{
    while (m_barIds.size() <= static_cast<std::size_t>(bar))
        m_barIds.push_back(QAccessible::registerAccessibleInterface(
            new ChartBarAccessible(const_cast<CostChartView*>(this), static_cast<int>(m_barIds.size()))));
    return QAccessible::accessibleInterface(m_barIds[static_cast<std::size_t>(bar)]);
}

QString CostChartView::AmountText(int bar) const
{
    return QString::fromStdString(CurrencyAmountText(MonthAt(bar).tally.cost, m_regional));
}

QString CostChartView::BarName(int bar) const
{
    const report::HistoryMonths::Month& m = MonthAt(bar);
    return QString::fromStdString(m_regional.LongMonthNames[static_cast<std::size_t>(m.month - 1)]) + u' '
        + QString::number(m.year) + QStringLiteral(": ") + AmountText(bar);
}

QString CostChartView::BarDescription(int bar) const
{
    const report::Tally& t = MonthAt(bar).tally;
    return QString::number(t.calls) + (t.calls == 1 ? QStringLiteral(" call, ") : QStringLiteral(" calls, "))
        + QString::fromStdString(report::LengthText(t.seconds));
}

int CostChartView::WidestAmount() const
{
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int i = 0; i < BarCount(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(AmountText(i)));
    return widest;
}

CostChartView::Layout CostChartView::LayOut() const
{
    const QFontMetrics metrics(font());
    const int gap = Gap(metrics);
    const int line = metrics.height();
    Layout layout;
    const int count = std::max(1, BarCount());
    const int width = std::max(0, this->width() - 2 * gap);
    layout.slot = width / count;
    const int widest = WidestAmount();
    layout.upright = widest + gap > layout.slot;
    layout.labelRoom = (layout.upright ? widest : line) + gap;
    // Below the bars: the month, and the year.
    const int below = 2 * line + gap;
    layout.plot = QRect(gap, gap + layout.labelRoom, layout.slot * count,
        std::max(0, height() - 2 * gap - layout.labelRoom - below));
    return layout;
}

QRect CostChartView::BarRect(int bar) const
{
    const Layout layout = LayOut();
    return QRect(layout.plot.left() + bar * layout.slot, 0, layout.slot, height());
}

QSize CostChartView::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    const int gap = Gap(metrics);
    int monthWidth = metrics.horizontalAdvance(QStringLiteral("0000"));
    for (const std::string& name : m_regional.ShortMonthNames)
        monthWidth = std::max(monthWidth, metrics.horizontalAdvance(QString::fromStdString(name)));
    // Upright amounts need a line's width, the months their names'.
    const int slot = std::max(monthWidth, metrics.height()) + gap;
    const int count = std::max(12, BarCount());
    const int labels = std::max(WidestAmount(), metrics.height()) + gap;
    return QSize(count * slot + 2 * gap, labels + 4 * metrics.height() + 2 * metrics.height() + 3 * gap);
}

QSize CostChartView::sizeHint() const
{
    const QSize least = minimumSizeHint();
    return QSize(least.width() * 3 / 2, least.height() * 3 / 2);
}

void CostChartView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect(), palette().base());
    const QFontMetrics metrics(font());
    const int gap = Gap(metrics);
    const Layout layout = LayOut();
    const QRect& plot = layout.plot;
    std::int64_t dearest = 0;
    for (const report::HistoryMonths::Month& m : m_months)
        dearest = std::max(dearest, m.tally.cost);

    painter.setPen(palette().color(QPalette::Text));
    painter.drawLine(plot.bottomLeft() + QPoint(0, 1), plot.bottomRight() + QPoint(0, 1));
    const QColor barColour = palette().color(QPalette::Highlight);
    for (int i = 0; i < BarCount(); ++i) {
        const report::HistoryMonths::Month& m = MonthAt(i);
        const int left = plot.left() + i * layout.slot;
        const int barWidth = std::max(1, layout.slot - 2 * std::max(1, layout.slot / 6));
        const int barLeft = left + (layout.slot - barWidth) / 2;
        const int barHeight = dearest > 0 ? static_cast<int>(static_cast<double>(m.tally.cost)
                                  / static_cast<double>(dearest) * plot.height())
                                          : 0;
        const int top = plot.bottom() + 1 - barHeight;
        if (barHeight > 0)
            painter.fillRect(QRect(barLeft, top, barWidth, barHeight), barColour);

        painter.setPen(palette().color(QPalette::Text));
        const QString amount = AmountText(i);
        if (layout.upright) {
            painter.save();
            painter.translate(
                left + layout.slot / 2 + (metrics.ascent() - metrics.descent()) / 2, top - gap / 2);
            painter.rotate(-90);
            painter.drawText(0, 0, amount);
            painter.restore();
        } else {
            painter.drawText(QRect(left, top - gap / 2 - metrics.height(), layout.slot, metrics.height()),
                Qt::AlignHCenter | Qt::AlignBottom, amount);
        }
        const QRect monthBox(left, plot.bottom() + 1 + gap / 2, layout.slot, metrics.height());
        painter.drawText(monthBox, Qt::AlignHCenter | Qt::AlignTop,
            QString::fromStdString(m_regional.ShortMonthNames[static_cast<std::size_t>(m.month - 1)]));
        if (i == 0 || m.month == 1)
            painter.drawText(monthBox.translated(0, metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                QString::number(m.year));
    }
}

void CostChartView::mousePressEvent(QMouseEvent* event)
{
    for (int i = 0; i < BarCount(); ++i)
        if (BarRect(i).contains(event->position().toPoint())) {
            const report::HistoryMonths::Month& m = MonthAt(i);
            emit MonthClicked(m.year * 12 + m.month - 1);
            return;
        }
    QWidget::mousePressEvent(event);
}

} // namespace tellaro::ui
