// The port box as a user meets it: the list opens on the item the box shows,
// is as wide as its widest item, and the closed box shows the end of a name
// too long for it, where the digits that tell two modems apart are.

#include "support/FakeCallLineSource.h"
#include "support/ProgramWindowsFixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <string>

using namespace tellaro;
using tellaro::test::FakeCallLineSource;

namespace {

constexpr const char* First = "Acme Voice 4G (7518)";
constexpr const char* Second = "Acme Voice 4G (0042)";

class PortBoxTest : public test::ProgramWindowsFixture
{
protected:
    ~PortBoxTest() override { Destroy(); }

    void SetUp() override
    {
        folder.Write("rates.dat", "6\r\n6\r\n6\r\n6\r\n0\r\n");
        MakeBook();
        lineSources = { &sip, &modems };
        sip.Add("SIP (baresip)");
        modems.Add(First);
        modems.Add(Second);
    }

    void StartWithPort(const std::string& port)
    {
        folder.Write("settings.dat", "9090\r\nNTL\r\nF\r\n" + port + "\r\n");
        ASSERT_TRUE(Start());
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    }

    QComboBox* Box() const { return Main<QComboBox>("MyComPortCb"); }

    // The item the open list highlights, "" for none.
    std::string Highlighted() const
    {
        const QModelIndex at = Box()->view()->currentIndex();
        return at.isValid() ? at.data().toString().toStdString() : std::string();
    }

    // Opens the list, presses these keys in it and Return; the box's text.
    std::string Choose(std::initializer_list<Qt::Key> keys)
    {
        Box()->showPopup();
        for (Qt::Key key : keys)
            QTest::keyClick(Box()->view(), key);
        QTest::keyClick(Box()->view(), Qt::Key_Return);
        return Box()->currentText().toStdString();
    }

    FakeCallLineSource sip;
    FakeCallLineSource modems;
};

// With the port from the settings, typed, or chosen before, the list opens on
// the item the box shows, and one Down picks the item after it.
TEST_F(PortBoxTest, TheListOpensOnTheItemTheBoxShows)
{
    const std::vector<std::string> items { "COM1", "COM2", "COM3", "COM4", "Phone app", "SIP (baresip)",
        First, Second };
    struct Case
    {
        std::string port;
        std::string afterDown;
    };
    for (const Case& c : std::vector<Case> { { "Phone app", "SIP (baresip)" }, { "COM1", "COM2" },
             { First, Second }, { "COM4", "Phone app" } }) {
        SCOPED_TRACE(c.port);
        StartWithPort(c.port);
        Box()->showPopup();
        EXPECT_EQ(Highlighted(), c.port);
        Box()->hidePopup();
        EXPECT_EQ(Choose({ Qt::Key_Down }), c.afterDown);
        Destroy();
    }

    // Typed after an item was chosen: the typed item, or none for a text of
    // its own (kept as typed while the list is open).
    StartWithPort("COM1");
    Box()->lineEdit()->selectAll();
    QTest::keyClicks(Box()->lineEdit(), QStringLiteral("COM3"));
    Box()->showPopup();
    EXPECT_EQ(Highlighted(), "COM3");
    Box()->hidePopup();
    Box()->lineEdit()->selectAll();
    QTest::keyClicks(Box()->lineEdit(), QStringLiteral("COM9"));
    Box()->showPopup();
    EXPECT_EQ(Highlighted(), "");
    EXPECT_EQ(Box()->currentText(), QStringLiteral("COM9"));
    Box()->hidePopup();
}

// The open list shows every item whole; the closed box, narrower than a
// modem's name, shows its end.
TEST_F(PortBoxTest, TheListShowsWholeNamesAndTheBoxTheirEnd)
{
    StartWithPort(First);
    Box()->showPopup();
    const QAbstractItemView* list = Box()->view();
    for (int row = 0; row < Box()->count(); ++row) {
        const QModelIndex item = Box()->model()->index(row, 0);
        EXPECT_GE(list->viewport()->width(), list->sizeHintForIndex(item).width())
            << item.data().toString().toStdString() << " is cut in the list";
    }
    EXPECT_GT(list->width(), Box()->width()) << "the names are wider than the box";
    Box()->hidePopup();

    QLineEdit* edit = Box()->lineEdit();
    // The text's end, where the cursor stands, is inside the box.
    const auto endShown = [&] {
        const QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        return edit->cursorPosition() == edit->text().size() && cursor.left() >= 0
            && cursor.left() < edit->width();
    };
    ASSERT_GT(edit->fontMetrics().horizontalAdvance(edit->text()), edit->width()) << "the name fits the box";
    EXPECT_TRUE(endShown()) << "from the settings";
    EXPECT_EQ(Choose({ Qt::Key_Down }), Second);
    EXPECT_TRUE(endShown()) << "chosen from the list";
    modems.Add("Zeta LTE (0042)");
    EXPECT_TRUE(endShown()) << "when another modem comes";
}

} // namespace
