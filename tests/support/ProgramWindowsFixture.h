#pragma once

#include "db/PhoneBookTable.h"
#include "dialer/DialerLine.h"
#include "support/FakeDialerLayers.h"
#include "support/ProgramWindowsWithFakes.h"
#include "support/TempFolder.h"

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

    // The call window as a dial on the modem at COM3 leaves it, with the
    // call's values as the call data holds them now (CallName, LogNumber,
    // CurrentRate): the dial's result word ("OK", "COMOPENERROR",
    // "DIALERROR") in the call data, the call window shown and the main
    // window hidden. The modem is a fake; the box its dial showed (the
    // pick-up box, or why it failed) is not kept in `boxes`.
    void ShowCall(const char* result)
    {
        const std::string word = result;
        callPorts.opens = word != "COMOPENERROR";
        callPorts.writesSucceed = word != "DIALERROR";
        static constexpr PortBoxItem Com3 { "COM3", mDirect, dpCOM3 };
        callLines.push_back(std::make_unique<DialerLine>(Com3, boxes, callPorts, callTelephony));
        const std::size_t before = boxes.shown.size();
        Windows().Session().DialOnLine(*callLines.back());
        if (boxes.shown.size() > before && boxes.shown[before].typed)
            boxes.shown.erase(boxes.shown.begin() + static_cast<std::ptrdiff_t>(before));
        EXPECT_EQ(data.DialResult, word);
    }

    // Closes the main window as the user does; true when it closed.
    bool CloseMain() { return main->close(); }

    TempFolder folder;
    // The fake modem of ShowCall, and the lines of the calls it showed.
    std::vector<std::string> callPortEvents;
    FakeSerialPortOpener callPorts { callPortEvents };
    FakeTelephony callTelephony;
    std::vector<std::unique_ptr<DialerLine>> callLines;
};

} // namespace tellaro::test
