#include "support/PhoneBookFixture.h"

#include "db/TableErrors.h"
#include "ui/PhoneBookModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <functional>
#include <string>
#include <vector>

namespace tellaro::test {
namespace {

using db::DatasetState;
using ui::PhoneBookModel;

// Collects the complaints of QAbstractItemModelTester (and any other Qt
// warning) while it is alive.
class WarningCollector
{
public:
    WarningCollector()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler(&Handler);
    }
    ~WarningCollector() { qInstallMessageHandler(m_previous); }
    static const std::vector<std::string>& Messages() { return s_messages; }

private:
    static void Handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            s_messages.push_back(text.toStdString());
    }
    static inline std::vector<std::string> s_messages;
    QtMessageHandler m_previous = nullptr;
};

class PhoneBookModelTest : public PhoneBookFixture
{
protected:
    // The model shows exactly what the dataset holds.
    void ExpectMirrorsDataset(const PhoneBookModel& model, const std::string& step)
    {
        SCOPED_TRACE(step);
        ASSERT_EQ(model.rowCount(), dataset.RowCount());
        ASSERT_EQ(model.columnCount(), dataset.FieldCount());
        for (int r = 0; r < dataset.RowCount(); ++r)
            for (int f = 0; f < dataset.FieldCount(); ++f)
                EXPECT_EQ(Text(model, r, f), dataset.RowText(r, f)) << "row " << r << " field " << f;
        for (int r = 0; r < model.rowCount(); ++r) {
            const QString marker = model.headerData(r, Qt::Vertical).toString();
            EXPECT_EQ(!marker.isEmpty(), r == dataset.CurrentRow()) << "row indicator on row " << r;
        }
    }

    WarningCollector warnings;
};

TEST_F(PhoneBookModelTest, UnboundOrClosedShowsNothing)
{
    PhoneBookModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);

    model.SetDataset(&dataset, &boxes); // not open
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal).isValid());
    EXPECT_TRUE(warnings.Messages().empty()) << warnings.Messages().front();
}

TEST_F(PhoneBookModelTest, ColumnsAreTheFieldsAndRowsTheRecords)
{
    OpenThree();
    PhoneBookModel model;
    model.SetDataset(&dataset, &boxes);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);

    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(dataset.NameField(), Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(model.headerData(dataset.NumberField(), Qt::Horizontal).toString(), "Number");
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(Text(model, 1, dataset.NameField()), "Bob");
    EXPECT_EQ(Text(model, 2, dataset.NumberField()), "333");
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), QString::fromUtf8(PhoneBookModel::BrowseMarker));
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(warnings.Messages().empty()) << warnings.Messages().front();
}

TEST_F(PhoneBookModelTest, FollowsTheDatasetThroughEveryKindOfChange)
{
    OpenThree();
    PhoneBookModel model;
    model.SetDataset(&dataset, &boxes);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    const int name = dataset.NameField();
    const int number = dataset.NumberField();

    struct Step
    {
        const char* what;
        std::function<void(db::Dataset&)> run;
        int rows;
        DatasetState state;
    };
    const std::vector<Step> steps = {
        { "move to the last record", [](db::Dataset& d) { d.Last(); }, 3, DatasetState::Browse },
        { "insert before it", [](db::Dataset& d) { d.Insert(); }, 4, DatasetState::Insert },
        { "type a name into the new record", [&](db::Dataset& d) { d.SetFieldText(name, "Bert"); }, 4,
            DatasetState::Insert },
        { "type its number", [&](db::Dataset& d) { d.SetFieldText(number, "444"); }, 4,
            DatasetState::Insert },
        { "post it (it takes its place by key)", [](db::Dataset& d) { d.Post(); }, 4, DatasetState::Browse },
        { "edit the first record",
            [&](db::Dataset& d) {
                d.First();
                d.SetFieldText(name, "Alicia");
            },
            4, DatasetState::Edit },
        { "cancel the edit", [](db::Dataset& d) { d.Cancel(); }, 4, DatasetState::Browse },
        { "append, then cancel",
            [](db::Dataset& d) {
                d.Append();
                d.Cancel();
            },
            4, DatasetState::Browse },
        { "append", [](db::Dataset& d) { d.Append(); }, 5, DatasetState::Insert },
        { "drop the appended record by delete", [](db::Dataset& d) { d.Delete(); }, 4, DatasetState::Browse },
        { "delete a record in the middle",
            [](db::Dataset& d) {
                d.MoveTo(2);
                d.Delete();
            },
            3, DatasetState::Browse },
        { "edit and post a number",
            [&](db::Dataset& d) {
                d.SetFieldText(number, "999");
                d.Post();
            },
            3, DatasetState::Browse },
        { "refresh from disk", [](db::Dataset& d) { d.Refresh(); }, 3, DatasetState::Browse },
        { "close", [](db::Dataset& d) { d.Close(); }, 0, DatasetState::Inactive },
    };
    for (const auto& step : steps) {
        step.run(dataset);
        EXPECT_EQ(dataset.State(), step.state) << step.what;
        EXPECT_EQ(model.rowCount(), step.rows) << step.what;
        ExpectMirrorsDataset(model, step.what);
    }
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(warnings.Messages().empty()) << warnings.Messages().front();
}

TEST_F(PhoneBookModelTest, TypingIntoTheCurrentRecordUpdatesItsRow)
{
    OpenThree();
    PhoneBookModel model;
    model.SetDataset(&dataset, &boxes);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    dataset.Next();
    dataset.SetFieldText(dataset.NameField(), "Bobby");

    EXPECT_EQ(Text(model, 1, dataset.NameField()), "Bobby");
    ASSERT_FALSE(changed.isEmpty());
    const auto topLeft = changed.last().at(0).value<QModelIndex>();
    const auto bottomRight = changed.last().at(1).value<QModelIndex>();
    EXPECT_EQ(topLeft.row(), 1);
    EXPECT_EQ(bottomRight.row(), 1);
    EXPECT_LE(topLeft.column(), dataset.NameField());
    EXPECT_GE(bottomRight.column(), dataset.NameField());
    EXPECT_EQ(reset.count(), 0) << "a typed change keeps the views' state";
    EXPECT_EQ(model.headerData(1, Qt::Vertical).toString(), QString::fromUtf8(PhoneBookModel::EditMarker));
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), QString());
}

TEST_F(PhoneBookModelTest, SetDataMovesToTheRowAndOpensAnEdit)
{
    OpenThree();
    PhoneBookModel model;
    model.SetDataset(&dataset, &boxes);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);

    EXPECT_TRUE(model.setData(model.index(2, dataset.NumberField()), "3334"));
    EXPECT_EQ(dataset.CurrentRow(), 2);
    EXPECT_EQ(dataset.State(), DatasetState::Edit);
    EXPECT_EQ(dataset.FieldText(dataset.NumberField()), "3334");
    EXPECT_EQ(OnDisk()[2].second, "333") << "not posted yet";

    // Handing back the text a cell already shows changes nothing, not even
    // the current row.
    EXPECT_TRUE(model.setData(model.index(0, dataset.NameField()), "Alice"));
    EXPECT_EQ(dataset.CurrentRow(), 2);
    EXPECT_EQ(dataset.State(), DatasetState::Edit);

    // Another row: the edit is posted on the way.
    EXPECT_TRUE(model.setData(model.index(0, dataset.NameField()), "Alicia"));
    EXPECT_EQ(dataset.CurrentRow(), 0);
    EXPECT_EQ(OnDisk()[2].second, "3334");
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(warnings.Messages().empty()) << warnings.Messages().front();
}

TEST_F(PhoneBookModelTest, SetDataRefusesWhatTheFieldCannotHold)
{
    OpenThree();
    PhoneBookModel model;
    model.SetDataset(&dataset, &boxes);
    const std::vector<std::pair<const char*, std::string>> cases = {
        { "longer than the field", std::string(db::PhoneBookTable::CreatedNumberLength + 1, '7') },
        { "a character the code page lacks", "12\u03A934" },
    };
    for (const auto& [what, text] : cases) {
        boxes.errors.clear();
        EXPECT_FALSE(model.setData(model.index(0, dataset.NumberField()), QString::fromStdString(text)))
            << what;
        EXPECT_EQ(Text(model, 0, dataset.NumberField()), "111") << what;
        EXPECT_EQ(boxes.errors.size(), 1u) << what;
    }
}

TEST_F(PhoneBookModelTest, AFailedPostWhenMovingStaysOnTheRecord)
{
    OpenThree();
    PhoneBookModel model;
    model.SetDataset(&dataset, &boxes);
    // Bob becomes a copy of Alice: the key (Name, Number) is taken.
    dataset.Next();
    dataset.SetFieldText(dataset.NameField(), "Alice");
    dataset.SetFieldText(dataset.NumberField(), "111");

    EXPECT_FALSE(model.setData(model.index(2, dataset.NameField()), "Caroline"));
    EXPECT_EQ(boxes.errors, std::vector<std::string> { "Key violation." });
    EXPECT_EQ(dataset.CurrentRow(), 1);
    EXPECT_EQ(dataset.State(), DatasetState::Edit);
    EXPECT_EQ(Text(model, 2, dataset.NameField()), "Carol");
    EXPECT_EQ(Text(model, 1, dataset.NameField()), "Alice");
}

TEST_F(PhoneBookModelTest, AReadOnlyTableHasNoEditableCells)
{
    OpenReadOnlyBook({ { "Alice", "111" } });
    ASSERT_FALSE(dataset.CanModify());

    PhoneBookModel model;
    model.SetDataset(&dataset, &boxes);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, dataset.NameField()), "Alicia"));
    EXPECT_EQ(dataset.State(), DatasetState::Browse);
}

} // namespace
} // namespace tellaro::test
