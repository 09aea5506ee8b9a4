// The sample Paradox tables (3.0, 4.0, 7.0; keyed and not; code pages 437 and
// 1252; memo, autoincrement, date and currency fields) read with their field
// names, types and first records.

#include "db/CodePage.h"
#include "db/ParadoxTable.h"
#include "db/PhoneBookTestFiles.h"

#include <gtest/gtest.h>

namespace tellaro::db {
namespace {

using test::SamplePath;
using test::TempFolder;

struct SampleCase
{
    const char* file; // sample path without extension
    bool hasIndex;
    int records;
    int codePage;
    bool keyed;
    std::vector<std::pair<const char*, FieldKind>> fields;
    std::vector<const char*> firstRecord;
};

std::ostream& operator<<(std::ostream& os, const SampleCase& c)
{
    return os << c.file;
}

class SampleTable : public ::testing::TestWithParam<SampleCase>
{
};

TEST_P(SampleTable, ReadsFieldsAndFirstRecord)
{
    const SampleCase& c = GetParam();
    const std::string source = SamplePath(std::string(c.file) + ".DB");
    // A copy, so nothing can touch the samples.
    TempFolder folder;
    test::WriteFile(folder.File("T.DB"), test::ReadFile(source));
    if (c.hasIndex)
        test::WriteFile(folder.File("T.PX"), test::ReadFile(SamplePath(std::string(c.file) + ".PX")));

    const ParadoxTable t
        = ParadoxTable::Load(folder.File("T.DB"), c.hasIndex ? folder.File("T.PX") : "", "T.DB", "T.PX");

    EXPECT_EQ(static_cast<int>(t.Records().size()), c.records);
    EXPECT_EQ(t.Codes().Number(), c.codePage);
    EXPECT_EQ(t.IsKeyed(), c.keyed);
    ASSERT_GE(t.Fields().size(), c.fields.size());
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
        EXPECT_EQ(t.Fields()[i].name, c.fields[i].first) << "field " << i;
        EXPECT_EQ(t.Fields()[i].kind, c.fields[i].second) << "field " << i;
    }
    for (std::size_t i = 0; i < c.firstRecord.size(); ++i)
        EXPECT_EQ(t.FieldText(0, static_cast<int>(i)), c.firstRecord[i]) << "field " << i;
#ifdef TELLARO_WITH_PXLIB
    // The same records pxlib reads on its own, byte for byte.
    EXPECT_EQ(t.Records().ToStrings(), test::PxlibRecords(folder.File("T.DB")));
#endif
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleTable,
    ::testing::Values(SampleCase { "AREA-PDX/AREACODE", true, 135, 437, true,
                          { { "Area Code", FieldKind::Alpha }, { "Country", FieldKind::Alpha },
                              { "Full State", FieldKind::Alpha }, { "State", FieldKind::Alpha } },
                          { "201", "United States", "New Jersey", "NJ" } },
        SampleCase { "CONTACTS", false, 55, 437, false,
            { { "Last Name", FieldKind::Alpha }, { "First Name", FieldKind::Alpha },
                { "Company", FieldKind::Alpha }, { "Phone", FieldKind::Alpha } },
            { "Pan", "Jerry", "Kauai Dive Shoppe", "808-555-0270" } },
        SampleCase { "SERVER", true, 4, 1252, true,
            { { "REQTYPE", FieldKind::Alpha }, { "URI", FieldKind::Alpha }, { "LIBRARY", FieldKind::Alpha },
                { "HANDLER", FieldKind::Alpha } },
            { "G", "/MAILLIST.HTM", "HERCULES", "OUTPUT_MAIL_LIST" } },
        SampleCase { "ORDERS", true, 224, 437, true,
            { { "Order No", FieldKind::Number }, { "Customer No", FieldKind::Number },
                { "Sale Date", FieldKind::Date }, { "Ship Date", FieldKind::Date },
                { "Ship VIA", FieldKind::Alpha }, { "Total Invoice", FieldKind::Currency } },
            { "1001", "1221", "1988-04-03", "1988-04-05", "UPS", "7320" } },
        SampleCase { "CUSTOMER", true, 20, 1252, true,
            { { "CustNo", FieldKind::AutoIncrement }, { "FirstName", FieldKind::Alpha },
                { "LastName", FieldKind::Alpha }, { "EMail", FieldKind::Alpha },
                { "Street", FieldKind::Alpha }, { "City", FieldKind::Alpha },
                { "State/Prov", FieldKind::Alpha }, { "Zip/Postal Code", FieldKind::Alpha },
                { "Comments", FieldKind::Memo }, { "DateEntered", FieldKind::Date } },
            { "1", "Luke", "Justice", "luke@fun.com" } },
        SampleCase { "PCLDATA/LPI", false, 10, 437, false,
            { { "Parameter", FieldKind::Alpha }, { "Command", FieldKind::Alpha } },
            { "1 line/inch", "1" } }));

// A full alpha field has no NUL at its end: the text stops at the
// field's length, not in the next field.
TEST(SampleTableText, FullFieldStopsAtItsLength)
{
    const std::string source = SamplePath("AREA-PDX/AREACODE.DB");
    const ParadoxTable t = ParadoxTable::Load(source, "", "AREACODE.DB", "");
    ASSERT_EQ(t.Fields()[3].size, 2);
    for (std::size_t r = 0; r < t.Records().size(); ++r)
        EXPECT_LE(t.FieldText(static_cast<int>(r), 3).size(), 2u) << "record " << r;
}

TEST(SampleTableText, SampleFilesStayUntouchedByReading)
{
    const std::string source = SamplePath("CUSTOMER.DB");
    const std::string before = test::ReadFile(source);
    ParadoxTable::Load(source, SamplePath("CUSTOMER.PX"), "CUSTOMER.DB", "CUSTOMER.PX");
    EXPECT_EQ(test::ReadFile(source), before);
}

struct CodePageCase
{
    int page;
    std::string bytes;
    std::string utf8;
};

TEST(CodePage, DecodesAndEncodesTheUpperHalf)
{
    const std::vector<CodePageCase> cases = {
        { 437, "\x81\x94\xE1\x9C", "\xC3\xBC\xC3\xB6\xC3\x9F\xC2\xA3" }, // üöß£
        { 850, "\x9B\x9D\xB5", "\xC3\xB8\xC3\x98\xC3\x81" }, // øØÁ
        { 1252, "\x80\xE9\x9F", "\xE2\x82\xAC\xC3\xA9\xC5\xB8" }, // €éŸ
        { 1252, "plain", "plain" },
    };
    for (const CodePageCase& c : cases) {
        const CodePage* page = CodePage::Find(c.page);
        ASSERT_NE(page, nullptr) << c.page;
        EXPECT_EQ(page->Decode(c.bytes), c.utf8) << c.page;
        EXPECT_EQ(page->Encode(c.utf8), c.bytes) << c.page;
    }
}

TEST(CodePage, RefusesWhatThePageLacks)
{
    const CodePage* p437 = CodePage::Find(437);
    ASSERT_NE(p437, nullptr);
    EXPECT_FALSE(p437->Encode("\xE2\x82\xAC").has_value()); // € is not in 437
    EXPECT_EQ(p437->FirstMissingCharacter("ab\xE2\x82\xAC"), "\xE2\x82\xAC");
    EXPECT_FALSE(p437->Encode("\xC3").has_value()); // cut UTF-8
    EXPECT_EQ(CodePage::Find(12345), nullptr);
}

} // namespace
} // namespace tellaro::db
