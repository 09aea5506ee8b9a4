// The summary's totals per number against a plain model of them, for a log
// with more numbers than its first table of slots holds: every number
// counted once, its latest name by date, the order.

#include "report/CallSummary.h"
#include "report/ReportCalls.h"

#include "core/CallLogReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace tellaro;
using namespace tellaro::report;

namespace {

struct Expected
{
    std::uint64_t calls = 0;
    std::int64_t cost = 0;
    std::tuple<int, int, int> latest {};
    std::string name;
};

// The rows of the "Per number" table, split at blanks.
std::vector<std::vector<std::string>> NumberRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text.substr(text.find("Per number")));
    std::string line;
    std::getline(in, line); // the title
    std::getline(in, line); // the headings
    while (std::getline(in, line) && !line.empty()) {
        std::istringstream cells(line);
        std::vector<std::string> row;
        for (std::string cell; cells >> cell;)
            row.push_back(cell);
        rows.push_back(row);
    }
    return rows;
}

// The table of numbers grows as they come: all of them shown, or the first
// few, must give the same rows as the model, whatever the first line.
TEST(CallSummary, TotalsPerNumberMatchAPlainCount)
{
    struct Case
    {
        const char* what;
        std::size_t firstLineLength; // a blank line after the header
        std::size_t top;
    };
    const Case cases[] = {
        { "lines alike, every number", 0, 0 },
        { "lines alike, the first 7", 0, 7 },
        { "a long first line, every number", 70000, 0 },
        { "a long first line, the first 7", 70000, 7 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 3000 numbers, 20000 calls whose dates go back and forth.
        std::string log = "Number,Name,Cost,Date\r\n" + std::string(c.firstLineLength, ' ') + "\r\n";
        std::map<std::string, Expected> expected;
        for (int i = 0; i < 20000; ++i) {
            const std::string number = "0" + std::to_string((i * 7919) % 3000);
            const std::string name = "N" + std::to_string(i);
            const int cost = (i * 37) % 5000;
            // A number's calls (every 3000th line) have the months 1, 2, 3,
            // 1, 2, 3, 1: the latest date comes twice, the later line wins.
            const int month = 1 + (i / 3000 * 7) % 3, day = 10 + i % 3000 % 2;
            log += number + "," + name + "," + std::to_string(cost / 1000) + "."
                + std::to_string(cost % 1000 + 1000).substr(1) + "," + std::to_string(month) + "/"
                + std::to_string(day) + "/24\r\n";
            Expected& e = expected[number];
            ++e.calls;
            e.cost += cost;
            if (e.calls == 1 || std::make_tuple(2024, month, day) >= e.latest) {
                e.latest = { 2024, month, day };
                e.name = name;
            }
        }

        CallSummary summary(c.top);
        std::size_t unreadable = 0;
        ReadReportCalls(
            CallFileKind::Log, log, CallLogReader(RegionalSettings {}),
            [&](const ReportCall& call) { summary.Add(call); },
            [&](const UnreadableLogLine&) { ++unreadable; });
        ASSERT_EQ(unreadable, 0u);
        const std::string text = summary.Text(".");
        const std::vector<std::vector<std::string>> rows = NumberRows(text);

        std::vector<std::pair<std::string, Expected>> order(expected.begin(), expected.end());
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            if (a.second.cost != b.second.cost)
                return a.second.cost > b.second.cost;
            if (a.second.calls != b.second.calls)
                return a.second.calls > b.second.calls;
            return a.first < b.first;
        });
        if (c.top > 0) {
            order.resize(c.top);
            EXPECT_NE(text.find("Per number, by cost (the first 7 of 3000 numbers)\n"), std::string::npos);
        }
        ASSERT_EQ(rows.size(), order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            const auto& [number, e] = order[i];
            const std::string cost
                = std::to_string(e.cost / 1000) + "." + std::to_string(e.cost % 1000 + 1000).substr(1);
            ASSERT_EQ(rows[i], (std::vector<std::string> { number, e.name, std::to_string(e.calls), cost }))
                << "row " << i;
        }
    }
}

} // namespace
