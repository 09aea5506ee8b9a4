#pragma once

#include "core/CallRecord.h"

#include <vector>

namespace tellaro::test {

// A table of calls for the journal's tests, as the call's owner records
// them: each line kind, each outcome, texts that need quoting, doubling or a
// formula guard, Windows-1252 letters and control characters, offsets east
// and west of UTC, the carrier box set and not, a call never answered and
// one of more than a day.
inline std::vector<CallRecord> JournalCalls()
{
    const auto at = [](int year, int month, int day, int hour, int minute, int second, int offset) {
        return LocalDateTime { year, month, day, hour, minute, second, 0, offset };
    };
    std::vector<CallRecord> calls;
    CallRecord c;
    c.start = at(2027, 1, 4, 17, 59, 30, 60);
    c.seconds = 95;
    c.name = "Ann Smith";
    c.number = "0123 456789";
    c.dialled = "0123 456789";
    c.line = "COM3";
    c.logged = true;
    c.cost = 0.15;
    c.outcome = CallOutcome::Answered;
    calls.push_back(c);

    c.start = at(2027, 1, 5, 9, 0, 0, -330);
    c.seconds = 0;
    c.name = "Smith, Ann \"the boss\"";
    c.number = "+44 20 7946 0958";
    c.dialled = "1831+44 20 7946 0958";
    c.line = "SIP (baresip)";
    c.carrier = true;
    c.carrierCaption = "Cheap, Calls Ltd";
    c.logged = false;
    c.cost = 0;
    c.outcome = CallOutcome::Busy;
    calls.push_back(c);

    c.start = at(2027, 2, 28, 23, 59, 59, 0);
    c.name = "=HYPERLINK(\"http://example.com\")";
    c.number = "@0800 123";
    c.dialled = "-0800 123";
    c.line = "Acme Voice 4G (7518)";
    c.carrier = false; // its caption is not the call's
    c.zone = "Mobile \x96 UK"; // an en dash in Windows-1252
    c.tariff = "Provider 2027";
    c.outcome = CallOutcome::NoAnswer;
    calls.push_back(c);

    c.start = at(2027, 3, 1, 0, 0, 0, 840);
    c.name = "Ren\xe9 M\xfcller \x80"; // é ü € in Windows-1252
    c.number = "0049 30 1234";
    c.dialled = "0049 30 1234";
    c.line = "Phone app";
    c.carrierCaption = "";
    c.zone = "";
    c.tariff = "";
    c.outcome = CallOutcome::Rejected;
    calls.push_back(c);

    c.start = at(2027, 3, 2, 12, 30, 5, 60);
    c.name = "Two\r\nlines\tand a tab \x81";
    c.number = "'0170 555";
    c.dialled = "'0170 555";
    c.line = "COM1";
    c.outcome = CallOutcome::Failed;
    calls.push_back(c);

    c.start = at(2027, 3, 3, 8, 15, 0, 60);
    c.name = " padded ";
    c.number = "0190 5678";
    c.dialled = "0190 5678";
    c.line = "SIP (baresip)";
    c.outcome = CallOutcome::Cancelled;
    calls.push_back(c);

    c.start = at(2028, 2, 29, 6, 0, 0, 120);
    c.seconds = 90061; // a day, an hour, a minute and a second
    c.name = "";
    c.number = "0123 456789";
    c.dialled = "0123 456789";
    c.line = "COM3";
    c.logged = true;
    c.cost = 1234567.891;
    c.outcome = CallOutcome::Answered;
    calls.push_back(c);
    return calls;
}

} // namespace tellaro::test
