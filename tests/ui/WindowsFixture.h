#pragma once

#include "core/CallData.h"
#include "core/RegionalSettings.h"
#include "db/PhoneBookTable.h"
#include "support/FakeClock.h"
#include "support/FakeMessageBoxes.h"
#include "support/TempFolder.h"
#include "ui/MainForm.h"
#include "ui/ResponseForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tellaro::test {

// A program folder with a phone book, the two windows wired as the program
// wires them, fake boxes and a fixed clock.
class WindowsFixture : public ::testing::Test
{
protected:
    WindowsFixture() { clock.now = { 2026, 12, 15, 14, 5, 9, 250 }; }

    // A phone book made by Tellaro, holding these (name, number) entries.
    void MakeBook(const std::vector<std::pair<std::string, std::string>>& entries = { { "Alice", "555" } })
    {
        db::PhoneBookTable::Create(folder.Path());
        auto table = db::PhoneBookTable::Open(folder.Path());
        for (const auto& [name, number] : entries)
            table->InsertRecord(
                table->RecordCount(), { { table->NameField(), name }, { table->NumberField(), number } });
    }

    // Creates both windows and runs the main window's start-up sequence.
    void Start()
    {
        main = std::make_unique<ui::TMainForm>(
            ui::TMainForm::Services { folder.Path(), &boxes, &clock, &regional, &data });
        response = std::make_unique<ui::TResponseForm>(
            ui::TResponseForm::Services { folder.Path(), &boxes, &regional, &data });
        main->SetResponseForm(response.get());
        response->SetMainForm(main.get());
        main->FormCreate();
        if (!main->TerminateRequested())
            main->show();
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

    // Closes the main window as the user does; true when it closed.
    bool CloseMain() { return main->close(); }

    TempFolder folder;
    FakeMessageBoxes boxes;
    FakeClock clock;
    RegionalSettings regional;
    TCallData data;
    std::unique_ptr<ui::TMainForm> main;
    std::unique_ptr<ui::TResponseForm> response;
};

} // namespace tellaro::test
