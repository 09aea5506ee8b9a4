/*
 * Drives real modal message boxes and the regional settings reader, and compares the results with
 * tables of expected values. A modal box blocks the code that opens it, so an action is queued
 * first with WhenBoxOpens and then runs inside the box's own event loop, where it presses a key,
 * clicks or closes. Control returns to the test once the box has gone. The settings tests need no
 * event loop: they pass a locale in and check the fields that come back.
 */
#include "ui/QtMessageBoxes.h"
#include "ui/RegionalSettingsReader.h"
#include "ui/TypedMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace tellaro;

namespace {

// Acts on the box that is open once the event loop runs: the box's own loop.
void WhenBoxOpens(const std::function<void(QMessageBox*)>& act)
{
    // The lambda holds its own copy of act, because the caller's function object may be a
    // temporary that is gone before the timer fires.
    QTimer::singleShot(0, [act] {
        // The assertion leaves only this lambda, so act is never called with a null box.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr) << "no box is open";
        act(box);
    });
}

void PressKey(QWidget* box, int key)
{
    // sendEvent delivers at once and takes no ownership, so the event can live on the stack. It
    // goes straight to the box, whichever widget has the focus.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
}

QStringList Captions(QMessageBox* box)
{
    QStringList captions;
    for (QAbstractButton* b : box->buttons())
        captions << b->text();
    return captions;
}

struct BoxCase
{
    const char* what;
    unsigned buttons;
    // Has to finish the box, since Run returns only after that.
    std::function<void(QMessageBox*)> act;
    ModalResult answer;
};

TEST(TypedMessageBox, AnswersByButtonKeyAndCloseBox)
{
    // Buttons are found by object name, so a case may only click a button that its mask includes.
    const auto click = [](const char* name) {
        return [name](QMessageBox* box) { box->findChild<QPushButton*>(QString::fromLatin1(name))->click(); };
    };
    const auto key = [](int k) { return [k](QMessageBox* box) { PressKey(box, k); }; };
    const auto closeBox = [](QMessageBox* box) { box->close(); };
    // Esc and the close box are separate paths: with Yes and No, Esc answers No but closing
    // answers Cancel; with OK alone, Esc answers OK and closing still answers Cancel.
    const BoxCase cases[] = {
        { "Yes clicked", mbYes | mbNo, click("YesBtn"), ModalResult::Yes },
        { "No clicked", mbYes | mbNo, click("NoBtn"), ModalResult::No },
        { "Esc with Yes and No answers No", mbYes | mbNo, key(Qt::Key_Escape), ModalResult::No },
        { "Esc with OK and Cancel answers Cancel", mbOK | mbCancel, key(Qt::Key_Escape),
            ModalResult::Cancel },
        { "Esc with OK alone answers OK", mbOK, key(Qt::Key_Escape), ModalResult::OK },
        { "the close box answers Cancel even without a Cancel button", mbYes | mbNo, closeBox,
            ModalResult::Cancel },
        { "the close box of an OK box answers Cancel", mbOK, closeBox, ModalResult::Cancel },
        { "Enter presses OK when present", mbOK | mbCancel, key(Qt::Key_Return), ModalResult::OK },
        { "Enter presses Yes without OK", mbYes | mbNo, key(Qt::Key_Return), ModalResult::Yes },
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.what);
        ui::TypedMessageBox box(
            QMessageBox::Question, QStringLiteral("Confirm"), QStringLiteral("Sure?"), c.buttons);
        // Must come before Run, which would otherwise wait with nothing queued to answer it.
        WhenBoxOpens(c.act);
        EXPECT_EQ(box.Run(), c.answer);
    }
}

TEST(TypedMessageBox, ButtonsStandInTheirFixedOrderWithTheirCaptions)
{
    // The flags merge into one mask, so the order written here is lost; the order expected below
    // can only come from the box.
    ui::TypedMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), QStringLiteral("?"),
        mbCancel | mbOK | mbNo | mbYes);
    EXPECT_EQ(Captions(&box), (QStringList { "&Yes", "&No", "OK", "Cancel" }));
    // OK is the default although Yes stands first.
    EXPECT_EQ(box.defaultButton()->text(), QStringLiteral("OK"));
}

TEST(QtMessageBoxes, TitlesAndIconsByKind)
{
    ui::QtMessageBoxes boxes;
    struct Case
    {
        std::function<void()> show;
        QString title;
        QMessageBox::Icon icon;
        QStringList captions;
    };
    const Case cases[] = {
        { [&] { boxes.ShowMessage("plain"); }, QStringLiteral("Tellaro+"), QMessageBox::NoIcon, { "OK" } },
        { [&] { boxes.ShowError("broken."); }, QStringLiteral("Tellaro+"), QMessageBox::Critical, { "OK" } },
        { [&] { boxes.MessageDlg("e", MsgDlgType::Error, mbOK); }, QStringLiteral("Error"),
            QMessageBox::Critical, { "OK" } },
        { [&] { boxes.MessageDlg("i", MsgDlgType::Information, mbOK); }, QStringLiteral("Information"),
            QMessageBox::Information, { "OK" } },
        { [&] { boxes.MessageDlg("c", MsgDlgType::Confirm, mbYes | mbNo); }, QStringLiteral("Confirm"),
            QMessageBox::Question, { "&Yes", "&No" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList captions;
        // Captures by reference are fine here: the locals outlive show, which returns after Esc
        // has closed the box. The values are copied out because the box may no longer exist when
        // they are checked.
        WhenBoxOpens([&](QMessageBox* box) {
            title = box->windowTitle();
            icon = box->icon();
            captions = Captions(box);
            PressKey(box, Qt::Key_Escape);
        });
        c.show();
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(captions, c.captions);
    }
}

TEST(RegionalSettingsReader, TheCLocaleGivesTheFallbackValues)
{
    const RegionalSettings r = ui::ReadRegionalSettings(QLocale::c());
    const RegionalSettings fallback;
    EXPECT_EQ(r.DecimalSeparator, ".");
    EXPECT_EQ(r.ThousandSeparator, ",");
    EXPECT_EQ(r.CurrencySymbol, "");
    EXPECT_EQ(r.ShortDatePattern, "m/d/yy");
    EXPECT_EQ(r.TimeSeparator, ":");
    EXPECT_FALSE(r.TwentyFourHourClock);
    EXPECT_EQ(r.TimeAMString, "am");
    // Ties the reader's result to the default-constructed settings as well as to the literal
    // above, so changing either one alone fails here.
    EXPECT_EQ(r.ShortDatePattern, fallback.ShortDatePattern);
}

TEST(RegionalSettingsReader, ReadsTheLocalesSeparatorsCurrencyAndClock)
{
    struct Case
    {
        QLocale locale;
        std::string decimal, thousands, symbol;
        CurrencyPlacement placement;
        std::string dateSeparator;
        bool twentyFour;
    };
    // Locales are built explicitly, so the machine's own settings play no part. Germany swaps the
    // two separators, writing 1.234,5 where the others write 1,234.5, and puts the symbol after
    // the amount; the two English locales differ in symbol and clock.
    const Case cases[] = {
        { QLocale(QLocale::English, QLocale::UnitedKingdom), ".", ",", "£", CurrencyPlacement::Before, "/",
            true },
        { QLocale(QLocale::English, QLocale::UnitedStates), ".", ",", "$", CurrencyPlacement::Before, "/",
            false },
        { QLocale(QLocale::German, QLocale::Germany), ",", ".", "€", CurrencyPlacement::AfterWithSpace, ".",
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        const RegionalSettings r = ui::ReadRegionalSettings(c.locale);
        EXPECT_EQ(r.DecimalSeparator, c.decimal);
        EXPECT_EQ(r.ThousandSeparator, c.thousands);
        EXPECT_EQ(r.CurrencySymbol, c.symbol);
        EXPECT_EQ(r.CurrencyFormat, c.placement);
        EXPECT_EQ(r.DateSeparator, c.dateSeparator);
        EXPECT_EQ(r.TwentyFourHourClock, c.twentyFour);
    }
}

} // namespace
