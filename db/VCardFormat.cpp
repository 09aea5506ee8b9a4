#include "db/VCardFormat.h"

#include "core/TextCodec.h"
#include "db/ContactEntries.h"
#include "db/TableErrors.h"

#include <algorithm>
#include <optional>

namespace tellaro::db {

namespace {

std::string Upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string Unescape(std::string_view v)
{
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            const char n = v[++i];
            out += (n == 'n' || n == 'N') ? '\n' : n;
        } else {
            out += v[i];
        }
    }
    return out;
}

// Splits at separators that are not escaped by a backslash.
std::vector<std::string> SplitUnescaped(std::string_view v, char separator)
{
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            parts.back() += v[i];
            parts.back() += v[++i];
        } else if (v[i] == separator) {
            parts.emplace_back();
        } else {
            parts.back() += v[i];
        }
    }
    return parts;
}

std::string Escape(std::string_view v)
{
    std::string out;
    for (char c : v) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case ',':
            out += "\\,";
            break;
        case ';':
            out += "\\;";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

void AppendFolded(std::string& out, std::string_view line)
{
    std::size_t start = 0;
    std::size_t limit = 75;
    while (line.size() - start > limit) {
        std::size_t cut = start + limit;
        while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        // Continuation bytes all the way (not UTF-8): cut at the limit, so
        // that every piece takes bytes and the folding ends.
        if (cut == start)
            cut = start + limit;
        out.append(line.substr(start, cut - start));
        out += "\r\n ";
        start = cut;
        limit = 74; // the leading blank counts
    }
    out.append(line.substr(start));
    out += "\r\n";
}

namespace {

struct LogicalLine
{
    int line;
    std::string text;
};

struct Card
{
    int line = 0;
    std::optional<std::string> version;
    std::optional<std::string> fn;
    std::optional<std::string> n;
    std::vector<LabelledNumber> tels;
};

// The kind of number a TEL's TYPE parameters name, as a name part: "work",
// "cell", "home fax" (TYPE=work, TYPE=CELL,VOICE, TYPE="home,fax"). VOICE,
// the usual kind, and PREF, which says which number comes first, name none.
std::string TelLabel(const std::vector<std::string>& params)
{
    std::string label;
    for (const std::string& p : params) {
        if (p.rfind("TYPE=", 0) != 0)
            continue;
        std::string types = p.substr(5);
        types.erase(std::remove(types.begin(), types.end(), '"'), types.end());
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = types.find(',', start);
            std::string type = types.substr(start, comma - start);
            if (!type.empty() && type != "VOICE" && type != "PREF") {
                for (char& c : type)
                    if (c >= 'A' && c <= 'Z')
                        c = static_cast<char>(c - 'A' + 'a');
                if (!label.empty())
                    label += ' ';
                label += type;
            }
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    return label;
}

} // namespace

ContactRows ParseVCards(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // Physical lines, then unfolded logical lines.
    std::vector<LogicalLine> lines;
    int number = 0;
    std::size_t i = 0;
    std::u32string check;
    while (i < text.size()) {
        std::size_t end = text.find('\n', i);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view physical = text.substr(i, end - i);
        if (!physical.empty() && physical.back() == '\r')
            physical.remove_suffix(1);
        ++number;
        i = end + 1;
        if (!DecodeUtf8(physical, check))
            FailAtLine(number, NotUtf8Text);
        if (!physical.empty() && (physical[0] == ' ' || physical[0] == '\t') && !lines.empty()) {
            lines.back().text.append(physical.substr(1));
            continue;
        }
        lines.push_back({ number, std::string(physical) });
    }

    ContactRows data;
    data.columns = { "Name", "Number" };
    std::optional<Card> card;
    for (const LogicalLine& l : lines) {
        if (l.text.find_first_not_of(" \t") == std::string::npos)
            continue;
        const std::size_t colon = l.text.find(':');
        if (colon == std::string::npos)
            FailAtLine(l.line, "a vCard line must have a colon");
        std::string head = Upper(l.text.substr(0, colon));
        const std::string value = l.text.substr(colon + 1);
        std::vector<std::string> params = SplitUnescaped(head, ';');
        std::string name = params[0];
        params.erase(params.begin());
        if (const auto dot = name.rfind('.'); dot != std::string::npos)
            name = name.substr(dot + 1); // a group in front: item1.TEL
        if (!card) {
            if (name != "BEGIN" || Upper(value) != "VCARD")
                FailAtLine(l.line, "expected BEGIN:VCARD");
            card.emplace();
            card->line = l.line;
            continue;
        }
        if (name == "BEGIN")
            FailAtLine(l.line, "BEGIN:VCARD inside a vCard");
        if (name == "VERSION") {
            if (value != "3.0" && value != "4.0")
                FailAtLine(l.line, "vCard version " + value + " is not supported (only 3.0 and 4.0)");
            card->version = value;
        } else if (name == "FN") {
            if (!card->fn)
                card->fn = Unescape(value);
        } else if (name == "N") {
            std::vector<std::string> parts = SplitUnescaped(value, ';');
            parts.resize(5);
            // prefix, given, additional, family, suffix
            std::string full;
            for (std::size_t k : { 3u, 1u, 2u, 0u, 4u }) {
                const std::string part = Unescape(parts[k]);
                if (part.empty())
                    continue;
                if (!full.empty())
                    full += ' ';
                full += part;
            }
            card->n = full;
        } else if (name == "TEL") {
            bool preferred = false;
            // A tel: address only where the value is one (a 4.0 card, or
            // VALUE=uri): in a 3.0 card "tel:5" is the number as written.
            bool uri = card->version && *card->version == "4.0";
            for (const std::string& p : params) {
                preferred = preferred || p.find("PREF") != std::string::npos;
                uri = uri || Upper(p) == "VALUE=URI";
            }
            std::string tel = Unescape(value);
            if (uri && Upper(tel.substr(0, 4)) == "TEL:")
                tel = tel.substr(4);
            // Every number is kept; the preferred one comes first.
            LabelledNumber number { std::move(tel), TelLabel(params) };
            if (preferred)
                card->tels.insert(card->tels.begin(), std::move(number));
            else
                card->tels.push_back(std::move(number));
        } else if (name == "END") {
            if (Upper(value) != "VCARD")
                FailAtLine(l.line, "expected END:VCARD");
            if (!card->version)
                FailAtLine(card->line, "the vCard that starts here has no VERSION");
            std::string fullName = card->fn && !card->fn->empty() ? *card->fn : card->n.value_or("");
            for (ContactEntry& entry : EntriesOf(fullName, card->tels)) {
                data.rows.push_back({ std::move(entry.name), std::move(entry.number) });
                data.lines.push_back(card->line);
            }
            card.reset();
        }
    }
    if (card)
        FailAtLine(card->line, "the vCard that starts here has no END:VCARD");
    return data;
}

std::string FormatVCards(const ContactRows& data)
{
    int nameColumn = -1, numberColumn = -1;
    for (std::size_t c = 0; c < data.columns.size(); ++c) {
        if (data.columns[c] == "Name")
            nameColumn = static_cast<int>(c);
        if (data.columns[c] == "Number")
            numberColumn = static_cast<int>(c);
    }
    std::string out;
    for (const auto& row : data.rows) {
        const std::string name = nameColumn >= 0 ? row[static_cast<std::size_t>(nameColumn)] : std::string();
        const std::string number
            = numberColumn >= 0 ? row[static_cast<std::size_t>(numberColumn)] : std::string();
        out += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
        AppendFolded(out, "FN:" + Escape(name));
        AppendFolded(out, "N:" + Escape(name) + ";;;;");
        if (!number.empty())
            AppendFolded(out, "TEL;TYPE=VOICE:" + Escape(number));
        out += "END:VCARD\r\n";
    }
    return out;
}

} // namespace tellaro::db
