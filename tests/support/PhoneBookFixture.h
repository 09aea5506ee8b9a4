#pragma once

#include "db/Dataset.h"
#include "db/PhoneBookTable.h"
#include "support/FakeMessageBoxes.h"
#include "support/TempFolder.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QString>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace tellaro::test {

using Entries = std::vector<std::pair<std::string, std::string>>;

// A phone book made in a temporary folder (keyed on Name and Number, so the
// rows come in that order) and a dataset open on it.
class PhoneBookFixture : public ::testing::Test
{
protected:
    void OpenBook(const Entries& entries)
    {
        db::PhoneBookTable::Create(folder.Path());
        auto table = db::PhoneBookTable::Open(folder.Path());
        for (const auto& [name, number] : entries)
            table->InsertRecord(
                table->RecordCount(), { { table->NameField(), name }, { table->NumberField(), number } });
        dataset.Open(std::move(table));
    }

    // The three entries most cases use, rows 0 to 2 in this order.
    void OpenThree() { OpenBook({ { "Alice", "111" }, { "Bob", "222" }, { "Carol", "333" } }); }

    // The book as a user may only read it: made with these entries, its
    // files then left with no write permission for anybody, and the dataset
    // open on it again. The table goes by the permission bits, so the book
    // is read-only for the administrator as well.
    void OpenReadOnlyBook(const Entries& entries)
    {
        OpenBook(entries);
        dataset.Close();
        for (const char* name : { db::PhoneBookFiles::DataFileName, db::PhoneBookFiles::IndexFileName })
            std::filesystem::permissions(folder.File(name), std::filesystem::perms::owner_read);
        dataset.Open(folder.Path());
    }

    // What the table holds on disk now, read afresh.
    Entries OnDisk() const
    {
        auto table = db::PhoneBookTable::Open(folder.Path());
        Entries entries;
        for (int r = 0; r < table->RecordCount(); ++r)
            entries.emplace_back(
                table->FieldText(r, table->NameField()), table->FieldText(r, table->NumberField()));
        return entries;
    }

    TempFolder folder;
    db::Dataset dataset;
    FakeMessageBoxes boxes;
};

inline std::string Text(const QAbstractItemModel& model, int row, int column)
{
    return model.data(model.index(row, column)).toString().toStdString();
}

} // namespace tellaro::test
