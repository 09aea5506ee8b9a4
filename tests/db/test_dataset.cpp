// The dataset's state machine (Browse, Edit, Insert, Inactive) as a table of
// transitions, and what the window's controls see: row texts with the open
// edit, navigation limits and change notifications.

#include "db/Dataset.h"
#include "db/PhoneBookTestFiles.h"
#include "db/TableErrors.h"
#include "support/Throws.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

namespace tellaro::db {
namespace {

using test::TempFolder;

enum class Act
{
    First,
    Prior,
    Next,
    Last,
    MoveTo2,
    Insert,
    Append,
    Delete,
    Edit,
    Post,
    Cancel,
    Refresh,
    SetName, // uses the case's text
    SetNameTaken, // the key of the second record
    SetNameTooLong,
    DiscardOnClose,
    Close,
};

enum class Throws
{
    Nothing,
    KeyViolation,
    FieldValue,
    State,
};

struct Transition
{
    const char* what;
    int records; // entries in the table: "Person 0000001" / "0000001", ...
    std::vector<Act> before; // brings the dataset into the starting state
    Act act;
    Throws throws;
    DatasetState state; // afterwards
    int row; // CurrentRow() afterwards
    int rows; // RowCount() afterwards
    int onDisk; // records in the files afterwards
    const char* name; // FieldText(Name) afterwards
};

std::ostream& operator<<(std::ostream& os, const Transition& t)
{
    return os << t.what;
}

void Do(Dataset& d, Act act, const std::string& text)
{
    switch (act) {
    case Act::First:
        return d.First();
    case Act::Prior:
        return d.Prior();
    case Act::Next:
        return d.Next();
    case Act::Last:
        return d.Last();
    case Act::MoveTo2:
        return d.MoveTo(2);
    case Act::Insert:
        return d.Insert();
    case Act::Append:
        return d.Append();
    case Act::Delete:
        return d.Delete();
    case Act::Edit:
        return d.Edit();
    case Act::Post:
        return d.Post();
    case Act::Cancel:
        return d.Cancel();
    case Act::Refresh:
        return d.Refresh();
    case Act::SetName:
        return d.SetFieldText(d.NameField(), text);
    case Act::SetNameTaken:
        d.SetFieldText(d.NameField(), "Person 0000002");
        return d.SetFieldText(d.NumberField(), "0000002");
    case Act::SetNameTooLong:
        return d.SetFieldText(d.NameField(), std::string(41, 'x'));
    case Act::DiscardOnClose:
        return d.DiscardOnClose();
    case Act::Close:
        return d.Close();
    }
}

class DatasetTransition : public ::testing::TestWithParam<Transition>
{
};

TEST_P(DatasetTransition, EndsInTheExpectedState)
{
    const Transition& t = GetParam();
    TempFolder folder;
    test::MakePhoneBook(folder, t.records);
    Dataset d;
    d.Open(folder.Path());
    const std::string text = "A new name";
    for (Act a : t.before)
        Do(d, a, text);

    switch (t.throws) {
    case Throws::Nothing:
        Do(d, t.act, text);
        break;
    case Throws::KeyViolation:
        EXPECT_THROW(Do(d, t.act, text), KeyViolation);
        break;
    case Throws::FieldValue:
        EXPECT_THROW(Do(d, t.act, text), FieldValueError);
        break;
    case Throws::State:
        EXPECT_THROW(Do(d, t.act, text), DatasetStateError);
        break;
    }
    EXPECT_EQ(d.State(), t.state);
    EXPECT_EQ(d.CurrentRow(), t.row);
    EXPECT_EQ(d.RowCount(), t.rows);
    EXPECT_EQ(PhoneBookTable::Open(folder.Path())->RecordCount(), t.onDisk);
    EXPECT_EQ(d.FieldText(d.Active() ? d.NameField() : 0), t.name);
}

using S = DatasetState;
constexpr const char* P1 = "Person 0000001";
constexpr const char* P2 = "Person 0000002";
constexpr const char* P3 = "Person 0000003";
constexpr const char* New = "A new name";

INSTANTIATE_TEST_SUITE_P(Transitions, DatasetTransition,
    ::testing::Values(
        // Moving in Browse.
        Transition { "next", 3, {}, Act::Next, Throws::Nothing, S::Browse, 1, 3, 3, P2 },
        Transition { "next at the last row stays", 3, { Act::Last }, Act::Next, Throws::Nothing, S::Browse, 2,
            3, 3, P3 },
        Transition {
            "prior at the first row stays", 3, {}, Act::Prior, Throws::Nothing, S::Browse, 0, 3, 3, P1 },
        Transition { "move to a row", 3, {}, Act::MoveTo2, Throws::Nothing, S::Browse, 2, 3, 3, P3 },
        Transition { "first", 3, { Act::Last }, Act::First, Throws::Nothing, S::Browse, 0, 3, 3, P1 },
        // Automatic editing and posting on a move.
        Transition { "typing opens an edit", 3, {}, Act::SetName, Throws::Nothing, S::Edit, 0, 3, 3, New },
        Transition { "moving posts the edit", 3, { Act::Last, Act::SetName }, Act::First, Throws::Nothing,
            S::Browse, 0, 3, 3, New },
        Transition { "an unchanged edit is dropped on a move", 3, { Act::Edit }, Act::Next, Throws::Nothing,
            S::Browse, 1, 3, 3, P2 },
        Transition { "a failed post on a move keeps the edit", 3, { Act::SetNameTaken }, Act::Next,
            Throws::KeyViolation, S::Edit, 0, 3, 3, P2 },
        Transition { "text too long opens no edit", 3, {}, Act::SetNameTooLong, Throws::FieldValue, S::Browse,
            0, 3, 3, P1 },
        Transition { "cancel drops the edit", 3, { Act::SetName }, Act::Cancel, Throws::Nothing, S::Browse, 0,
            3, 3, P1 },
        Transition { "post of an unchanged edit", 3, { Act::Edit }, Act::Post, Throws::Nothing, S::Browse, 0,
            3, 3, P1 },
        Transition { "refresh posts first", 3, { Act::SetName }, Act::Refresh, Throws::Nothing, S::Browse, 0,
            3, 3, New },
        Transition { "discard on close", 3, { Act::SetName }, Act::DiscardOnClose, Throws::Nothing, S::Browse,
            0, 3, 3, P1 },
        // Insert and append.
        Transition { "insert before the current row", 3, { Act::Next }, Act::Insert, Throws::Nothing,
            S::Insert, 1, 4, 3, "" },
        Transition { "append after the last", 3, {}, Act::Append, Throws::Nothing, S::Insert, 3, 4, 3, "" },
        Transition { "post an insert: it takes its place by key", 3, { Act::Last, Act::Insert, Act::SetName },
            Act::Post, Throws::Nothing, S::Browse, 0, 4, 4, New },
        Transition { "post an insert with a taken key", 3, { Act::Insert, Act::SetNameTaken }, Act::Post,
            Throws::KeyViolation, S::Insert, 0, 4, 3, P2 },
        Transition { "cancel an insert goes back", 3, { Act::Next, Act::Append }, Act::Cancel,
            Throws::Nothing, S::Browse, 1, 3, 3, P2 },
        Transition { "delete in insert cancels it", 3, { Act::Insert }, Act::Delete, Throws::Nothing,
            S::Browse, 0, 3, 3, P1 },
        Transition { "an unchanged insert is dropped on a move", 3, { Act::Append }, Act::First,
            Throws::Nothing, S::Browse, 0, 3, 3, P1 },
        // Delete.
        Transition { "delete the current record", 3, { Act::Next }, Act::Delete, Throws::Nothing, S::Browse,
            1, 2, 2, P3 },
        Transition { "delete the last record", 3, { Act::Last }, Act::Delete, Throws::Nothing, S::Browse, 1,
            2, 2, P2 },
        Transition { "delete in edit drops the edit", 3, { Act::SetName }, Act::Delete, Throws::Nothing,
            S::Browse, 0, 2, 2, P2 },
        Transition { "delete the only record", 1, {}, Act::Delete, Throws::Nothing, S::Browse, -1, 0, 0, "" },
        // An empty table.
        Transition {
            "an empty table has no row", 0, {}, Act::First, Throws::Nothing, S::Browse, -1, 0, 0, "" },
        Transition {
            "edit on an empty table inserts", 0, {}, Act::Edit, Throws::Nothing, S::Insert, 0, 1, 0, "" },
        Transition { "typing in an empty table inserts", 0, {}, Act::SetName, Throws::Nothing, S::Insert, 0,
            1, 0, New },
        Transition { "delete on an empty table", 0, {}, Act::Delete, Throws::State, S::Browse, -1, 0, 0, "" },
        // Closed.
        Transition { "close discards the edit", 3, { Act::SetName }, Act::Close, Throws::Nothing, S::Inactive,
            -1, 0, 3, "" },
        Transition { "nothing moves when closed", 3, { Act::Close }, Act::Next, Throws::State, S::Inactive,
            -1, 0, 3, "" },
        Transition { "nothing edits when closed", 3, { Act::Close }, Act::SetName, Throws::State, S::Inactive,
            -1, 0, 3, "" }),
    [](const ::testing::TestParamInfo<Transition>& info) {
        std::string name;
        for (const char* c = info.param.what; *c != '\0'; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(Dataset, RowsShowTheOpenEditAndThePendingRow)
{
    TempFolder folder;
    test::MakePhoneBook(folder, 2);
    Dataset d;
    d.Open(folder.Path());
    d.SetFieldText(d.NumberField(), "typed, not posted");
    EXPECT_EQ(d.RowText(0, d.NumberField()), "typed, not posted");
    EXPECT_EQ(d.FieldText(d.NumberField()), "typed, not posted");
    EXPECT_EQ(d.Table()->FieldText(0, d.NumberField()), "0000001");
    EXPECT_TRUE(d.Modified());
    d.Cancel();
    d.Next();
    d.Insert();
    EXPECT_EQ(d.RowCount(), 3);
    EXPECT_EQ(d.RowText(0, 0), P1);
    EXPECT_EQ(d.RowText(1, 0), "");
    EXPECT_EQ(d.RowText(2, 0), P2);
    EXPECT_FALSE(d.AtFirst());
    EXPECT_FALSE(d.AtLast());
    EXPECT_EQ(d.RowText(3, 0), "");
}

TEST(Dataset, NotifiesWhatChanged)
{
    TempFolder folder;
    test::MakePhoneBook(folder, 2);
    Dataset d;
    std::vector<DatasetEvent> events;
    const int id = d.Subscribe([&](DatasetEvent e) { events.push_back(e); });
    d.Open(folder.Path());
    EXPECT_EQ(events,
        (std::vector<DatasetEvent> {
            DatasetEvent::LayoutChanged, DatasetEvent::StateChanged, DatasetEvent::RecordChanged }));
    events.clear();
    d.SetFieldText(0, "Typed");
    EXPECT_EQ(events, (std::vector<DatasetEvent> { DatasetEvent::StateChanged, DatasetEvent::DataChanged }));
    events.clear();
    d.Next(); // posts "Typed", which goes after "Person 0000002" by key: the last row
    for (DatasetEvent e :
        { DatasetEvent::StateChanged, DatasetEvent::LayoutChanged, DatasetEvent::RecordChanged })
        EXPECT_NE(std::find(events.begin(), events.end(), e), events.end()) << static_cast<int>(e);
    EXPECT_EQ(d.State(), DatasetState::Browse);
    EXPECT_EQ(d.CurrentRow(), 1);
    EXPECT_EQ(d.FieldText(0), "Typed");
    events.clear();
    d.Unsubscribe(id);
    d.Next();
    d.First();
    EXPECT_TRUE(events.empty());
}

TEST(Dataset, ReadOnlyTableRefusesChanges)
{
    TempFolder folder;
    test::MakePhoneBook(folder, 2);
    std::filesystem::permissions(
        folder.File("VQ.DB"), std::filesystem::perms::owner_read, std::filesystem::perm_options::replace);
    Dataset d;
    d.Open(folder.Path());
    EXPECT_FALSE(d.CanModify());
    for (const std::function<void()>& change :
        std::vector<std::function<void()>> { [&] { d.Edit(); }, [&] { d.Insert(); }, [&] { d.Append(); },
            [&] { d.Delete(); }, [&] { d.SetFieldText(0, "x"); } }) {
        if (const auto e = test::Thrown<DatasetStateError>(change, "changed a read-only table")) {
            EXPECT_STREQ(e->what(), "Cannot modify a read-only dataset");
        }
        EXPECT_EQ(d.State(), DatasetState::Browse);
    }
    d.Next();
    EXPECT_EQ(d.CurrentRow(), 1);
}

TEST(Dataset, FailedOpenStaysClosed)
{
    TempFolder folder;
    folder.Write("VQ.DB", "not a table");
    folder.Write("VQ.PX", "");
    Dataset d;
    EXPECT_THROW(d.Open(folder.Path()), TableError);
    EXPECT_FALSE(d.Active());
    EXPECT_EQ(d.State(), DatasetState::Inactive);
    EXPECT_EQ(d.RowCount(), 0);
    EXPECT_EQ(d.FieldText(0), "");
    EXPECT_FALSE(d.CanModify());
}

} // namespace
} // namespace tellaro::db
