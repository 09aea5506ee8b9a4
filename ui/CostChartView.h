#pragma once

#include "core/RegionalSettings.h"
#include "report/HistoryMonths.h"

#include <QAccessible>
#include <QWidget>

#include <vector>

namespace tellaro::ui {

// A bar chart of the cost per month, drawn with Qt's painter: one bar per
// month, the oldest on the left, each as high as its cost against the
// dearest month's, its amount in the currency form of the regional settings
// above it (turned upright when the amounts are wider than the bars), the
// month's short name below (and the year under the first bar and each
// January). Everything is laid out from the widget's own font, so that the
// chart is readable at any font size: its smallest size grows with the font,
// and it fills whatever room it is given.
//
// Screen readers find each bar as a child of the chart, named with its
// month and amount ("January 2027: £12.345"), its calls as description.
class CostChartView : public QWidget
{
    Q_OBJECT
public:
    explicit CostChartView(const RegionalSettings& regional, QWidget* parent = nullptr);
    ~CostChartView() override;

    void SetMonths(std::vector<report::HistoryMonths::Month> months);

    int BarCount() const { return static_cast<int>(m_months.size()); }
    const report::HistoryMonths::Month& MonthAt(int bar) const
    {
        return m_months[static_cast<std::size_t>(bar)];
    }
    // "January 2027: £12.345", and "4 calls, 0:12:05".
    QString BarName(int bar) const;
    QString BarDescription(int bar) const;
    // The bar's rectangle in the widget (its whole column, for the mouse).
    QRect BarRect(int bar) const;
    // The bar's accessible interface (the chart's children).
    QAccessibleInterface* BarInterface(int bar) const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

signals:
    // A bar was clicked: its month, year * 12 + month - 1.
    void MonthClicked(int monthKey);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Layout
    {
        QRect plot; // where the bars stand, their foot on its bottom
        int slot = 0; // each month's width
        bool upright = false; // the amounts turned to read upwards
        int labelRoom = 0; // above the bars, for the amounts
    };
    Layout LayOut() const;
    QString AmountText(int bar) const;
    int WidestAmount() const;

    const RegionalSettings& m_regional;
    std::vector<report::HistoryMonths::Month> m_months;
    mutable std::vector<QAccessible::Id> m_barIds;
};

} // namespace tellaro::ui
