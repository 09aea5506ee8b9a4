#include "support/PhoneBookFixture.h"

#include "ui/DBEdit.h"
#include "ui/DBGrid.h"
#include "ui/DBNavigator.h"
#include "ui/PhoneBookModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace tellaro::test {
namespace {

using db::DatasetState;
using ui::TDBEdit;
using ui::TDBGrid;

// The phone book's four controls on one shown window, as the main window
// lays them out (the navigator has its own tests).
class DBControlsTest : public PhoneBookFixture
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(722, 576);
        grid = new TDBGrid(window.get());
        grid->setObjectName("DBGrid");
        grid->setGeometry(8, 48, 697, 353);
        name = new TDBEdit(window.get());
        name->setObjectName("DBName");
        name->setGeometry(72, 408, 633, 21);
        number = new TDBEdit(window.get());
        number->setObjectName("DBNumber");
        number->setGeometry(72, 440, 633, 21);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 5000));
    }
    void TearDown() override { window.reset(); }

    void Bind()
    {
        grid->SetDataset(&dataset, &boxes);
        name->SetDataset(&dataset, dataset.NameField(), &boxes);
        number->SetDataset(&dataset, dataset.NumberField(), &boxes);
    }

    int GridRow() const { return grid->currentIndex().row(); }
    QLineEdit* CellEditor() const
    {
        for (auto* edit : grid->viewport()->findChildren<QLineEdit*>())
            if (edit->isVisible())
                return edit;
        return nullptr;
    }

    std::unique_ptr<QWidget> window;
    TDBGrid* grid = nullptr;
    TDBEdit* name = nullptr;
    TDBEdit* number = nullptr;
};

TEST_F(DBControlsTest, ClosedPhoneBookIsEmptyAndDisabled)
{
    for (int bound = 0; bound < 2; ++bound) {
        SCOPED_TRACE(bound ? "bound to a closed dataset" : "unbound");
        if (bound)
            Bind();
        EXPECT_FALSE(grid->isEnabled());
        EXPECT_EQ(grid->model()->rowCount(), 0);
        EXPECT_EQ(grid->model()->columnCount(), 0);
        for (auto* edit : { name, number }) {
            EXPECT_FALSE(edit->isEnabled());
            EXPECT_TRUE(edit->text().isEmpty());
        }
    }
}

TEST_F(DBControlsTest, EmptyTableShowsAnEmptyGridAndEmptyFields)
{
    OpenBook({});
    Bind();
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_EQ(grid->model()->columnCount(), 2);
    EXPECT_TRUE(name->isEnabled());
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_TRUE(number->text().isEmpty());
}

TEST_F(DBControlsTest, GridShowsTheFieldsWithBoldCellsAndPlainTitles)
{
    OpenThree();
    Bind();
    auto* model = grid->model();
    ASSERT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Number");
    EXPECT_TRUE(grid->showGrid());
    EXPECT_TRUE(grid->verticalHeader()->isVisible());
    EXPECT_FALSE(grid->horizontalHeader()->font().bold());

    QStyleOptionViewItem option;
    option.initFrom(grid);
    const QModelIndex cell = model->index(0, 0);
    // The delegate decides the cells' face.
    auto* delegate = grid->itemDelegateForIndex(cell);
    ASSERT_NE(delegate, nullptr);
    QWidget* editor = delegate->createEditor(grid->viewport(), option, cell);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->font().bold());
    ASSERT_NE(qobject_cast<QLineEdit*>(editor), nullptr);
    EXPECT_EQ(qobject_cast<QLineEdit*>(editor)->maxLength(), db::PhoneBookTable::CreatedNameLength);
    delete editor;
}

TEST_F(DBControlsTest, EditsShowTheCurrentRecordAndHoldTheFieldLengths)
{
    OpenThree();
    Bind();
    EXPECT_EQ(name->maxLength(), db::PhoneBookTable::CreatedNameLength);
    EXPECT_EQ(number->maxLength(), db::PhoneBookTable::CreatedNumberLength);
    EXPECT_FALSE(name->isReadOnly());

    struct Move
    {
        const char* what;
        std::function<void()> run;
        int row;
        const char* name;
        const char* number;
    };
    const std::vector<Move> moves = {
        { "start", [] {}, 0, "Alice", "111" },
        { "dataset moves", [&] { dataset.Last(); }, 2, "Carol", "333" },
        { "grid key up", [&] { QTest::keyClick(grid, Qt::Key_Up); }, 1, "Bob", "222" },
        { "grid click",
            [&] {
                const QRect cell = grid->visualRect(grid->model()->index(0, 1));
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            },
            0, "Alice", "111" },
        { "grid key down", [&] { QTest::keyClick(grid, Qt::Key_Down); }, 1, "Bob", "222" },
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.what);
        move.run();
        EXPECT_EQ(dataset.CurrentRow(), move.row);
        EXPECT_EQ(GridRow(), move.row);
        EXPECT_EQ(name->text().toStdString(), move.name);
        EXPECT_EQ(number->text().toStdString(), move.number);
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(DBControlsTest, TypingOpensAnEditThatTheFieldsShowBeforeItIsPosted)
{
    OpenThree();
    Bind();
    dataset.Next();
    number->setFocus();
    number->end(false);
    QTest::keyClicks(number, "9");
    QTest::keyClick(number, Qt::Key_Backspace);
    QTest::keyClick(number, Qt::Key_Backspace);
    QTest::keyClicks(number, "77");

    EXPECT_EQ(dataset.State(), DatasetState::Edit);
    EXPECT_EQ(number->text(), "2277");
    EXPECT_EQ(dataset.FieldText(dataset.NumberField()), "2277");
    EXPECT_EQ(Text(*grid->model(), 1, dataset.NumberField()), "2277");
    EXPECT_EQ(OnDisk()[1].second, "222") << "not posted yet";

    // Moving posts it.
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(dataset.State(), DatasetState::Browse);
    EXPECT_EQ(OnDisk()[1].second, "2277");
    EXPECT_EQ(number->text(), "333");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(DBControlsTest, TypingInTheMiddleKeepsTheCursorThere)
{
    OpenThree();
    Bind();
    dataset.Next();
    name->setFocus();
    name->setCursorPosition(1);
    QTest::keyClicks(name, "xy");
    QTest::keyClick(name, Qt::Key_Delete);
    EXPECT_EQ(name->text(), "Bxyb");
    EXPECT_EQ(name->cursorPosition(), 3);
    EXPECT_EQ(dataset.FieldText(dataset.NameField()), "Bxyb");
}

TEST_F(DBControlsTest, PastingIsCutAtTheFieldLength)
{
    OpenThree();
    Bind();
    number->selectAll();
    number->insert(QString(40, QLatin1Char('5'))); // what a paste does
    const std::string expected(db::PhoneBookTable::CreatedNumberLength, '5');
    EXPECT_EQ(number->text().toStdString(), expected);
    EXPECT_EQ(dataset.FieldText(dataset.NumberField()), expected);
    EXPECT_EQ(dataset.State(), DatasetState::Edit);
}

TEST_F(DBControlsTest, ATextTheFieldCannotHoldIsRefusedAndPutBack)
{
    OpenThree();
    Bind();
    name->setFocus();
    name->end(false);
    // A key that types a character the table's code page lacks.
    QKeyEvent omega(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\u03A9"));
    QApplication::sendEvent(name, &omega);
    EXPECT_EQ(boxes.errors.size(), 1u);
    EXPECT_EQ(name->text(), "Alice");
    EXPECT_EQ(dataset.FieldText(dataset.NameField()), "Alice");
    EXPECT_EQ(name->cursorPosition(), 5);
}

TEST_F(DBControlsTest, EmptyTableTypingStartsANewRecord)
{
    OpenBook({});
    Bind();
    QTest::keyClicks(name, "Zoe");
    EXPECT_EQ(dataset.State(), DatasetState::Insert);
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(Text(*grid->model(), 0, dataset.NameField()), "Zoe");
    EXPECT_EQ(GridRow(), 0);
}

TEST_F(DBControlsTest, GridCellTypingShowsInTheFieldsAtOnce)
{
    OpenThree();
    Bind();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, dataset.NameField()));
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* editor = CellEditor();
    ASSERT_NE(editor, nullptr);
    editor->end(false);
    QTest::keyClicks(editor, "na");
    EXPECT_EQ(name->text(), "Alicena");
    EXPECT_EQ(dataset.State(), DatasetState::Edit);

    // Typing in the field goes into the open cell too.
    name->end(false);
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(editor->text(), "Alicen");

    // Esc in the cell takes its change back, a second Esc the edit.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(name->text(), "Alice");
    EXPECT_EQ(dataset.State(), DatasetState::Edit);
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(dataset.State(), DatasetState::Browse);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(DBControlsTest, ACellRefusesWhatTheFieldCannotHold)
{
    OpenThree();
    Bind();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(2, dataset.NumberField()));
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* editor = CellEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->maxLength(), db::PhoneBookTable::CreatedNumberLength);
    editor->end(false);
    QKeyEvent omega(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\u03A9"));
    QApplication::sendEvent(editor, &omega);
    EXPECT_EQ(boxes.errors.size(), 1u);
    EXPECT_EQ(editor->text(), "333");
    EXPECT_EQ(number->text(), "333");
    EXPECT_EQ(dataset.State(), DatasetState::Browse);
}

TEST_F(DBControlsTest, MovingDownFromAnOpenCellPostsItsText)
{
    OpenThree();
    Bind();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(1, dataset.NumberField()));
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* editor = CellEditor();
    ASSERT_NE(editor, nullptr);
    editor->end(false);
    QTest::keyClicks(editor, "2");
    QTest::keyClick(editor, Qt::Key_Down);

    EXPECT_EQ(dataset.CurrentRow(), 2);
    EXPECT_EQ(GridRow(), 2);
    EXPECT_EQ(dataset.State(), DatasetState::Browse);
    EXPECT_EQ(OnDisk()[1].second, "2222");
    EXPECT_EQ(CellEditor(), nullptr);
}

TEST_F(DBControlsTest, ArrowKeysStepFromWhereThePostedRecordWent)
{
    OpenThree();
    Bind();
    dataset.Next();
    name->selectAll();
    QTest::keyClicks(name, "Aaron"); // Bob becomes Aaron: first by key once posted
    ASSERT_EQ(dataset.FieldText(dataset.NameField()), "Aaron");
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(dataset.State(), DatasetState::Browse);
    EXPECT_EQ(dataset.CurrentRow(), 1);
    EXPECT_EQ(GridRow(), 1);
    EXPECT_EQ(name->text(), "Alice");
    EXPECT_EQ(Text(*grid->model(), 0, dataset.NameField()), "Aaron");
}

TEST_F(DBControlsTest, InsertKeyAndDownOnTheLastRowMakeNewRecords)
{
    OpenThree();
    Bind();
    dataset.Next();
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(dataset.State(), DatasetState::Insert);
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(GridRow(), dataset.CurrentRow());
    EXPECT_TRUE(name->text().isEmpty());
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(grid->model()->rowCount(), 3);

    dataset.Last();
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(dataset.State(), DatasetState::Insert);
    ASSERT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(dataset.CurrentRow(), 3);
    EXPECT_EQ(GridRow(), 3);

    // An untouched new last row is not followed by another.
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->model()->rowCount(), 4);

    QTest::keyClicks(name, "Dave");
    QTest::keyClicks(number, "444");
    QTest::keyClick(grid, Qt::Key_Down); // posts Dave, appends again
    EXPECT_EQ(dataset.State(), DatasetState::Insert);
    EXPECT_EQ(grid->model()->rowCount(), 5);
    EXPECT_EQ(OnDisk().size(), 4u);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(DBControlsTest, CtrlDeleteAsksLikeTheNavigator)
{
    for (ModalResult answer : { ModalResult::Cancel, ModalResult::OK }) {
        SCOPED_TRACE(answer == ModalResult::OK ? "OK" : "Cancel");
        if (!dataset.Active()) {
            OpenThree();
            Bind();
        }
        dataset.MoveTo(1);
        boxes.shown.clear();
        boxes.answers = { answer };
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Delete record?");
        EXPECT_EQ(boxes.shown[0].type, MsgDlgType::Confirm);
        EXPECT_EQ(boxes.shown[0].buttons, unsigned(mbOK | mbCancel));
        const size_t expected = answer == ModalResult::OK ? 2 : 3;
        EXPECT_EQ(OnDisk().size(), expected);
        EXPECT_EQ(grid->model()->rowCount(), static_cast<int>(expected));
    }
    // A plain Delete asks nothing and deletes nothing.
    boxes.shown.clear();
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(OnDisk().size(), 2u);
}

TEST_F(DBControlsTest, GridKeysWorkFromAnOpenCell)
{
    OpenThree();
    Bind();
    const auto openCell = [&](int row) {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, dataset.NameField()));
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit* editor = CellEditor();
        EXPECT_NE(editor, nullptr);
        if (editor)
            editor->setFocus();
        return editor;
    };

    QLineEdit* editor = openCell(1);
    ASSERT_NE(editor, nullptr);
    boxes.answers = { ModalResult::OK };
    QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Delete record?");
    EXPECT_EQ(OnDisk(), (Entries { { "Alice", "111" }, { "Carol", "333" } }));

    editor = openCell(0);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Insert);
    EXPECT_EQ(dataset.State(), DatasetState::Insert);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(CellEditor(), nullptr);

    editor = openCell(dataset.CurrentRow());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "Ann");
    QTest::keyClick(editor, Qt::Key_Down); // posts Ann (row 1 by key), steps on
    EXPECT_EQ(dataset.State(), DatasetState::Browse);
    EXPECT_EQ(OnDisk(), (Entries { { "Alice", "111" }, { "Ann", "" }, { "Carol", "333" } }));
    EXPECT_EQ(dataset.CurrentRow(), 2);

    editor = openCell(2);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Down); // the last row: appends
    EXPECT_EQ(dataset.State(), DatasetState::Insert);
    EXPECT_EQ(dataset.CurrentRow(), 3);
    EXPECT_EQ(GridRow(), 3);
    EXPECT_TRUE(boxes.errors.empty());
}

TEST_F(DBControlsTest, AFailedPostKeepsTheGridOnItsRow)
{
    OpenThree();
    Bind();
    dataset.Next();
    // Bob becomes a second Carol: the key is taken.
    dataset.SetFieldText(dataset.NameField(), "Carol");
    dataset.SetFieldText(dataset.NumberField(), "333");

    struct Attempt
    {
        const char* what;
        std::function<void()> run;
    };
    const std::vector<Attempt> attempts = {
        { "key down", [&] { QTest::keyClick(grid, Qt::Key_Down); } },
        { "key up", [&] { QTest::keyClick(grid, Qt::Key_Up); } },
        { "click",
            [&] {
                const QRect cell = grid->visualRect(grid->model()->index(0, 0));
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            } },
        { "program", [&] { grid->setCurrentIndex(grid->model()->index(2, 0)); } },
    };
    for (const auto& attempt : attempts) {
        SCOPED_TRACE(attempt.what);
        boxes.errors.clear();
        attempt.run();
        QApplication::processEvents();
        EXPECT_EQ(boxes.errors, std::vector<std::string> { "Key violation." });
        EXPECT_EQ(dataset.CurrentRow(), 1);
        EXPECT_EQ(dataset.State(), DatasetState::Edit);
        EXPECT_EQ(GridRow(), 1);
        EXPECT_EQ(name->text(), "Carol");
    }
}

TEST_F(DBControlsTest, ReadOnlyTableCannotBeTypedInto)
{
    OpenReadOnlyBook({ { "Alice", "111" }, { "Bob", "222" }, { "Carol", "333" } });
    ASSERT_FALSE(dataset.CanModify());
    Bind();
    EXPECT_TRUE(name->isEnabled());
    EXPECT_TRUE(name->isReadOnly());
    QTest::keyClicks(name, "x");
    QTest::keyClick(grid, Qt::Key_Insert);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(dataset.State(), DatasetState::Browse);
    EXPECT_EQ(name->text(), "Carol");
}

// A window's members (the dataset) go before its child widgets: the controls
// must not touch a dataset that is gone, not even with a cell open.
TEST_F(DBControlsTest, ControlsMayOutliveTheirDataset)
{
    OpenThree();
    dataset.Close();
    auto book = std::make_unique<db::Dataset>();
    book->Open(folder.Path());
    auto* bar = new ui::TDBNavigator(window.get());
    bar->SetDataset(book.get(), &boxes);
    grid->SetDataset(book.get(), &boxes);
    name->SetDataset(book.get(), book->NameField(), &boxes);
    number->SetDataset(book.get(), book->NumberField(), &boxes);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(1, book->NameField()));
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* editor = CellEditor();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    QTest::keyClicks(editor, "x");
    ASSERT_EQ(book->State(), DatasetState::Edit);

    book->DiscardOnClose();
    book.reset();
    window.reset(); // must not crash
    EXPECT_TRUE(boxes.errors.empty());
}

} // namespace
} // namespace tellaro::test
