#include "db/CodePage.h"

#include "core/Cp1252.h"

#include <vector>

namespace tellaro::db {

namespace {

struct Table
{
    int number;
    UpperHalf upper;
};

const std::vector<CodePage>& AllPages()
{
    static const Table tables[] = {
#include "db/CodePageTables.inc"
    };
    static const std::vector<CodePage> pages = [] {
        std::vector<CodePage> v;
        for (const Table& t : tables)
            v.emplace_back(t.number, t.upper);
        // Windows-1252 is the program's own 8-bit text too; its one table
        // lives in core.
        v.emplace_back(1252, Cp1252UpperHalf());
        return v;
    }();
    return pages;
}

} // namespace

const CodePage* CodePage::Find(int number)
{
    for (const CodePage& p : AllPages())
        if (p.Number() == number)
            return &p;
    return nullptr;
}

} // namespace tellaro::db
