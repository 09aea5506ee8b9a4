// Texts on their way into and out of the phone book: the table's text check
// on any bytes, and the CSV and vCard writers with any texts the table can
// hold. Invariants: a text the check accepts holds no control character and
// fits its field; what is exported imports back equal; folded vCard lines
// stay within 75 bytes.
//
// Input: records of two texts, each a length byte and that many bytes.

#include "FuzzSupport.h"
#include "core/ControlCharacters.h"
#include "core/Errors.h"
#include "db/CsvFormat.h"
#include "db/ParadoxTable.h"
#include "db/TableEdit.h"
#include "db/VCardFormat.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace tellaro;
using namespace tellaro::db;

namespace {

const ParadoxTable& Table()
{
    static const ParadoxTable table
        = ParadoxTable::NewAlphaTable({ { "Name", 40 }, { "Number", 25 } }, 2, "VQ.DB");
    return table;
}

// True when the table accepts the text for the field; checks what it promises.
bool Accepted(int field, const std::string& text)
{
    try {
        CheckFieldText(Table(), field, text);
    } catch (const Error&) {
        return false;
    }
    FUZZ_CHECK(!HoldsControlCharacter(text));
    FUZZ_CHECK(Table().Codes().Encode(text).has_value());
    FUZZ_CHECK(
        Table().Codes().Encode(text)->size() <= static_cast<std::size_t>(Table().Fields()[field].size));
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    ContactRows contacts;
    contacts.columns = { "Name", "Number" };
    while (in.remaining_bytes() > 0 && contacts.rows.size() < 16) {
        std::string name = in.ConsumeRandomLengthString(48);
        std::string number = in.ConsumeRandomLengthString(32);
        if (Accepted(0, name) && Accepted(1, number))
            contacts.rows.push_back({ name, number });
    }

    const std::string csv = FormatCsv(contacts);
    const ContactRows fromCsv = ParseCsv(csv);
    FUZZ_CHECK(fromCsv.columns == contacts.columns);
    FUZZ_CHECK(fromCsv.rows == contacts.rows);

    const std::string cards = FormatVCards(contacts);
    for (std::size_t start = 0; start < cards.size();) {
        const std::size_t end = cards.find("\r\n", start);
        FUZZ_CHECK(end != std::string::npos);
        FUZZ_CHECK(end - start <= 75);
        start = end + 2;
    }
    const ContactRows fromCards = ParseVCards(cards);
    FUZZ_CHECK(fromCards.rows == contacts.rows);
    return 0;
}
