#include "support/PhoneBookFixture.h"

#include "ui/DBNavigator.h"

#include <QTest>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

namespace tellaro::test {
namespace {

using db::DatasetState;
using ui::TDBNavigator;

// The buttons' enabled states as a string in bar order: first, prior, next,
// last, insert, delete, edit, post, cancel, refresh; '1' enabled.
std::string Enabled(const TDBNavigator& bar)
{
    std::string states;
    for (int i = 0; i < TDBNavigator::ButtonCount; ++i)
        states += bar.Button(static_cast<TDBNavigator::NavigateBtn>(i))->isEnabled() ? '1' : '0';
    return states;
}

class DBNavigatorTest : public PhoneBookFixture
{
};

TEST_F(DBNavigatorTest, TenGlyphButtonsOfFiftyPixelsInBarOrder)
{
    TDBNavigator bar;
    bar.setGeometry(104, 16, 500, 25);
    const std::vector<const char*> names = { "FirstBtn", "PriorBtn", "NextBtn", "LastBtn", "InsertBtn",
        "DeleteBtn", "EditBtn", "PostBtn", "CancelBtn", "RefreshBtn" };
    for (int i = 0; i < TDBNavigator::ButtonCount; ++i) {
        auto* button = bar.Button(static_cast<TDBNavigator::NavigateBtn>(i));
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(button->objectName().toStdString(), names[i]);
        EXPECT_EQ(bar.findChild<QToolButton*>(names[i]), button);
        EXPECT_EQ(button->geometry(), QRect(i * 50, 0, 50, 25));
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_TRUE(button->text().isEmpty());
        EXPECT_TRUE(button->toolTip().isEmpty());
        const bool repeats = i == TDBNavigator::nbPrior || i == TDBNavigator::nbNext;
        EXPECT_EQ(button->autoRepeat(), repeats);
    }
}

TEST_F(DBNavigatorTest, ButtonsFollowTheTableState)
{
    struct Case
    {
        const char* state;
        Entries entries; // nullopt-like: opened only when open is set
        bool open;
        std::function<void(db::Dataset&)> arrange;
        const char* enabled; // F P N L I D E P C R
    };
    const Entries three = { { "Alice", "111" }, { "Bob", "222" }, { "Carol", "333" } };
    const auto nothing = [](db::Dataset&) {};
    const std::vector<Case> cases = {
        { "closed table", three, false, nothing, "0000000000" },
        { "empty table", {}, true, nothing, "0000101001" },
        { "one record", { { "Alice", "111" } }, true, nothing, "0000111001" },
        { "first record", three, true, nothing, "0011111001" },
        { "middle record", three, true, [](db::Dataset& d) { d.Next(); }, "1111111001" },
        { "last record", three, true, [](db::Dataset& d) { d.Last(); }, "1100111001" },
        { "edit open", three, true,
            [](db::Dataset& d) {
                d.Next();
                d.Edit();
            },
            "1111110111" },
        { "typed into the first record", three, true,
            [](db::Dataset& d) { d.SetFieldText(d.NameField(), "Alicia"); }, "0011110111" },
        { "insert open in an empty table", {}, true, [](db::Dataset& d) { d.Insert(); }, "0000110111" },
        { "closed again", three, true, [](db::Dataset& d) { d.Close(); }, "0000000000" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        TempFolder caseFolder;
        db::Dataset caseDataset;
        db::PhoneBookTable::Create(caseFolder.Path());
        auto table = db::PhoneBookTable::Open(caseFolder.Path());
        for (const auto& [name, number] : c.entries)
            table->InsertRecord(
                table->RecordCount(), { { table->NameField(), name }, { table->NumberField(), number } });
        if (c.open)
            caseDataset.Open(std::move(table));
        TDBNavigator bar;
        bar.SetDataset(&caseDataset, &boxes);
        c.arrange(caseDataset);
        EXPECT_EQ(Enabled(bar), c.enabled);
    }
}

TEST_F(DBNavigatorTest, UnboundBarIsDisabled)
{
    TDBNavigator bar;
    EXPECT_EQ(Enabled(bar), "0000000000");
    OpenThree();
    bar.SetDataset(&dataset, &boxes);
    EXPECT_NE(Enabled(bar), "0000000000");
    bar.SetDataset(nullptr, nullptr);
    EXPECT_EQ(Enabled(bar), "0000000000");
}

TEST_F(DBNavigatorTest, ReadOnlyTableOnlyMoves)
{
    OpenReadOnlyBook({ { "Alice", "111" }, { "Bob", "222" }, { "Carol", "333" } });
    ASSERT_FALSE(dataset.CanModify());
    TDBNavigator bar;
    bar.SetDataset(&dataset, &boxes);
    dataset.Next();
    EXPECT_EQ(Enabled(bar), "1111000000");
}

TEST_F(DBNavigatorTest, ClicksMoveAndChangeTheDataset)
{
    OpenThree();
    TDBNavigator bar;
    bar.SetDataset(&dataset, &boxes);
    struct Click
    {
        TDBNavigator::NavigateBtn button;
        int row;
        DatasetState state;
        int rows;
    };
    const std::vector<Click> clicks = {
        { TDBNavigator::nbLast, 2, DatasetState::Browse, 3 },
        { TDBNavigator::nbPrior, 1, DatasetState::Browse, 3 },
        { TDBNavigator::nbFirst, 0, DatasetState::Browse, 3 },
        { TDBNavigator::nbNext, 1, DatasetState::Browse, 3 },
        { TDBNavigator::nbEdit, 1, DatasetState::Edit, 3 },
        { TDBNavigator::nbCancel, 1, DatasetState::Browse, 3 },
        { TDBNavigator::nbInsert, 1, DatasetState::Insert, 4 },
        { TDBNavigator::nbCancel, 1, DatasetState::Browse, 3 },
        { TDBNavigator::nbRefresh, 1, DatasetState::Browse, 3 },
    };
    for (const auto& click : clicks) {
        auto* button = bar.Button(click.button);
        SCOPED_TRACE(button->objectName().toStdString());
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(dataset.CurrentRow(), click.row);
        EXPECT_EQ(dataset.State(), click.state);
        EXPECT_EQ(dataset.RowCount(), click.rows);
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(DBNavigatorTest, PostWritesTheTypedRecord)
{
    OpenThree();
    TDBNavigator bar;
    bar.SetDataset(&dataset, &boxes);
    QTest::mouseClick(bar.Button(TDBNavigator::nbInsert), Qt::LeftButton);
    dataset.SetFieldText(dataset.NameField(), "Dave");
    dataset.SetFieldText(dataset.NumberField(), "444");
    QTest::mouseClick(bar.Button(TDBNavigator::nbPost), Qt::LeftButton);
    EXPECT_EQ(dataset.State(), DatasetState::Browse);
    EXPECT_EQ(OnDisk().size(), 4u);
    EXPECT_EQ(Enabled(bar).substr(TDBNavigator::nbPost, 2), "00");
}

TEST_F(DBNavigatorTest, AFailedPostShowsTheErrorAndKeepsTheEdit)
{
    OpenThree();
    TDBNavigator bar;
    bar.SetDataset(&dataset, &boxes);
    QTest::mouseClick(bar.Button(TDBNavigator::nbInsert), Qt::LeftButton);
    dataset.SetFieldText(dataset.NameField(), "Alice");
    dataset.SetFieldText(dataset.NumberField(), "111");
    for (auto button : { TDBNavigator::nbPost, TDBNavigator::nbNext }) {
        boxes.errors.clear();
        bar.BtnClick(button);
        EXPECT_EQ(boxes.errors, std::vector<std::string> { "Key violation." });
        EXPECT_EQ(dataset.State(), DatasetState::Insert);
        EXPECT_FALSE(bar.Button(button)->isDown());
    }
    EXPECT_EQ(Enabled(bar).substr(TDBNavigator::nbPost, 2), "11");
    EXPECT_EQ(OnDisk().size(), 3u);
}

TEST_F(DBNavigatorTest, DeleteAsksAndDeletesUnlessCancelled)
{
    struct Case
    {
        ModalResult answer;
        Entries left;
    };
    const std::vector<Case> cases = {
        { ModalResult::OK, { { "Alice", "111" }, { "Carol", "333" } } },
        { ModalResult::Cancel, { { "Alice", "111" }, { "Bob", "222" }, { "Carol", "333" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer == ModalResult::OK ? "OK" : "Cancel");
        TempFolder caseFolder;
        db::Dataset caseDataset;
        FakeMessageBoxes caseBoxes;
        db::PhoneBookTable::Create(caseFolder.Path());
        auto table = db::PhoneBookTable::Open(caseFolder.Path());
        for (const auto& [name, number] :
            Entries { { "Alice", "111" }, { "Bob", "222" }, { "Carol", "333" } })
            table->InsertRecord(
                table->RecordCount(), { { table->NameField(), name }, { table->NumberField(), number } });
        caseDataset.Open(std::move(table));
        TDBNavigator bar;
        bar.SetDataset(&caseDataset, &caseBoxes);
        caseDataset.Next();
        caseBoxes.answers.push_back(c.answer);

        QTest::mouseClick(bar.Button(TDBNavigator::nbDelete), Qt::LeftButton);

        ASSERT_EQ(caseBoxes.shown.size(), 1u);
        EXPECT_EQ(caseBoxes.shown[0].text, "Delete record?");
        EXPECT_TRUE(caseBoxes.shown[0].typed);
        EXPECT_EQ(caseBoxes.shown[0].type, MsgDlgType::Confirm);
        EXPECT_EQ(caseBoxes.shown[0].buttons, unsigned(mbOK | mbCancel));
        EXPECT_TRUE(caseBoxes.errors.empty());
        Entries shown;
        for (int r = 0; r < caseDataset.RecordCount(); ++r)
            shown.emplace_back(caseDataset.RowText(r, caseDataset.NameField()),
                caseDataset.RowText(r, caseDataset.NumberField()));
        EXPECT_EQ(shown, c.left);
        auto disk = db::PhoneBookTable::Open(caseFolder.Path());
        EXPECT_EQ(disk->RecordCount(), static_cast<int>(c.left.size()));
    }
}

TEST_F(DBNavigatorTest, DeletingTheLastRecordLeavesAnEmptyBar)
{
    OpenBook({ { "Alice", "111" } });
    TDBNavigator bar;
    bar.SetDataset(&dataset, &boxes);
    bar.BtnClick(TDBNavigator::nbDelete);
    EXPECT_TRUE(dataset.IsEmpty());
    EXPECT_EQ(Enabled(bar), "0000101001");
}

} // namespace
} // namespace tellaro::test
