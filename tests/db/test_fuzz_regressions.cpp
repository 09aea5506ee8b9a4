// Inputs the phone-book fuzz target (fuzz/paradox.cpp) found faults with,
// kept as ordinary tests so the faults stay fixed. Each damaged table must be
// refused with a TableError; the sanitizer build shows any read outside the
// file's bytes.

#include "db/PhoneBookTable.h"
#include "db/PhoneBookTestFiles.h"
#include "db/TableErrors.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

using namespace tellaro;

namespace {

struct DamagedTableCase
{
    const char* name;
    std::string data; // the "VQ.DB" bytes; "VQ.PX" is that of a new empty table
};

// A header of `size` bytes, all zero but for the block size (2K) and the
// file version byte.
std::string ShortHeader(std::size_t size, unsigned char version)
{
    std::string bytes(size, '\0');
    bytes[0x05] = 2;
    bytes[0x39] = static_cast<char>(version);
    return bytes;
}

class DamagedPhoneBook : public ::testing::TestWithParam<DamagedTableCase>
{
};

TEST_P(DamagedPhoneBook, IsRefusedWithoutReadingPastTheFile)
{
    test::TempFolder folder;
    db::PhoneBookTable::Create(folder.Path());
    folder.Write(db::PhoneBookFiles::DataFileName, GetParam().data);
    EXPECT_THROW(db::PhoneBookTable::Open(folder.Path()), db::TableError);
}

INSTANTIATE_TEST_SUITE_P(FuzzFindings, DamagedPhoneBook,
    ::testing::Values(
        // The second encryption field (0x5C..0x5F) of a Paradox 4+ data file
        // was read before the header size was checked against the file.
        DamagedTableCase { "ShortVersion7Header", ShortHeader(0x58, 12) },
        DamagedTableCase { "ShortVersion4Header", ShortHeader(0x5E, 5) },
        DamagedTableCase { "ShortVersion3Header", ShortHeader(0x58, 3) }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
