#include "db/CsvFormat.h"

#include "core/SpreadsheetCell.h"
#include "core/TextCodec.h"
#include "db/TableErrors.h"

namespace tellaro::db {

namespace {

bool NeedsQuotes(const std::string& field)
{
    if (field.empty())
        return false;
    if (field.front() == ' ' || field.back() == ' ' || field.front() == '\t' || field.back() == '\t')
        return true;
    return field.find_first_of(",\"\r\n") != std::string::npos;
}

} // namespace

ContactRows ParseCsv(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    ContactRows data;
    std::size_t i = 0;
    int line = 1;
    bool haveHeader = false;
    while (i < text.size()) {
        const int rowLine = line;
        // A line with nothing on it holds no record.
        if (text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            i += text[i] == '\r' ? 2 : 1;
            ++line;
            continue;
        }
        std::vector<std::string> row;
        std::string field;
        bool endOfRow = false;
        while (!endOfRow) {
            field.clear();
            if (i < text.size() && text[i] == '"') {
                const int quoteLine = line;
                ++i;
                for (;;) {
                    if (i >= text.size())
                        FailAtLine(quoteLine, "a quoted field is never closed");
                    const char c = text[i];
                    if (c == '"') {
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (c == '\n')
                        ++line;
                    field += c;
                    ++i;
                }
                if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n')
                    FailAtLine(line, "a quoted field must be followed by a comma or the end of the line");
            } else {
                while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                    if (text[i] == '"')
                        FailAtLine(line, "a quote inside a field that does not start with a quote");
                    field += text[i];
                    ++i;
                }
            }
            row.push_back(UnguardedCell(field));
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            if (i < text.size() && text[i] == '\r') {
                if (i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
                else
                    FailAtLine(line, "a carriage return without a line feed");
            }
            if (i < text.size())
                ++i; // the line feed
            ++line;
            endOfRow = true;
        }
        std::u32string check;
        for (const std::string& f : row)
            if (!DecodeUtf8(f, check))
                FailAtLine(rowLine, NotUtf8Text);
        if (!haveHeader) {
            data.columns = row;
            haveHeader = true;
            continue;
        }
        if (row.size() != data.columns.size())
            FailAtLine(rowLine,
                std::to_string(row.size()) + (row.size() == 1 ? " field" : " fields") + ", the header has "
                    + std::to_string(data.columns.size()));
        data.rows.push_back(std::move(row));
        data.lines.push_back(rowLine);
    }
    if (!haveHeader)
        FailAtLine(1, "the file is empty; the first line must name the columns");
    return data;
}

std::string FormatCsv(const ContactRows& data)
{
    std::string out;
    auto writeRow = [&](const std::vector<std::string>& row) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                out += ',';
            const std::string cell = GuardedCell(row[i]);
            if (NeedsQuotes(cell)) {
                out += '"';
                for (char c : cell) {
                    if (c == '"')
                        out += '"';
                    out += c;
                }
                out += '"';
            } else {
                out += cell;
            }
        }
        out += "\r\n";
    };
    writeRow(data.columns);
    for (const auto& row : data.rows)
        writeRow(row);
    return out;
}

} // namespace tellaro::db
