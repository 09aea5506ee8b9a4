// The records of a table in one buffer: every change leaves the same records
// a list of separate strings would hold, and a record of the wrong size is
// refused before anything changes.

#include "db/RecordList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tellaro::db {
namespace {

struct Step
{
    const char* what;
    std::function<void(RecordList&, std::vector<std::string>&)> apply;
};

TEST(RecordList, ChangesKeepTheRecordsAListOfStringsWouldHold)
{
    const std::vector<Step> steps = {
        { "append to an empty list",
            [](RecordList& l, std::vector<std::string>& m) {
                l.push_back("aaa");
                m.push_back("aaa");
            } },
        { "insert at the start",
            [](RecordList& l, std::vector<std::string>& m) {
                l.insert(0, "bbb");
                m.insert(m.begin(), "bbb");
            } },
        { "insert at the end",
            [](RecordList& l, std::vector<std::string>& m) {
                l.insert(l.size(), "ccc");
                m.push_back("ccc");
            } },
        { "insert in the middle",
            [](RecordList& l, std::vector<std::string>& m) {
                l.insert(1, std::string("d\0d", 3));
                m.insert(m.begin() + 1, std::string("d\0d", 3));
            } },
        { "replace the last",
            [](RecordList& l, std::vector<std::string>& m) {
                l.set(l.size() - 1, "eee");
                m.back() = "eee";
            } },
        { "erase the first",
            [](RecordList& l, std::vector<std::string>& m) {
                l.erase(0);
                m.erase(m.begin());
            } },
        { "append many at once",
            [](RecordList& l, std::vector<std::string>& m) {
                l.AppendBytes("fffggg");
                m.insert(m.end(), { "fff", "ggg" });
            } },
        { "erase the last",
            [](RecordList& l, std::vector<std::string>& m) {
                l.erase(l.size() - 1);
                m.pop_back();
            } },
    };
    RecordList list(3);
    std::vector<std::string> model;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.apply(list, model);
        ASSERT_EQ(list.size(), model.size());
        EXPECT_EQ(list.ToStrings(), model);
        EXPECT_EQ(list.Bytes().size(), 3 * model.size());
        std::vector<std::string> iterated;
        for (const std::string_view r : list)
            iterated.emplace_back(r);
        EXPECT_EQ(iterated, model);
    }
}

// The iterators serve the standard algorithms the keyed tables use.
TEST(RecordList, KeyedPositionsComeFromTheStandardAlgorithms)
{
    RecordList list(2);
    list.AppendBytes("aabbbbdd");
    const auto after = [&](std::string_view key) {
        return std::upper_bound(list.begin(), list.end(), key) - list.begin();
    };
    EXPECT_EQ(after("a"), 0);
    EXPECT_EQ(after("bb"), 3);
    EXPECT_EQ(after("cc"), 3);
    EXPECT_EQ(after("zz"), 4);
    EXPECT_EQ(*(list.end() - 1), "dd");
    EXPECT_EQ(list.begin()[2], "bb");
}

TEST(RecordList, ARecordOfAnotherSizeIsRefusedAndChangesNothing)
{
    RecordList list(3);
    list.AppendBytes("aaabbb");
    const std::vector<std::function<void()>> wrong = {
        [&] { list.push_back("aa"); },
        [&] { list.insert(0, "aaaa"); },
        [&] { list.set(1, ""); },
        [&] { list.AppendBytes("aaaa"); },
    };
    for (const auto& change : wrong)
        EXPECT_THROW(change(), std::invalid_argument);
    EXPECT_EQ(list.ToStrings(), (std::vector<std::string> { "aaa", "bbb" }));
    EXPECT_THROW(RecordList().push_back(""), std::invalid_argument);
}

} // namespace
} // namespace tellaro::db
