// The phone book: PhoneBookTable::Open on any "VQ.DB" bytes, with a valid
// "VQ.PX" made here or with fuzzed "VQ.PX" (and "VQ.MB") bytes too, then every
// field of every record read. A damaged table must give TableError (or another
// tellaro::Error), never a crash, a hang or a read outside the data.
//
// Input: the "VQ.DB" bytes, optionally followed by "\n--VQ.PX--\n" and the
// "VQ.PX" bytes, optionally followed by "\n--VQ.MB--\n" and memo bytes.
// Without an index part the index of an empty table made by Create is used.

#include "FuzzSupport.h"
#include "core/Errors.h"
#include "db/PhoneBookTable.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

using namespace tellaro;

namespace {

constexpr std::string_view IndexMark = "\n--VQ.PX--\n";
constexpr std::string_view MemoMark = "\n--VQ.MB--\n";

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

bool ValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        const std::uint32_t least[] = { 0, 0x80, 0x800, 0x10000 };
        if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// The index of an empty phone book, made once per process.
const std::string& EmptyTableIndex()
{
    static const std::string index = [] {
        const auto& folder = fuzz::Folder();
        folder.Clear();
        db::PhoneBookTable::Create(folder.Path());
        return ReadAll(folder.File(db::PhoneBookFiles::IndexFileName));
    }();
    return index;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& defaultIndex = EmptyTableIndex();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::optional<std::string_view> memo;
    if (const auto at = input.find(MemoMark); at != std::string_view::npos) {
        memo = input.substr(at + MemoMark.size());
        input = input.substr(0, at);
    }
    std::string_view table = input;
    std::string_view index = defaultIndex;
    if (const auto at = input.find(IndexMark); at != std::string_view::npos) {
        table = input.substr(0, at);
        index = input.substr(at + IndexMark.size());
    }

    const auto& folder = fuzz::Folder();
    folder.Clear();
    folder.Write(db::PhoneBookFiles::DataFileName, table);
    folder.Write(db::PhoneBookFiles::IndexFileName, index);
    if (memo)
        folder.Write("VQ.MB", *memo);

    std::unique_ptr<db::PhoneBookTable> book;
    try {
        book = db::PhoneBookTable::Open(folder.Path());
    } catch (const Error&) {
        return 0;
    }
    FUZZ_CHECK(book != nullptr);
    const int fields = book->FieldCount();
    FUZZ_CHECK(fields >= 2 && static_cast<std::size_t>(fields) == book->Fields().size());
    FUZZ_CHECK(book->NameField() >= 0 && book->NameField() < fields);
    FUZZ_CHECK(book->NumberField() >= 0 && book->NumberField() < fields);
    FUZZ_CHECK(book->FindField(db::PhoneBookTable::NameFieldName) == book->NameField());
    FUZZ_CHECK(book->FindField(db::PhoneBookTable::NumberFieldName) == book->NumberField());
    FUZZ_CHECK(book->RecordCount() >= 0);
    // Every text shown is UTF-8, whatever bytes the table holds.
    for (int record = 0; record < book->RecordCount(); ++record)
        for (int field = 0; field < fields; ++field)
            FUZZ_CHECK(ValidUtf8(book->FieldText(record, field)));
    for (int field = 0; field < fields; ++field) {
        FUZZ_CHECK(ValidUtf8(book->Field(field).name));
        FUZZ_CHECK(book->MaxLength(field) >= 0);
    }

    // Reading the unchanged files again gives the same table.
    const int records = book->RecordCount();
    try {
        book->Reload();
    } catch (const Error&) {
        return 0;
    }
    FUZZ_CHECK(book->RecordCount() == records);
    return 0;
}
