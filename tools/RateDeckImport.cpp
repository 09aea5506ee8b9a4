/*
 * Turns the CSV text of a rate deck into the text of a tariff file, all while the object is built.
 * The text is first split into records, and the headings of the first one settle which column
 * holds what. Each later record then gives a price, the spellings of its prefixes and a zone, or
 * is noted as skipped with its line and a reason. Lines of the same destination and price share a
 * zone, so a late line can still add prefixes to an early one. For that reason the tariff is
 * written only after the last record.
 */
#include "tools/RateDeckImport.h"

#include "core/Error.h"
#include "core/TariffAmount.h"
#include "core/TariffReader.h"
#include "core/TariffRow.h"
#include "core/TariffWords.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>

namespace tellaro::tarifftool {

namespace {

// One record of the deck: its fields and the line it starts on.
struct Record
{
    std::size_t line = 0;
    std::vector<std::string> fields;
    std::string problem; // a quote never closed, text after a closing quote
};

// Line ends are not blanks here: trimming or skipping blanks must not run over the end of a
// record.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// The separator the header line holds more of, outside quotes.
char SeparatorOf(std::string_view csv)
{
    std::size_t commas = 0;
    std::size_t semicolons = 0;
    bool quoted = false;
    for (const char c : csv) {
        // A doubled quote inside a quoted heading flips the state twice and so leaves it as it
        // was. For a;b;"c,d" the count is two semicolons and no comma.
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted && c == ',')
            ++commas;
        else if (!quoted && c == ';')
            ++semicolons;
    }
    // A tie goes to the comma, as does a header with one column and no separator at all.
    return semicolons > commas ? ';' : ',';
}

// The records of RFC 4180 text; lines with nothing on them are left out.
std::vector<Record> Records(std::string_view csv, char separator)
{
    std::vector<Record> records;
    std::size_t line = 1;
    std::size_t i = 0;
    // Each pass reads one record and leaves i behind its line end. A line feed at the very end of
    // the text therefore starts no extra record.
    while (i < csv.size()) {
        Record record;
        record.line = line;
        std::string field;
        bool quotedField = false;
        bool any = false;
        for (;;) {
            // The end of the text closes a record as a line end does, so a last line without a
            // line feed is kept.
            if (i >= csv.size() || csv[i] == '\n' || csv[i] == '\r') {
                // Only an unquoted field loses its outer blanks; what stood between quotes is
                // stored as it is.
                record.fields.push_back(quotedField ? field : Trimmed(field));
                // CR, LF and CR LF each end one line. The CR has to be tested first, or CR LF
                // would count as two lines and every later line number would be off.
                if (i < csv.size() && csv[i] == '\r')
                    ++i;
                if (i < csv.size() && csv[i] == '\n')
                    ++i;
                ++line;
                break;
            }
            const char c = csv[i];
            if (c == separator) {
                record.fields.push_back(quotedField ? field : Trimmed(field));
                field.clear();
                quotedField = false;
                // A separator is enough to make a record: ",," gives three empty fields, while a
                // line of blanks alone is dropped.
                any = true;
                ++i;
                continue;
            }
            // A quote opens a quoted field only when nothing but blanks came before it. In 5" pipe
            // it is an ordinary character.
            if (c == '"' && Trimmed(field).empty() && !quotedField) {
                // A quoted field: "" is one quote; line ends belong to it.
                field.clear();
                quotedField = true;
                any = true;
                ++i;
                bool closed = false;
                while (i < csv.size()) {
                    if (csv[i] == '"') {
                        // With "a ""b""" the two doubled quotes each add one quote and the last
                        // single one closes the field, which gives a "b".
                        if (i + 1 < csv.size() && csv[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    // Line feeds inside quotes are counted too, so the records that follow still
                    // carry their true line numbers.
                    if (csv[i] == '\n')
                        ++line;
                    field += csv[i++];
                }
                // The search for the closing quote has taken the rest of the text by now, so this
                // record is the last one.
                if (!closed) {
                    record.problem = "a quote is never closed";
                    i = csv.size();
                }
                while (i < csv.size() && IsBlank(csv[i]))
                    ++i;
                // Blanks after the closing quote are allowed, other text is not. The first problem
                // found in a record is the one reported.
                if (i < csv.size() && csv[i] != separator && csv[i] != '\n' && csv[i] != '\r'
                    && record.problem.empty())
                    record.problem = "text after a closing quote";
                // Skip to the end of the field.
                while (i < csv.size() && csv[i] != separator && csv[i] != '\n' && csv[i] != '\r')
                    ++i;
                // i now stands on a separator, a line end or the end of the text, and the next
                // pass stores the field there.
                continue;
            }
            if (!IsBlank(c))
                any = true;
            field += c;
            ++i;
        }
        // A record with a problem is kept even if it looks empty, so that the constructor can name
        // its line.
        if (any || !record.problem.empty())
            records.push_back(std::move(record));
    }
    return records;
}

// A heading in one spelling: small letters and digits, one blank between words.
std::string HeadingKey(std::string_view heading)
{
    std::string key;
    bool gap = false;
    for (const char c : heading) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter) {
            // A run of other characters becomes one blank, written only when a letter or digit
            // follows. Nothing is written for a run at either end: " Price / Min " becomes "price
            // min" and "rate_cost" becomes "rate cost".
            gap = !key.empty();
            continue;
        }
        if (gap)
            key += ' ';
        gap = false;
        key += LowerCase(std::string_view(&c, 1));
    }
    return key;
}

// The column of the first heading among `names`, or none.
std::optional<std::size_t> Column(
    const std::vector<std::string>& keys, std::initializer_list<const char*> names)
{
    // The order of the names outranks the order of the columns: a deck with Price before Rate is
    // read by its Rate column when "rate" is listed first. Of two columns with the same heading
    // the left one is taken.
    for (const char* name : names)
        for (std::size_t k = 0; k < keys.size(); ++k)
            if (keys[k] == name)
                return k;
    return std::nullopt;
}

// A zone name from a destination: its letters, digits, '_' and '.', other
// characters as one '-'.
std::string ZoneName(std::string_view destination)
{
    std::string name;
    for (const char c : destination) {
        // Bytes from 0x80 up are kept, so letters of more than one byte in UTF-8 stay whole.
        // "France (Mobile)" becomes "France-Mobile": the blank and the bracket share one '-', and
        // the one at the end is removed. A destination of signs alone gives an empty name, which
        // the caller replaces.
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
        if (kept)
            name += c;
        else if (!name.empty() && name.back() != '-')
            name += '-';
    }
    while (!name.empty() && name.back() == '-')
        name.pop_back();
    return name;
}

// Part of the key that finds a zone, hence the ordering. It has to compare every field: one left
// out would put lines with different prices into the same zone.
struct Price
{
    std::int64_t rate = 0;
    TariffBlocks blocks;
    std::int64_t fee = 0;
    bool operator<(const Price& other) const
    {
        return std::tie(rate, blocks.First, blocks.Next, fee)
            < std::tie(other.rate, other.blocks.First, other.blocks.Next, other.fee);
    }
};

// The name differs from that of every other zone even when case is ignored, and a prefix spelling
// stands in one zone only.
struct Zone
{
    std::string name;
    Price price;
    std::vector<std::string> prefixes;
};

} // namespace

RateDeckImport::RateDeckImport(std::string_view csv, const std::string& deckName, TariffUnit unit)
{
    // Records opens a quoted field only when nothing but blanks precedes the quote. With the byte
    // order mark left in place, a quoted first heading would be read as plain text.
    if (csv.substr(0, 3) == "\xEF\xBB\xBF")
        csv.remove_prefix(3);
    const char separator = SeparatorOf(csv);
    const std::vector<Record> records = Records(csv, separator);
    if (records.empty())
        throw Error(deckName + " has no header row");
    std::vector<std::string> keys;
    // The keys stay in the order of the header, so an index into them is also the index of a field
    // in each record.
    for (const std::string& heading : records.front().fields)
        keys.push_back(HeadingKey(heading));
    const auto prefixColumn
        = Column(keys, { "prefix", "prefixes", "code", "dial code", "destination prefixes" });
    const auto destinationColumn = Column(keys, { "destination", "description", "name" });
    const auto rateColumn = Column(keys,
        { "rate", "price", "per minute", "cost", "rate per minute", "price per minute", "cost per minute",
            "price min", "rate min", "rate cost" });
    const auto intervalColumn = Column(keys,
        { "increment", "increments", "billing", "interval", "billing increment", "billing increments",
            "rate increment" });
    const auto firstColumn = Column(keys, { "first increment", "initial increment" });
    const auto nextColumn = Column(keys, { "next increment", "subsequent increment" });
    const auto minimumColumn = Column(keys, { "minimum duration", "min duration", "rate minimum" });
    const auto feeColumn = Column(
        keys, { "connection", "connection fee", "connect fee", "setup fee", "surcharge", "rate surcharge" });
    if (!prefixColumn)
        throw Error(deckName + " has no prefix column (prefix, code or dial code)");
    if (!rateColumn)
        throw Error(deckName + " has no rate column (rate, price, per minute or cost)");

    // The amounts of a semicolon deck may have a decimal comma.
    const auto amount = [&](std::string text, std::string& problem) {
        // In a semicolon deck "0,12" is read as 0.12. In a comma deck the text goes to ReadAmount
        // unchanged.
        if (separator == ';')
            std::replace(text.begin(), text.end(), ',', '.');
        const auto value = ReadAmount(text, &problem);
        if (!value)
            problem = Quoted(text) + " " + problem;
        return value;
    };
    const auto seconds = [](const std::string& text) -> std::optional<std::int64_t> {
        // Ten digits at most keep std::stoll within 64 bits; LongestSpan then sets the real limit.
        // Zero passes here, because a minimum duration of 0 has a meaning of its own further down.
        if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const std::int64_t value = std::stoll(text);
        if (value > TariffReader::LongestSpan)
            return std::nullopt;
        return value;
    };

    std::vector<Zone> zones;
    // Holds positions in zones and not pointers, as zones may move its elements when it grows.
    std::map<std::tuple<std::string, Price>, std::size_t> zoneOf; // lower-case name and price
    std::set<std::string> namesTaken; // lower case
    // Filled only by records that are accepted, so a skipped line reserves no prefix for itself.
    std::unordered_map<std::string, std::size_t> prefixLine;
    const auto skip = [&](std::size_t line, std::string reason) {
        m_skipped.push_back({ line, std::move(reason) });
    };

    for (std::size_t r = 1; r < records.size(); ++r) {
        const Record& record = records[r];
        if (!record.problem.empty()) {
            skip(record.line, record.problem);
            continue;
        }
        // A column the deck does not have reads as an empty cell, which spares the callers a test.
        const auto cell = [&](std::optional<std::size_t> column) -> std::string {
            return column && *column < record.fields.size() ? record.fields[*column] : std::string();
        };
        // Too few fields would leave it open which cell is missing. Extra fields are let through
        // and not looked at, since the columns come from the header.
        if (record.fields.size() < keys.size()) {
            skip(record.line,
                "it has " + std::to_string(record.fields.size()) + " fields, the header "
                    + std::to_string(keys.size()));
            continue;
        }

        Price price;
        std::string problem;
        const auto rate = amount(cell(rateColumn), problem);
        if (!rate) {
            skip(record.line, "the rate " + problem);
            continue;
        }
        price.rate = *rate;
        // An empty fee cell means no fee and does not cost the deck the line.
        if (feeColumn && !cell(feeColumn).empty()) {
            const auto fee = amount(cell(feeColumn), problem);
            if (!fee) {
                skip(record.line, "the fee " + problem);
                continue;
            }
            price.fee = *fee;
        }

        // One second blocks hold when the deck has none of the column sets below.
        std::optional<std::int64_t> first = 1;
        std::optional<std::int64_t> next = 1;
        std::string blocksText;
        // A full pair of first and next increment goes before a minimum with an interval, and that
        // before the interval alone. Half a pair is ignored: a first increment without a next one
        // leaves the choice to the other columns.
        if (firstColumn && nextColumn) {
            blocksText = cell(firstColumn) + "/" + cell(nextColumn);
            first = seconds(cell(firstColumn));
            next = seconds(cell(nextColumn));
        } else if (minimumColumn && intervalColumn) {
            blocksText = cell(minimumColumn) + "/" + cell(intervalColumn);
            first = seconds(cell(minimumColumn));
            next = seconds(cell(intervalColumn));
            // No minimum duration: every block is an increment.
            if (first && *first == 0)
                first = next;
        } else if (intervalColumn) {
            blocksText = cell(intervalColumn);
            // "60/30" gives 60 and 30, and "60" gives 60 and 60. In "60/30/10" the second part is
            // "30/10", which is not a number, so the line is skipped.
            const std::size_t slash = blocksText.find('/');
            first = seconds(blocksText.substr(0, slash));
            next = slash == std::string::npos ? first : seconds(blocksText.substr(slash + 1));
        }
        // An empty interval cell ends here as well: the 1/1 above stands in for a missing column,
        // not for a missing value.
        if (!first || !next || *first == 0 || *next == 0) {
            skip(record.line, "the increments " + Quoted(blocksText) + " are not A/B, whole seconds from 1");
            continue;
        }
        price.blocks = { *first, *next };

        // The prefixes of the line: digits after an optional '+'.
        std::vector<std::string> prefixes;
        std::string current;
        const std::string prefixText = cell(prefixColumn);
        // Goes one step past the end, where a made-up comma stores the last prefix. Separators in
        // a row store nothing, so "44, 33" gives two prefixes.
        for (std::size_t i = 0; i <= prefixText.size(); ++i) {
            const char c = i < prefixText.size() ? prefixText[i] : ',';
            if (c == ',' || c == ';' || IsBlank(c)) {
                if (!current.empty())
                    prefixes.push_back(current);
                current.clear();
            } else {
                current += c;
            }
        }
        if (prefixes.empty()) {
            skip(record.line, "it has no prefix");
            continue;
        }
        // A deck's prefix is a country code and what follows it ("44",
        // "+44"), written as the phone book has international numbers: "+44"
        // and "0044". One that starts with 0 is taken as it is written.
        std::vector<std::string> spellings;
        std::string refused;
        // One bad prefix refuses the whole record, since part of a line would give a zone that
        // lacks prefixes without a word about it.
        for (const std::string& prefix : prefixes) {
            // Takes off one '+' only, so "++44" is refused. No prefix in the list is empty, which
            // front() needs.
            const std::string_view digits = std::string_view(prefix).substr(prefix.front() == '+' ? 1 : 0);
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
                refused = Quoted(prefix) + " is not a prefix (digits after an optional \"+\")";
            else if (digits.size() + 2 > TariffReader::LongestPrefix)
                refused = Quoted(prefix) + " is longer than a prefix may be (28 digits)";
            if (!refused.empty())
                break;
            if (prefix.front() != '+' && digits.front() == '0') {
                spellings.push_back(prefix);
            } else {
                spellings.push_back("+" + std::string(digits));
                spellings.push_back("00" + std::string(digits));
            }
        }
        for (const std::string& spelling : spellings) {
            if (!refused.empty())
                break;
            if (const auto seen = prefixLine.find(spelling); seen != prefixLine.end())
                refused = "prefix " + spelling + " is on line " + std::to_string(seen->second) + " already";
        }
        if (!refused.empty()) {
            skip(record.line, refused);
            continue;
        }

        // Without a usable destination the first prefix names the zone: "+44" gives "prefix-44".
        std::string name = ZoneName(destinationColumn ? cell(destinationColumn) : std::string());
        if (name.empty())
            name = ZoneName("prefix " + prefixes.front());
        // The key has the name before any number is added. "France" and "FRANCE" at one price meet
        // in the same zone, under the spelling that came first.
        const auto key = std::make_tuple(LowerCase(name), price);
        auto at = zoneOf.find(key);
        if (at == zoneOf.end()) {
            // Another price of a destination seen before: a zone of its own.
            std::string unique = name;
            // A second price for "France" becomes "France-2". The loop goes on to the next number
            // if the deck itself has a destination of that name.
            for (int n = 2; namesTaken.count(LowerCase(unique)) != 0; ++n)
                unique = name + "-" + std::to_string(n);
            namesTaken.insert(LowerCase(unique));
            // The size is the position the new zone is about to get, so this must come before
            // push_back.
            at = zoneOf.emplace(key, zones.size()).first;
            zones.push_back({ unique, price, {} });
        }
        for (const std::string& spelling : spellings) {
            // A prefix given twice in the same cell passes the check above; emplace lets only the
            // first one into the zone.
            if (prefixLine.emplace(spelling, record.line).second)
                zones[at->second].prefixes.push_back(spelling);
        }
    }

    std::string tariffName = deckName;
    // A deck called just ".csv" keeps its name, as cutting it would leave the tariff without one.
    if (tariffName.size() > 4 && EqualsIgnoringCase(tariffName.substr(tariffName.size() - 4), ".csv"))
        tariffName.resize(tariffName.size() - 4);
    std::string text = "; made by tellaro-tariff import from " + deckName
        + "\n"
          "; a deck's prefix 44 is written +44 0044: add the prefixes you dial within your country\n"
          "; the cost of a call is rounded half-up to 2 decimals unless [tariff] says otherwise\n"
          "[tariff]\n"
          "name = "
        + tariffName + "\nunit = " + UnitName(unit) + "\n\n[zones]\n";
    for (const Zone& zone : zones) {
        text += zone.name + " =";
        for (const std::string& prefix : zone.prefixes)
            text += " " + prefix;
        text += "\n";
    }
    text += "\n[rates]\n";
    for (const Zone& zone : zones) {
        text += zone.name + " * * " + AmountText(zone.price.rate);
        // Blocks other than 1/1, and below them a fee other than 0, are the only ones written on
        // the row.
        if (zone.price.blocks.First != 1 || zone.price.blocks.Next != 1)
            text += " blocks=" + std::to_string(zone.price.blocks.First) + "/"
                + std::to_string(zone.price.blocks.Next);
        if (zone.price.fee != 0)
            text += " fee=" + AmountText(zone.price.fee);
        text += "\n";
    }
    m_tariff = std::move(text);
    m_zones = zones.size();
}

} // namespace tellaro::tarifftool
