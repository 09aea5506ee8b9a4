#pragma once

#include "core/JournalEntry.h"

#include <vector>

namespace tellaro::test {

// A table of calls for the journal's tests: each line kind, each outcome,
// texts that need quoting, doubling or a formula guard, Windows-1252 letters
// and control characters, offsets east and west of UTC, a call never
// answered and one of more than a day.
inline std::vector<JournalEntry> JournalCalls()
{
    const auto at = [](int year, int month, int day, int hour, int minute, int second, int offset) {
        return ZonedDateTime { { year, month, day, hour, minute, second, 0 }, offset };
    };
    std::vector<JournalEntry> calls;
    JournalEntry e;
    e.Start = at(2027, 1, 4, 17, 59, 30, 60);
    e.Seconds = 95;
    e.Name = "Ann Smith";
    e.Number = "0123 456789";
    e.Dialled = "0123 456789";
    e.Line = "COM3";
    e.Tariff = "rates.dat";
    e.Cost = 0.15;
    e.Outcome = CallOutcome::Answered;
    calls.push_back(e);

    e.Start = at(2027, 1, 5, 9, 0, 0, -330);
    e.Seconds = 0;
    e.Name = "Smith, Ann \"the boss\"";
    e.Number = "+44 20 7946 0958";
    e.Dialled = "1831+44 20 7946 0958";
    e.Line = "SIP (baresip)";
    e.Carrier = "Cheap, Calls Ltd";
    e.Tariff = "rates2.dat";
    e.Cost = 0;
    e.Outcome = CallOutcome::Busy;
    calls.push_back(e);

    e.Start = at(2027, 2, 28, 23, 59, 59, 0);
    e.Name = "=HYPERLINK(\"http://example.com\")";
    e.Number = "@0800 123";
    e.Dialled = "-0800 123";
    e.Line = "Acme Voice 4G (7518)";
    e.Carrier = "";
    e.Zone = "Mobile \xe2\x80\x93 UK";
    e.Tariff = "Provider 2027";
    e.Outcome = CallOutcome::NoAnswer;
    calls.push_back(e);

    e.Start = at(2027, 3, 1, 0, 0, 0, 840);
    e.Name = "Ren\xe9 M\xfcller \x80"; // é ü € in Windows-1252
    e.Number = "0049 30 1234";
    e.Dialled = "0049 30 1234";
    e.Line = "Phone app";
    e.Zone = "";
    e.Tariff = "rates.dat";
    e.Outcome = CallOutcome::Rejected;
    calls.push_back(e);

    e.Start = at(2027, 3, 2, 12, 30, 5, 60);
    e.Name = "Two\r\nlines\tand a tab \x81";
    e.Number = "'0170 555";
    e.Dialled = "'0170 555";
    e.Line = "COM1";
    e.Outcome = CallOutcome::Failed;
    calls.push_back(e);

    e.Start = at(2027, 3, 3, 8, 15, 0, 60);
    e.Name = " padded ";
    e.Number = "0190 5678";
    e.Dialled = "0190 5678";
    e.Line = "SIP (baresip)";
    e.Outcome = CallOutcome::Cancelled;
    calls.push_back(e);

    e.Start = at(2028, 2, 29, 6, 0, 0, 120);
    e.Seconds = 90061; // a day, an hour, a minute and a second
    e.Name = "";
    e.Number = "0123 456789";
    e.Dialled = "0123 456789";
    e.Line = "COM3";
    e.Cost = 1234567.891;
    e.Outcome = CallOutcome::Answered;
    calls.push_back(e);
    return calls;
}

} // namespace tellaro::test
