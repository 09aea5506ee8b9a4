#pragma once

#include "db/PhoneBookTable.h"
#include "support/ProgramWindowsWithFakes.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tellaro::test {

// A program folder, and the two windows on it wired as the program wires
// them, with fake boxes and a clock set to a weekday afternoon
// (ProgramWindowsWithFakes). The windows are made by Start(), once the test has
// put its files in the folder, and go before the folder does.
class ProgramWindowsFixture : public ::testing::Test, protected ProgramWindowsWithFakes
{
protected:
    ~ProgramWindowsFixture() override { Destroy(); }

    // A phone book made by Tellaro, holding these (name, number) entries.
    void MakeBook(const std::vector<std::pair<std::string, std::string>>& entries = { { "Alice", "555" } })
    {
        db::PhoneBookTable::Create(folder.Path());
        auto table = db::PhoneBookTable::Open(folder.Path());
        for (const auto& [name, number] : entries)
            table->InsertRecord(
                table->RecordCount(), { { table->NameField(), name }, { table->NumberField(), number } });
    }

    // Creates both windows and runs the main window's start-up sequence;
    // false when it asked the program to end.
    bool Start()
    {
        Create(folder.Path());
        return ProgramWindowsWithFakes::Start();
    }

    template <typename T> T* Main(const char* name) const
    {
        T* control = main->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    template <typename T> T* Call(const char* name) const
    {
        T* control = response->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    QString Text(const char* name) const { return Main<QLabel>(name)->text(); }

    // The call window as a dial request leaves it: the dial's result word
    // ("OK", "DIALERROR"...) in the call data, the call window shown and the
    // main window hidden.
    void ShowCall(const char* result)
    {
        data.DialResult = result;
        response->show();
        main->hide();
    }

    // Closes the main window as the user does; true when it closed.
    bool CloseMain() { return main->close(); }

    TempFolder folder;
};

} // namespace tellaro::test
