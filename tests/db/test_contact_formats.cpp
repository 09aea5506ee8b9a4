// CSV (RFC 4180) and vCard 3.0/4.0 contacts files: what they read as, the
// line each bad input names, and writing them back.

#include "db/AddressBookExport.h"
#include "db/ContactEntries.h"
#include "db/CsvFormat.h"
#include "db/TableErrors.h"
#include "db/VCardFormat.h"
#include "support/Throws.h"

#include <gtest/gtest.h>

namespace tellaro::db {
namespace {

using Rows = std::vector<std::vector<std::string>>;

struct ReadCase
{
    const char* what;
    std::string text;
    Rows rows;
    std::vector<int> lines;
};

TEST(Csv, ReadsRecords)
{
    const std::vector<ReadCase> cases = {
        { "plain, CR LF", "Name,Number\r\nAnna,555\r\nBob,666\r\n", { { "Anna", "555" }, { "Bob", "666" } },
            { 2, 3 } },
        { "LF only, no final line end", "Name,Number\nAnna,555", { { "Anna", "555" } }, { 2 } },
        { "quotes, commas, doubled quotes", "Name,Number\n\"Smith, \"\"Jo\"\"\",\"1,2\"\n",
            { { "Smith, \"Jo\"", "1,2" } }, { 2 } },
        { "line break inside quotes", "Name,Number\n\"Two\nlines\",1\nNext,2\n",
            { { "Two\nlines", "1" }, { "Next", "2" } }, { 2, 4 } },
        { "byte order mark and UTF-8", "\xEF\xBB\xBFName,Number\nZo\xC3\xAB,1\n", { { "Zo\xC3\xAB", "1" } },
            { 2 } },
        { "empty fields and empty lines", "Name,Number\n\n,\nA,\n\n", { { "", "" }, { "A", "" } }, { 3, 4 } },
        { "header only", "Name,Number\r\n", {}, {} },
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ContactRows data = ParseCsv(c.text);
        EXPECT_EQ(data.columns, (std::vector<std::string> { "Name", "Number" }));
        EXPECT_EQ(data.rows, c.rows);
        EXPECT_EQ(data.lines, c.lines);
    }
}

struct BadCase
{
    const char* what;
    std::string text;
    const char* message;
};

void ExpectBad(const std::vector<BadCase>& cases, ContactRows (*parse)(std::string_view))
{
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (const auto e = test::Thrown<ExchangeFileError>([&] { parse(c.text); }, "read")) {
            EXPECT_EQ(std::string(e->what()).rfind(c.message, 0), 0u) << e->what();
        }
    }
}

TEST(Csv, BadInputNamesTheLine)
{
    ExpectBad(
        {
            { "too few fields", "Name,Number\nA,1\nB\n", "line 3: 1 field, the header has 2" },
            { "too many fields", "Name,Number\nA,1,x\n", "line 2: 3 fields, the header has 2" },
            { "quote never closed", "Name,Number\nA,1\n\"B,2\nC,3\n",
                "line 3: a quoted field is never closed" },
            { "text after a closing quote", "Name,Number\n\"A\"x,1\n",
                "line 2: a quoted field must be followed" },
            { "quote inside a field", "Name,Number\nA\"b,1\n", "line 2: a quote inside a field" },
            { "not UTF-8", "Name,Number\nA,1\n\xFF,2\n", "line 3: the text is not valid UTF-8" },
            { "empty file", "", "line 1: the file is empty" },
            { "line after a quoted line break", "Name,Number\n\"a\nb\",1\nB\n", "line 4: 1 field" },
        },
        &ParseCsv);
}

TEST(Csv, WritesWhatItReads)
{
    ContactRows data;
    data.columns = { "Name", "Number", "Note" };
    data.rows = { { "Smith, \"Jo\"", "1,2", " padded " }, { "Two\r\nlines", "", "plain" }, { "", "", "" } };
    const std::string text = FormatCsv(data);
    EXPECT_EQ(text.substr(0, 18), "Name,Number,Note\r\n");
    const ContactRows back = ParseCsv(text);
    EXPECT_EQ(back.columns, data.columns);
    EXPECT_EQ(back.rows, data.rows);
}

// Cells a spreadsheet would run as a formula are written with an apostrophe
// in front, and read back as they were.
TEST(Csv, FormulaLikeCellsAreGuardedAndReadBack)
{
    struct Case
    {
        std::string cell;
        std::string written; // as the CSV line holds it
    };
    const std::vector<Case> cases {
        { "=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\"" },
        { "+44 20 7946 0958", "'+44 20 7946 0958" },
        { "-1", "'-1" },
        { "@SUM(A1)", "'@SUM(A1)" },
        { "\tTab", "'\tTab" },
        { "\r", "\"'\r\"" },
        { "'t Hooft", "''t Hooft" },
        { "'", "''" },
        { "0123", "0123" },
        { "a=b", "a=b" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        ContactRows data;
        data.columns = { "Name" };
        data.rows = { { c.cell } };
        const std::string text = FormatCsv(data);
        EXPECT_EQ(text, "Name\r\n" + c.written + "\r\n");
        EXPECT_EQ(ParseCsv(text).rows, data.rows);
    }
}

TEST(VCard, ReadsCards)
{
    const std::vector<ReadCase> cases = {
        { "3.0 with FN and TEL",
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna "
            "Smith\r\nN:Smith;Anna;;;\r\nTEL;TYPE=HOME:555-1\r\nEND:VCARD\r\n",
            { { "Anna Smith", "555-1" } }, { 1 } },
        { "4.0, tel: address, the preferred number first, every number kept",
            "BEGIN:VCARD\nVERSION:4.0\nFN:Bob\nTEL;TYPE=work:111\nTEL;PREF=1;VALUE=uri:tel:+1-222\nEND:"
            "VCARD\n",
            { { "Bob (1)", "+1-222" }, { "Bob (work)", "111" } }, { 1, 1 } },
        { "every number an entry named by its kind",
            "BEGIN:VCARD\nVERSION:3.0\nFN:Ann\nTEL;TYPE=CELL:1\nTEL;TYPE=WORK,VOICE:2\nTEL;TYPE=HOME;TYPE="
            "FAX:3\n"
            "TEL;TYPE=CELL:4\nTEL;TYPE=\"home,voice\":1\nEND:VCARD\n",
            { { "Ann (cell)", "1" }, { "Ann (work)", "2" }, { "Ann (home fax)", "3" },
                { "Ann (cell 2)", "4" } },
            { 1, 1, 1, 1 } },
        { "3.0, a number that starts like a tel: address is the number as written",
            "BEGIN:VCARD\nVERSION:3.0\nFN:Cy\nTEL;TYPE=VOICE:TEL:5\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\nFN:"
            "Di\nTEL;"
            "VALUE=uri:tel:6\nEND:VCARD\n",
            { { "Cy", "TEL:5" }, { "Di", "6" } }, { 1, 6 } },
        { "no FN: the parts of N", "BEGIN:VCARD\nVERSION:3.0\nN:Smith;Jo;Q;Dr.;Jr.\nEND:VCARD\n",
            { { "Dr. Jo Q Smith Jr.", "" } }, { 1 } },
        { "folded lines, escapes, groups, lower case",
            "begin:vcard\nversion:3.0\nfn:Very long\n  name\\, with comma\nitem1.TEL:1\\,2\nend:vcard\n",
            { { "Very long name, with comma", "1,2" } }, { 1 } },
        { "two cards and blank lines",
            "BEGIN:VCARD\nVERSION:3.0\nFN:A\nEND:VCARD\n\nBEGIN:VCARD\nVERSION:3.0\nFN:B\nTEL:2\nEND:VCARD\n",
            { { "A", "" }, { "B", "2" } }, { 1, 6 } },
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ContactRows data = ParseVCards(c.text);
        EXPECT_EQ(data.rows, c.rows);
        EXPECT_EQ(data.lines, c.lines);
    }
}

TEST(VCard, BadInputNamesTheLine)
{
    ExpectBad(
        {
            { "text before a card", "hello\nBEGIN:VCARD\n", "line 1: a vCard line must have a colon" },
            { "other line before a card", "FN:A\n", "line 1: expected BEGIN:VCARD" },
            { "version 2.1", "BEGIN:VCARD\nVERSION:2.1\nEND:VCARD\n",
                "line 2: vCard version 2.1 is not supported" },
            { "no version", "BEGIN:VCARD\nFN:A\nEND:VCARD\n",
                "line 1: the vCard that starts here has no VERSION" },
            { "no end", "BEGIN:VCARD\nVERSION:3.0\nFN:A\nBEGIN:VCARD\n",
                "line 4: BEGIN:VCARD inside a vCard" },
            { "cut off", "BEGIN:VCARD\nVERSION:3.0\nFN:A\n",
                "line 1: the vCard that starts here has no END" },
            { "line without colon", "BEGIN:VCARD\nVERSION:3.0\nFN A\nEND:VCARD\n",
                "line 3: a vCard line must" },
            { "not UTF-8", "BEGIN:VCARD\nVERSION:3.0\nFN:\xC3\nEND:VCARD\n",
                "line 3: the text is not valid" },
        },
        &ParseVCards);
}

TEST(VCard, WritesWhatItReads)
{
    ContactRows data;
    data.columns = { "Name", "Number" };
    std::string longName;
    for (int i = 0; i < 30; ++i)
        longName += "\xC3\xA9t\xC3\xA9 ";
    data.rows = { { "Smith; Jo, Jr.", "+49 30,,123" }, { longName, "" }, { "Back\\slash", "1" } };
    const std::string text = FormatVCards(data);
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - start, 75u);
        start = end + 2;
    }
    EXPECT_EQ(ParseVCards(text).rows, data.rows);
}

// Bytes that are all UTF-8 continuation bytes have no character edge to fold
// at: they are folded where the limit falls, and folding ends.
TEST(VCard, FoldingEndsOnBytesThatAreNoUtf8)
{
    for (const std::size_t size : { std::size_t(75), std::size_t(76), std::size_t(300) }) {
        SCOPED_TRACE(size);
        const std::string line(size, '\x80');
        std::string out;
        AppendFolded(out, line);
        std::string joined;
        for (std::size_t start = 0; start < out.size();) {
            const std::size_t end = out.find("\r\n", start);
            ASSERT_NE(end, std::string::npos);
            EXPECT_LE(end - start, 75u);
            joined += out.substr(start == 0 ? 0 : start + 1, end - start - (start == 0 ? 0 : 1));
            start = end + 2;
        }
        EXPECT_EQ(joined, line);
    }
}

// A contact's numbers as phone-book entries: each number once, each entry
// named by the kind of its number, or by its place when it has none.
TEST(ContactEntries, EveryNumberIsAnEntryOfItsOwn)
{
    struct Case
    {
        const char* what;
        std::vector<LabelledNumber> numbers;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    const std::vector<Case> cases = {
        { "no number", {}, { { "Ann", "" } } },
        { "one number keeps the name", { { "1", "work" } }, { { "Ann", "1" } } },
        { "empty numbers do not count", { { "", "home" }, { "1", "work" } }, { { "Ann", "1" } } },
        { "a number given twice counts once", { { "1", "cell" }, { "1", "home" } }, { { "Ann", "1" } } },
        { "kinds", { { "1", "work" }, { "2", "cell" } }, { { "Ann (work)", "1" }, { "Ann (cell)", "2" } } },
        { "a kind twice is counted", { { "1", "cell" }, { "2", "cell" }, { "3", "cell" } },
            { { "Ann (cell)", "1" }, { "Ann (cell 2)", "2" }, { "Ann (cell 3)", "3" } } },
        { "no kind: the place", { { "1", "" }, { "2", "work" }, { "3", "" } },
            { { "Ann (1)", "1" }, { "Ann (work)", "2" }, { "Ann (3)", "3" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, std::string>> entries;
        for (const ContactEntry& e : EntriesOf("Ann", c.numbers))
            entries.emplace_back(e.name, e.number);
        EXPECT_EQ(entries, c.entries);
    }
    EXPECT_EQ(EntriesOf("", { { "1", "work" }, { "2", "" } }).front().name, "(work)");
}

// The CSV files Google Contacts and Outlook export read as phone-book rows:
// the contact's name from its parts, every number an entry, contacts without
// a number counted; any other CSV file is read as it is.
TEST(AddressBookExport, GoogleAndOutlookFilesGiveEveryNumber)
{
    struct Case
    {
        const char* what;
        std::string csv;
        Rows rows;
        std::vector<int> lines;
        int withoutNumber;
    };
    const std::vector<Case> cases = {
        { "Google CSV",
            "Name,Given Name,Additional Name,Family Name,Nickname,E-mail 1 - Type,E-mail 1 - Value,Phone 1 - "
            "Type,Phone 1 - Value,Phone 2 - Type,Phone 2 - Value\r\n"
            "Ada Lovelace,Ada,,Lovelace,,* Home,ada@example.org,* Mobile,+44 7700 900001,Work,020 7946 "
            "0001\r\n"
            ",Alan,M,Turing,,,,Home,0161 946 0002 ::: 0161 946 0003,,\r\n"
            "Mail Only,Mail,,Only,,* Other,m@example.org,,,,\r\n"
            ",,,,Grace,,,,555,,\r\n",
            { { "Ada Lovelace (mobile)", "+44 7700 900001" }, { "Ada Lovelace (work)", "020 7946 0001" },
                { "Alan M Turing (home)", "0161 946 0002" }, { "Alan M Turing (home 2)", "0161 946 0003" },
                { "Grace", "555" } },
            { 2, 2, 3, 3, 5 }, 1 },
        { "Google's newer CSV",
            "First Name,Middle Name,Last Name,File As,Organization Name,Phone 1 - Label,Phone 1 - Value\r\n"
            "Ada,,Lovelace,,,Mobile,1\r\n"
            ",,,,Acme Ltd,Work,2\r\n",
            { { "Ada Lovelace", "1" }, { "Acme Ltd", "2" } }, { 2, 3 }, 0 },
        { "Outlook CSV",
            "First Name,Middle Name,Last Name,Title,Company,E-mail Address,Home Phone,Business Phone,Mobile "
            "Phone,Business Fax\r\n"
            "Grace,,Hopper,Dr.,,g@example.org,,+1 202 555 0103,+1 202 555 0104,\r\n"
            ",,,,Acme Ltd,,,,,+1 202 555 0199\r\n",
            { { "Grace Hopper (work)", "+1 202 555 0103" }, { "Grace Hopper (mobile)", "+1 202 555 0104" },
                { "Acme Ltd", "+1 202 555 0199" } },
            { 2, 2, 3 }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<AddressBookRows> book = FromAddressBookExport(ParseCsv(c.csv));
        ASSERT_TRUE(book);
        EXPECT_EQ(book->rows.columns, (std::vector<std::string> { "Name", "Number" }));
        EXPECT_EQ(book->rows.rows, c.rows);
        EXPECT_EQ(book->rows.lines, c.lines);
        EXPECT_EQ(book->withoutNumber, c.withoutNumber);
    }
    // The phone book's own columns, or none a phone is in: read as they are.
    EXPECT_FALSE(FromAddressBookExport(ParseCsv("Name,Number,Mobile Phone\r\nA,1,2\r\n")));
    EXPECT_FALSE(FromAddressBookExport(ParseCsv("Name,E-mail 1 - Value\r\nA,a@example.org\r\n")));
}

} // namespace
} // namespace tellaro::db
