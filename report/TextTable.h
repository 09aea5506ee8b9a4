#pragma once

#include <string>
#include <vector>

namespace tellaro::report {

// A table of text for a terminal: columns as wide as their widest cell
// (counted in characters of the UTF-8 text), two blanks between them, text
// on the left of its column and numbers on the right, no blanks at the end
// of a line.
class TextTable
{
public:
    enum class Align
    {
        Left,
        Right,
    };
    struct Column
    {
        std::string heading;
        Align align = Align::Left;
    };

    explicit TextTable(std::vector<Column> columns);

    // One cell per column, UTF-8.
    void AddRow(std::vector<std::string> cells);

    // The heading line and the rows, each line indented by `indent` blanks.
    std::string Text(std::size_t indent = 0) const;

    // The number of characters of a UTF-8 text.
    static std::size_t Width(const std::string& text);

private:
    std::vector<Column> m_columns;
    std::vector<std::vector<std::string>> m_rows;
};

} // namespace tellaro::report
