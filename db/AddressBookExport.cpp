#include "db/AddressBookExport.h"

#include "db/ContactEntries.h"

#include <algorithm>
#include <string_view>

namespace tellaro::db {

namespace {

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string Trimmed(std::string_view s)
{
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

// Outlook's phone columns and the kind of number each holds.
struct OutlookPhone
{
    const char* column;
    const char* label;
};
constexpr OutlookPhone OutlookPhones[] = {
    { "primary phone", "primary" },
    { "mobile phone", "mobile" },
    { "business phone", "work" },
    { "business phone 2", "work" },
    { "home phone", "home" },
    { "home phone 2", "home" },
    { "company main phone", "company" },
    { "assistant's phone", "assistant" },
    { "car phone", "car" },
    { "other phone", "other" },
    { "callback", "callback" },
    { "radio phone", "radio" },
    { "pager", "pager" },
    { "isdn", "isdn" },
    { "tty/tdd phone", "tty" },
    { "telex", "telex" },
    { "business fax", "work fax" },
    { "home fax", "home fax" },
    { "other fax", "fax" },
};

// Where a contact's number is: the column of the value, and that of its
// kind (-1: the kind is `label`).
struct PhoneColumn
{
    std::size_t value;
    int kind;
    std::string label;
};

// Google's "Phone 3 - Value": the number between "phone " and " - value".
std::optional<std::string> GooglePhoneNumber(const std::string& lower)
{
    constexpr std::string_view Front = "phone ", Back = " - value";
    if (lower.size() <= Front.size() + Back.size() || lower.compare(0, Front.size(), Front) != 0
        || lower.compare(lower.size() - Back.size(), Back.size(), Back) != 0)
        return std::nullopt;
    const std::string n = lower.substr(Front.size(), lower.size() - Front.size() - Back.size());
    if (n.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return n;
}

// A kind of number as the book writes it, as a name part: "* Mobile" (Google
// marks the main number with a star) is "mobile".
std::string Label(std::string_view text)
{
    std::string label = Trimmed(text);
    if (label.rfind("* ", 0) == 0)
        label = Trimmed(std::string_view(label).substr(2));
    return Lower(label);
}

// The numbers of one cell: Google puts several in one, " ::: " between them.
std::vector<std::string> CellNumbers(const std::string& cell)
{
    std::vector<std::string> numbers;
    std::size_t start = 0;
    for (;;) {
        const std::size_t separator = cell.find(":::", start);
        numbers.push_back(Trimmed(std::string_view(cell).substr(start, separator - start)));
        if (separator == std::string::npos)
            return numbers;
        start = separator + 3;
    }
}

} // namespace

std::optional<AddressBookRows> FromAddressBookExport(const ContactRows& data)
{
    std::vector<std::string> columns;
    for (const std::string& c : data.columns)
        columns.push_back(Lower(Trimmed(c)));
    const auto find = [&](std::string_view name) -> int {
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (columns[c] == name)
                return static_cast<int>(c);
        return -1;
    };
    if (find("number") >= 0)
        return std::nullopt;

    std::vector<PhoneColumn> phones;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (const auto n = GooglePhoneNumber(columns[c])) {
            int kind = find("phone " + *n + " - type");
            if (kind < 0)
                kind = find("phone " + *n + " - label");
            phones.push_back({ c, kind, std::string() });
            continue;
        }
        for (const OutlookPhone& p : OutlookPhones)
            if (columns[c] == p.column)
                phones.push_back({ c, -1, p.label });
    }
    if (phones.empty())
        return std::nullopt;

    const auto either
        = [&](std::string_view a, std::string_view b) { return find(a) >= 0 ? find(a) : find(b); };
    const int fullName = find("name");
    const int parts[] = { either("first name", "given name"), either("middle name", "additional name"),
        either("last name", "family name") };
    const int others[] = { find("nickname"), find("file as"), find("organization name"),
        find("organization 1 - name"), find("company") };

    AddressBookRows book;
    ContactRows& rows = book.rows;
    rows.columns = { "Name", "Number" };
    for (std::size_t r = 0; r < data.rows.size(); ++r) {
        const std::vector<std::string>& row = data.rows[r];
        const auto cell = [&](int c) {
            return c >= 0 && static_cast<std::size_t>(c) < row.size()
                ? Trimmed(row[static_cast<std::size_t>(c)])
                : std::string();
        };
        std::string name = cell(fullName);
        if (name.empty())
            for (int c : parts) {
                const std::string part = cell(c);
                if (part.empty())
                    continue;
                if (!name.empty())
                    name += ' ';
                name += part;
            }
        for (int c : others)
            if (name.empty())
                name = cell(c);

        std::vector<LabelledNumber> numbers;
        for (const PhoneColumn& p : phones) {
            const std::string label = p.kind >= 0 ? Label(cell(p.kind)) : p.label;
            for (std::string& number : CellNumbers(cell(static_cast<int>(p.value))))
                numbers.push_back({ std::move(number), label });
        }
        if (std::all_of(
                numbers.begin(), numbers.end(), [](const LabelledNumber& n) { return n.number.empty(); })) {
            ++book.withoutNumber;
            continue;
        }
        const int line = r < data.lines.size() ? data.lines[r] : static_cast<int>(r) + 2;
        for (ContactEntry& entry : EntriesOf(name, numbers)) {
            rows.rows.push_back({ std::move(entry.name), std::move(entry.number) });
            rows.lines.push_back(line);
        }
    }
    return book;
}

} // namespace tellaro::db
