/*
 * Rows are only stored as they come; Text measures the headings and all cells with Width before
 * writing a line, because a later row can widen a column.
 */
#include "report/TextTable.h"

#include <algorithm>
#include <utility>

namespace tellaro::report {

TextTable::TextTable(std::vector<Column> columns)
    : m_columns(std::move(columns))
{ }

void TextTable::AddRow(std::vector<std::string> cells)
{
    // Short rows gain empty cells and long ones lose the excess, which keeps Text's lookups by
    // cell index in range.
    cells.resize(m_columns.size());
    m_rows.push_back(std::move(cells));
}

std::size_t TextTable::Width(const std::string& text)
{
    // Every byte but the continuation bytes starts a character.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string TextTable::Text(std::size_t indent) const
{
    std::vector<std::size_t> widths;
    for (const Column& column : m_columns)
        widths.push_back(Width(column.heading));
    for (const auto& row : m_rows)
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], Width(row[c]));

    std::string text;
    const auto addLine = [&](const std::vector<std::string>& cells) {
        std::string line(indent, ' ');
        for (std::size_t c = 0; c < cells.size(); ++c) {
            // A cell of 3 characters in a column 5 wide gets 2 blanks, however many bytes it
            // takes.
            const std::string pad(widths[c] - Width(cells[c]), ' ');
            if (c > 0)
                line += "  ";
            line += m_columns[c].align == Align::Right ? pad + cells[c] : cells[c] + pad;
        }
        // On a line of blanks only, npos + 1 wraps to 0 and the whole line is erased, indent
        // included.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    };
    std::vector<std::string> headings;
    for (const Column& column : m_columns)
        headings.push_back(column.heading);
    addLine(headings);
    for (const auto& row : m_rows)
        addLine(row);
    return text;
}

} // namespace tellaro::report
