// The windows laid out for the desktop's font: the scale taken from a font,
// and both windows at the normal font and at 1.5 times it, where every text
// must show whole, no controls may newly overlap and nothing may leave its
// window.
#include "support/ProgramWindowsFixture.h"
#include "ui/DBGrid.h"
#include "ui/FormScale.h"
#include "ui/HistoryWindow.h"
#include "ui/MainForm.h"
#include "ui/ResponseForm.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <limits>
#include <set>
#include <string>
#include <utility>

using tellaro::ui::FormScale;

namespace {

QFont PointFont(double points)
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSizeF(points);
    return font;
}

QFont PixelFont(int pixels)
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(pixels);
    return font;
}

TEST(FormScaleTest, TheRatioIsTheFontInUseOverTheNormalFont)
{
    struct Case
    {
        const char* what;
        QFont font;
        double dpi;
        double ratio;
    };
    const Case cases[] = {
        { "the normal 9 points", PointFont(9), 96, 1.0 },
        { "the normal font in pixels", PixelFont(12), 96, 1.0 },
        { "13.5 points", PointFont(13.5), 96, 1.5 },
        { "18 pixels", PixelFont(18), 96, 1.5 },
        { "pixels do not depend on the DPI", PixelFont(18), 144, 1.5 },
        { "9 points at 144 DPI are 18 pixels", PointFont(9), 144, 1.5 },
        { "no DPI counts as 96", PointFont(13.5), 0, 1.5 },
        { "a smaller font keeps the design", PointFont(7), 96, 1.0 },
        { "a huge font is held to four times", PointFont(200), 96, FormScale::MaxRatio },
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(FormScale::ForFont(c.font, c.dpi).Ratio(), c.ratio) << c.what;
    EXPECT_DOUBLE_EQ(FormScale(std::numeric_limits<double>::quiet_NaN()).Ratio(), 1.0);
}

TEST(FormScaleTest, EdgesAreScaledSoNeighboursStayApart)
{
    const FormScale same;
    EXPECT_EQ(same.Rect(8, 496, 697, 25), QRect(8, 496, 697, 25));
    EXPECT_EQ(same.Length(11), 11);

    const FormScale half(1.5);
    // Odd edges land on halves: both edges rounded the same way, so a
    // control whose right edge is its neighbour's left edge still ends
    // there, whatever its own width's rounding would give.
    const QRect left = half.Rect(1, 0, 1, 1);
    const QRect right = half.Rect(2, 0, 1, 1);
    EXPECT_EQ(left.left() + left.width(), right.left());
    EXPECT_EQ(half.Rect(8, 496, 697, 25), QRect(12, 744, 1046, 38));
    EXPECT_EQ(half.Size(246, 143), QSize(369, 215));
    EXPECT_EQ(half.Length(11), 17);
    // A font is never rounded up past its scaled design size: its text would
    // outgrow its scaled box.
    EXPECT_EQ(half.FontPixels(11), 16);
    EXPECT_EQ(half.FontPixels(12), 18);
    EXPECT_EQ(same.FontPixels(11), 11);
}

// Sets the application's font (the desktop's font, as the platform theme
// hands it over) for as long as it lives.
class DesktopFont
{
public:
    explicit DesktopFont(const QFont& font)
        : m_before(QApplication::font())
    {
        QApplication::setFont(font);
    }
    ~DesktopFont() { QApplication::setFont(m_before); }
    DesktopFont(const DesktopFont&) = delete;
    DesktopFont& operator=(const DesktopFont&) = delete;

private:
    QFont m_before;
};

enum class Window
{
    Main,
    Call,
    History,
};

struct WindowCase
{
    Window window;
    double points; // the desktop font
    // A few controls' exact places at this font: (name, rectangle).
    std::vector<std::pair<const char*, QRect>> places;
    QSize size; // none: as large as its layout needs
    // A control and its font's pixel height at this font.
    std::pair<const char*, int> font;
};

void PrintTo(const WindowCase& c, std::ostream* out)
{
    *out << (c.window == Window::Main  ? "the main window"
            : c.window == Window::Call ? "the call window"
                                       : "the history window")
         << " at " << c.points << " points";
}

std::string CaseName(const ::testing::TestParamInfo<WindowCase>& info)
{
    const WindowCase& c = info.param;
    return std::string(c.window == Window::Main ? "Main"
                   : c.window == Window::Call   ? "Call"
                                                : "History")
        + "At" + std::to_string(static_cast<int>(c.points * 10)) + "Tenths";
}

// Why a control's text does not show whole in its room, or "".
QString TextRoomFault(const QFontMetrics& metrics, const QString& text, const QRect& room)
{
    QString plain = text;
    plain.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
    if (metrics.horizontalAdvance(plain) > room.width())
        return QStringLiteral("\"%1\" is %2 wide in %3")
            .arg(plain)
            .arg(metrics.horizontalAdvance(plain))
            .arg(room.width());
    if (metrics.height() > room.height())
        return QStringLiteral("\"%1\" is %2 high in %3").arg(plain).arg(metrics.height()).arg(room.height());
    return {};
}

// Every fault of the visible controls' texts in this window: labels, check
// boxes, buttons, edit fields, the port box, the grid's captions and cells,
// the status bar, its call history item and the navigator's glyphs.
QStringList TextFaults(QWidget* window)
{
    QStringList faults;
    auto note = [&](const QWidget* w, const QString& fault) {
        if (!fault.isEmpty())
            faults << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                 : w->objectName())
                    + QStringLiteral(": ") + fault;
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        const QFontMetrics metrics(w->font());
        QStyle* style = w->style();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            note(w, TextRoomFault(metrics, label->text(), label->contentsRect()));
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            note(w,
                TextRoomFault(
                    metrics, box->text(), style->subElementRect(QStyle::SE_CheckBoxContents, &option, box)));
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            note(w,
                TextRoomFault(metrics, button->text(),
                    style->subElementRect(QStyle::SE_PushButtonContents, &option, button)));
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            QStyleOptionFrame option;
            option.initFrom(edit);
            option.lineWidth
                = edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
            note(w,
                TextRoomFault(metrics, edit->text(),
                    style->subElementRect(QStyle::SE_LineEditContents, &option, edit)));
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            option.frame = combo->hasFrame();
            const QRect field
                = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            for (int i = 0; i < combo->count(); ++i)
                note(w, TextRoomFault(metrics, combo->itemText(i), field));
        } else if (auto* bar = qobject_cast<QStatusBar*>(w)) {
            note(w, TextRoomFault(metrics, bar->currentMessage(), bar->contentsRect()));
        } else if (auto* tool = qobject_cast<QToolButton*>(w)) {
            if (tool->toolButtonStyle() == Qt::ToolButtonTextOnly)
                note(w, TextRoomFault(metrics, tool->text(), tool->contentsRect()));
            else if (tool->iconSize().width() > tool->width() - 4
                || tool->iconSize().height() > tool->height() - 4)
                note(w,
                    QStringLiteral("a glyph of %1 pixels in %2 x %3")
                        .arg(tool->iconSize().width())
                        .arg(tool->width())
                        .arg(tool->height()));
        } else if (auto* table = qobject_cast<QTableView*>(w);
                   table && !qobject_cast<tellaro::ui::TDBGrid*>(w)) {
            // The history window's tables: their captions and first row.
            const QHeaderView* header = table->horizontalHeader();
            const QFontMetrics captions(header->font());
            const int margin = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int column = 0; column < table->model()->columnCount(); ++column) {
                const QString caption = table->model()->headerData(column, Qt::Horizontal).toString();
                note(w,
                    TextRoomFault(captions, caption,
                        QRect(0, 0, header->sectionSize(column) - margin, header->height())));
                if (table->model()->rowCount() > 0)
                    note(w,
                        TextRoomFault(metrics, table->model()->index(0, column).data().toString(),
                            QRect(0, 0, table->columnWidth(column) - 4, table->rowHeight(0))));
            }
        } else if (auto* grid = qobject_cast<tellaro::ui::TDBGrid*>(w)) {
            QFont bold = grid->font();
            bold.setBold(true);
            const QFontMetrics cells(bold);
            const QHeaderView* header = grid->horizontalHeader();
            const QFontMetrics captions(header->font());
            const int margin = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int column = 0; column < grid->model()->columnCount(); ++column) {
                const QString caption = grid->model()->headerData(column, Qt::Horizontal).toString();
                const QRect captionRoom(0, 0, header->sectionSize(column) - margin, header->height());
                note(w, TextRoomFault(captions, caption, captionRoom));
                const QString cell = grid->model()->index(0, column).data().toString();
                const QRect cellRoom(0, 0, grid->columnWidth(column) - 4, grid->rowHeight(0));
                note(w, TextRoomFault(cells, cell, cellRoom));
            }
        }
    }
    return faults;
}

// The containers whose children sit at design places: the window itself and
// the call window's panel.
QList<QWidget*> PlacedParents(QWidget* window)
{
    QList<QWidget*> parents { window };
    for (QFrame* frame : window->findChildren<QFrame*>(Qt::FindDirectChildrenOnly))
        if (frame->objectName() == QStringLiteral("Panel"))
            parents << frame;
    return parents;
}

// Pairs of visible sibling controls that overlap, by name.
std::set<std::pair<QString, QString>> Overlaps(QWidget* window)
{
    std::set<std::pair<QString, QString>> pairs;
    for (QWidget* parent : PlacedParents(window)) {
        QList<QWidget*> children;
        for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(window))
                children << child;
        for (int i = 0; i < children.size(); ++i)
            for (int j = i + 1; j < children.size(); ++j)
                if (children[i]->geometry().intersects(children[j]->geometry()))
                    pairs.insert(std::minmax(children[i]->objectName(), children[j]->objectName()));
    }
    return pairs;
}

// Controls that do not lie wholly inside their parent.
QStringList Outside(QWidget* window)
{
    QStringList outside;
    for (QWidget* parent : PlacedParents(window))
        for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(window) && !parent->rect().contains(child->geometry()))
                outside << child->objectName();
    return outside;
}

class ScaledWindowTest : public tellaro::test::ProgramWindowsFixture,
                         public ::testing::WithParamInterface<WindowCase>
{
protected:
    void SetUp() override
    {
        MakeBook({ { "Ada Lovelace", "02079460001" }, { "Grace Hopper", "0012025550103" } });
        folder.Write("calls.csv",
            "Start,Seconds,Name,Number,Dialled,Line,Carrier,Zone,Tariff,Cost,Outcome\r\n"
            "2026-12-14T10:00:00+01:00,754,Grace Hopper,0012025550103,0012025550103,Acme Voice 4G (7518),,"
            "international,Acme Voice 2027,12345.678,answered\r\n"
            "2026-12-15T09:30:00+01:00,0,Ada Lovelace,02079460001,02079460001,SIP "
            "(baresip),,,rates.dat,0.000,"
            "no answer\r\n");
    }

    // The window of this case, made and shown at the desktop font in force,
    // its texts the longest a call shows.
    QWidget* Open()
    {
        EXPECT_TRUE(Start());
        if (GetParam().window == Window::Main) {
            main->SetStatusText("Dialing... 0012025550103");
            return main;
        }
        if (GetParam().window == Window::History) {
            Windows().OpenHistory();
            tellaro::ui::HistoryWindow* history = Windows().History();
            for (int i = 0; i < 500 && !history->Loaded(); ++i)
                QTest::qWait(10);
            EXPECT_TRUE(history->Loaded());
            return history;
        }
        ShowCall("OK");
        data.Hrs = 12;
        data.Mins = 34;
        data.Secs = 58;
        response->TimerTimer();
        return response;
    }
};

TEST_P(ScaledWindowTest, TextsShowWholeAndControlsKeepApart)
{
#ifdef _WIN32
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP()
            << "the Windows build's offscreen platform measures texts without the system's fonts; the "
               "windows at the desktop's font are checked on Linux, and shown under Wine in docs/";
#endif
    const WindowCase& c = GetParam();
    std::set<std::pair<QString, QString>> designOverlaps;
    {
        const DesktopFont normal(PointFont(9));
        designOverlaps = Overlaps(Open());
        Destroy();
    }
    const DesktopFont font(PointFont(c.points));
    QWidget* window = Open();
    QApplication::processEvents();

    if (c.size.isValid()) {
        EXPECT_EQ(window->size(), c.size);
    }
    for (const auto& [name, rect] : c.places) {
        auto* control = window->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->geometry(), rect) << name;
    }
    auto* fontHolder = window->findChild<QWidget*>(QString::fromLatin1(c.font.first));
    ASSERT_NE(fontHolder, nullptr);
    EXPECT_EQ(fontHolder->font().pixelSize(), c.font.second) << c.font.first;
    const QStringList faults = TextFaults(window);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    std::set<std::pair<QString, QString>> newOverlaps;
    for (const auto& pair : Overlaps(window))
        if (!designOverlaps.count(pair))
            newOverlaps.insert(pair);
    for (const auto& [a, b] : newOverlaps)
        ADD_FAILURE() << a.toStdString() << " overlaps " << b.toStdString();
    const QStringList outside = Outside(window);
    EXPECT_TRUE(outside.isEmpty()) << "outside their window: " << outside.join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, ScaledWindowTest,
    ::testing::Values(
        WindowCase { Window::Main, 9,
            { { "Dial", { 8, 496, 697, 25 } }, { "DBGrid", { 8, 48, 697, 353 } },
                { "DBNavigator", { 104, 16, 500, 25 } }, { "MyComPortCb", { 600, 472, 105, 21 } },
                { "StatusBar", { 0, 530, 714, 19 } } },
            { 714, 549 }, { "Dial", 19 } },
        WindowCase { Window::Main, 13.5,
            { { "Dial", { 12, 744, 1046, 38 } }, { "DBGrid", { 12, 72, 1046, 530 } },
                { "DBNavigator", { 156, 24, 750, 38 } }, { "MyComPortCb", { 900, 708, 158, 32 } },
                { "StatusBar", { 0, 795, 1071, 29 } } },
            { 1071, 824 }, { "Dial", 28 } },
        WindowCase { Window::Call, 9,
            { { "StartBtn", { 24, 8, 201, 49 } }, { "Panel", { 32, 64, 185, 33 } },
                { "ReturnBtn", { 32, 104, 185, 25 } } },
            { 246, 143 }, { "StartBtn", 13 } },
        WindowCase { Window::Call, 13.5,
            { { "StartBtn", { 36, 12, 302, 74 } }, { "Panel", { 48, 96, 278, 50 } },
                { "ReturnBtn", { 48, 156, 278, 38 } } },
            { 369, 215 }, { "StartBtn", 19 } },
        WindowCase { Window::History, 9, {}, {}, { "CallTable", 11 } },
        WindowCase { Window::History, 13.5, {}, {}, { "CallTable", 16 } }),
    CaseName);

} // namespace
