#include "db/PhoneBookExchange.h"

#include "core/AtomicFile.h"
#include "core/FileSystem.h"
#include "db/AddressBookExport.h"
#include "db/CsvFormat.h"
#include "db/ParadoxTable.h"
#include "db/TableErrors.h"
#include "db/VCardFormat.h"

namespace tellaro::db {

namespace {

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool EndsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The format the file's name asks for; ExchangeFileError for any other name.
ExchangeFormat FormatOf(const std::string& path)
{
    const std::optional<ExchangeFormat> format = ExchangeFormatFor(path);
    if (!format)
        throw ExchangeFileError(path + ": the file name must end in .csv or .vcf");
    return *format;
}

} // namespace

std::optional<ExchangeFormat> ExchangeFormatFor(const std::string& path)
{
    const std::string lower = Lower(path);
    if (EndsWith(lower, ".csv"))
        return ExchangeFormat::Csv;
    if (EndsWith(lower, ".vcf"))
        return ExchangeFormat::VCard;
    return std::nullopt;
}

ContactRows ContactsOf(const PhoneBookTable& table, ExchangeFormat format)
{
    ContactRows data;
    std::vector<int> fields;
    if (format == ExchangeFormat::VCard) {
        data.columns = { PhoneBookTable::NameFieldName, PhoneBookTable::NumberFieldName };
        fields = { table.NameField(), table.NumberField() };
    } else {
        for (int f = 0; f < table.FieldCount(); ++f) {
            data.columns.push_back(table.Field(f).name);
            fields.push_back(f);
        }
    }
    data.rows.reserve(static_cast<std::size_t>(table.RecordCount()));
    for (int r = 0; r < table.RecordCount(); ++r) {
        std::vector<std::string> row;
        for (int f : fields)
            row.push_back(table.FieldText(r, f));
        data.rows.push_back(std::move(row));
    }
    return data;
}

ImportResult AddContacts(PhoneBookTable& table, const ContactRows& data)
{
    std::vector<int> fieldOf(data.columns.size(), -1);
    bool haveName = false, haveNumber = false;
    for (std::size_t c = 0; c < data.columns.size(); ++c) {
        const int field = table.FindField(data.columns[c]);
        if (field < 0 || !table.Field(field).editable)
            continue;
        for (std::size_t earlier = 0; earlier < c; ++earlier)
            if (fieldOf[earlier] == field)
                throw ExchangeFileError("line 1: the column \"" + data.columns[c] + "\" appears twice");
        fieldOf[c] = field;
        haveName = haveName || field == table.NameField();
        haveNumber = haveNumber || field == table.NumberField();
    }
    for (const auto& [present, column] : { std::pair(haveName, PhoneBookTable::NameFieldName),
             std::pair(haveNumber, PhoneBookTable::NumberFieldName) })
        if (!present)
            FailAtLine(1, std::string("no column \"") + column + "\"");

    ImportResult result;
    std::vector<FieldChanges> records;
    std::vector<std::string> labels;
    records.reserve(data.rows.size());
    for (std::size_t r = 0; r < data.rows.size(); ++r) {
        FieldChanges values;
        for (std::size_t c = 0; c < data.columns.size() && c < data.rows[r].size(); ++c)
            if (fieldOf[c] >= 0)
                values[fieldOf[c]] = data.rows[r][c];
        const std::string label
            = "line " + std::to_string(r < data.lines.size() ? data.lines[r] : static_cast<int>(r) + 2);
        // One entry the table cannot hold costs the file nothing else: it is
        // named and left out, as it is.
        try {
            for (const auto& [field, text] : values)
                table.CheckFieldText(field, text);
        } catch (const FieldValueError& e) {
            result.skipped.push_back(label + ": " + e.what());
            continue;
        }
        records.push_back(std::move(values));
        labels.push_back(label);
    }
    table.InsertRecords(records, labels);
    result.added = static_cast<int>(records.size());
    return result;
}

ImportResult ImportContacts(PhoneBookTable& table, const std::string& path)
{
    const ExchangeFormat format = FormatOf(path);
    const std::string text = ReadWholeFile(path, path);
    try {
        ContactRows data = format == ExchangeFormat::Csv ? ParseCsv(text) : ParseVCards(text);
        int withoutNumber = 0;
        if (format == ExchangeFormat::Csv)
            if (std::optional<AddressBookRows> book = FromAddressBookExport(data)) {
                data = std::move(book->rows);
                withoutNumber = book->withoutNumber;
            }
        ImportResult result = AddContacts(table, data);
        for (std::string& skipped : result.skipped)
            skipped = path + ", " + skipped;
        result.withoutNumber = withoutNumber;
        return result;
    } catch (const ExchangeFileError& e) {
        throw ExchangeFileError(path + ", " + e.what());
    } catch (const FieldValueError& e) {
        throw FieldValueError(path + ", " + e.what());
    } catch (const KeyViolation& e) {
        throw KeyViolation(path + ", " + e.what());
    }
}

void ExportContacts(const PhoneBookTable& table, const std::string& path)
{
    const ExchangeFormat format = FormatOf(path);
    const ContactRows data = ContactsOf(table, format);
    WriteFileAtomically(path, format == ExchangeFormat::Csv ? FormatCsv(data) : FormatVCards(data));
}

} // namespace tellaro::db
