#pragma once

#include <string>
#include <string_view>

namespace tellaro {

// CSV cells a spreadsheet would run as a formula: those starting with = + -
// @, a tab or a carriage return. Written out, such a cell gets an apostrophe
// in front, so that a spreadsheet takes it as text; a cell that starts with
// an apostrophe gets one more, so that reading it back is exact. "+44 20
// 7946 0958", a phone number, is written "'+44 20 7946 0958" and reads back
// as it was.
inline bool StartsLikeAFormula(std::string_view cell)
{
    return !cell.empty() && std::string_view("=+-@\t\r'").find(cell.front()) != std::string_view::npos;
}

// The cell as a CSV file holds it.
inline std::string GuardedCell(std::string_view cell)
{
    // Appended, not "'" + a temporary: GCC 12 at -O3 takes that insert for
    // an overlapping copy (-Wrestrict), wrongly.
    std::string guarded;
    if (StartsLikeAFormula(cell))
        guarded += '\'';
    guarded += cell;
    return guarded;
}

// The cell a guarded one stands for (GuardedCell undone); any other cell as it is.
inline std::string UnguardedCell(std::string_view cell)
{
    if (cell.size() >= 2 && cell.front() == '\'' && StartsLikeAFormula(cell.substr(1)))
        cell.remove_prefix(1);
    return std::string(cell);
}

} // namespace tellaro
