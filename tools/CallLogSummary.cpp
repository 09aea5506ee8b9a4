#include "tools/CallLogSummary.h"

#include "tools/AmountText.h"
#include "tools/IsoDate.h"
#include "tools/TextTable.h"

#include "core/Cp1252.h"
#include "core/Errors.h"

#include <algorithm>
#include <cstring>

namespace tellaro::logtool {

namespace {

constexpr std::size_t NameWidth = 32;

void AddCost(std::int64_t& sum, std::int64_t cost)
{
    if (__builtin_add_overflow(sum, cost, &sum))
        throw Error("The costs add up to more than this tool can count");
}

// A log text for a terminal: UTF-8, with control characters (which would
// move the cursor or break the columns) shown as "?", and cut to `width`
// characters when longer.
std::string Shown(std::string_view bytes, std::size_t width = 0)
{
    std::string safe;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // Windows-1252 leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D as controls.
        const bool control
            = u < 0x20 || u == 0x7F || u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D;
        safe += control ? '?' : c;
    }
    if (width > 0 && safe.size() > width)
        safe = safe.substr(0, width - 1) + "\x85"; // the ellipsis in Windows-1252
    return Cp1252ToUtf8(safe);
}

std::string Plural(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The lines of a log, told from its first 64 KiB (a log's lines are much
// alike), a little more rather than less.
std::size_t EstimatedLines(std::string_view log)
{
    const std::string_view sample = log.substr(0, 64 * 1024);
    const auto lineEnds = static_cast<std::size_t>(std::count(sample.begin(), sample.end(), '\n'));
    if (sample.size() == log.size())
        return lineEnds + 1;
    const double perByte = static_cast<double>(lineEnds + 1) / static_cast<double>(sample.size());
    return static_cast<std::size_t>(perByte * static_cast<double>(log.size()) * 1.1) + 1;
}

} // namespace

CallLogSummary::CallLogSummary(std::string_view log, std::size_t top)
    : m_log(log)
    , m_top(top)
{
    if (log.size() > 0xFFFFFFFFu)
        throw Error("The log is larger than this tool can read (4 GiB)");
    // Room for a number on every line (a line is 16 bytes at the least), so
    // that the array is never copied: the memory is only taken as it is
    // filled.
    m_numbers.reserve(log.size() / 16 + 1);
    // Slots for as many numbers as the log holds lines, at most seven in
    // ten taken: a log whose first lines are much shorter than the rest
    // only wastes slots it never reaches, one whose first lines are longer
    // grows them.
    const std::size_t lines = EstimatedLines(log);
    std::size_t slots = 1024;
    while (slots / 10 * 7 < lines)
        slots *= 2;
    m_slots = ZeroedArray<std::uint64_t>(slots);
}

bool CallLogSummary::MoreExpensive(const KeptCall& a, const KeptCall& b)
{
    if (a.cost != b.cost)
        return a.cost > b.cost;
    return a.line < b.line;
}

// The numbers with the highest cost first, then the most calls.
bool CallLogSummary::CostsMore(const NumberTotals& a, const NumberTotals& b) const
{
    if (a.cost != b.cost)
        return a.cost > b.cost;
    if (a.calls != b.calls)
        return a.calls > b.calls;
    return Piece(a.numberAt, a.numberSize) < Piece(b.numberAt, b.numberSize);
}

std::uint32_t CallLogSummary::PlaceOf(std::string_view text) const
{
    return static_cast<std::uint32_t>(text.data() - m_log.data());
}

std::uint64_t CallLogSummary::Hash(std::string_view number)
{
    // A number is a dozen or so bytes: taken eight at a time, each part
    // multiplied in, then mixed so that the upper half (the slot's tag) and
    // the lower (its place) both depend on every byte.
    std::uint64_t hash = number.size() * 0x9E3779B97F4A7C15ull;
    const auto mixIn = [&hash](std::uint64_t part) {
        hash = (hash ^ part) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 29;
    };
    std::uint64_t part = 0;
    if (number.size() < 8) {
        for (const char c : number)
            part = part << 8 | static_cast<unsigned char>(c);
        mixIn(part);
    } else {
        // The last part overlaps the one before it rather than being read
        // a byte at a time.
        std::size_t at = 0;
        for (; at + 8 < number.size(); at += 8) {
            std::memcpy(&part, number.data() + at, 8);
            mixIn(part);
        }
        std::memcpy(&part, number.data() + number.size() - 8, 8);
        mixIn(part);
    }
    hash ^= hash >> 32;
    hash *= 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 29;
    return hash;
}

CallLogSummary::NumberTotals& CallLogSummary::Number(std::string_view number, std::uint64_t hash)
{
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    std::size_t mask = m_slots.size() - 1;
    std::size_t slot = hash & mask;
    for (;; slot = (slot + 1) & mask) {
        const std::uint64_t entry = m_slots[slot];
        if (entry == 0)
            break;
        if (static_cast<std::uint32_t>(entry >> 32) == tag) {
            NumberTotals& found = m_numbers[static_cast<std::uint32_t>(entry) - 1];
            if (Piece(found.numberAt, found.numberSize) == number)
                return found;
        }
    }
    if (m_numbers.size() >= 0xFFFFFFFEu)
        throw Error("The log holds more numbers than this tool can count");

    // At most seven slots in ten taken, so that searches stay short.
    if ((m_numbers.size() + 1) * 10 > m_slots.size() * 7) {
        GrowSlots();
        mask = m_slots.size() - 1;
        slot = hash & mask;
        while (m_slots[slot] != 0)
            slot = (slot + 1) & mask;
    }
    NumberTotals& added = m_numbers.emplace_back();
    added.numberAt = PlaceOf(number);
    added.numberSize = static_cast<std::uint32_t>(number.size());
    m_slots[slot] = (static_cast<std::uint64_t>(tag) << 32) | m_numbers.size();
    return added;
}

void CallLogSummary::GrowSlots()
{
    ZeroedArray<std::uint64_t> slots(m_slots.size() * 2);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const std::uint64_t entry = m_slots[i];
        if (entry == 0)
            continue;
        const NumberTotals& number = m_numbers[static_cast<std::uint32_t>(entry) - 1];
        std::size_t s = Hash(Piece(number.numberAt, number.numberSize)) & mask;
        while (slots[s] != 0)
            s = (s + 1) & mask;
        slots[s] = entry;
    }
    m_slots = std::move(slots);
}

void CallLogSummary::Add(const LoggedCall& call)
{
    AddCost(m_total, call.Cost);
    if (m_calls == 0 || call.Date < m_first)
        m_first = call.Date;
    if (m_calls == 0 || call.Date > m_last)
        m_last = call.Date;
    ++m_calls;

    m_months.Add(call.Date, call.Cost);

    // The number's slot is most likely not in the processor's cache: it is
    // asked for now and the call counted for its number a few calls later,
    // when the slot has arrived.
    const std::uint64_t hash = Hash(call.Number);
    __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
    if (m_waitingCount == WaitingCalls) {
        CountForNumber(m_waiting[m_nextWaiting]);
        m_waiting[m_nextWaiting] = { call.Number, call.Name, call.Date, call.Cost, hash };
        m_nextWaiting = (m_nextWaiting + 1) % WaitingCalls;
    } else {
        m_waiting[m_waitingCount++] = { call.Number, call.Name, call.Date, call.Cost, hash };
    }

    // The heap's front is the least expensive call kept: a call that is
    // not more expensive than it does not get in.
    const auto cheaperFirst = [](const KeptCall& a, const KeptCall& b) { return MoreExpensive(a, b); };
    const KeptCall kept { call.Cost, call.Line, call.Date, call.Number, call.Name };
    if (m_top > 0 && m_expensive.size() == m_top) {
        if (!MoreExpensive(kept, m_expensive.front()))
            return;
        std::pop_heap(m_expensive.begin(), m_expensive.end(), cheaperFirst);
        m_expensive.back() = kept;
    } else {
        m_expensive.push_back(kept);
    }
    if (m_top > 0)
        std::push_heap(m_expensive.begin(), m_expensive.end(), cheaperFirst);
}

void CallLogSummary::CountForNumber(const WaitingCall& call)
{
    NumberTotals& number = Number(call.number, call.hash);
    const std::int32_t day = call.date.Year * 10000 + call.date.Month * 100 + call.date.Day;
    if (number.calls == 0 || day >= number.latestDay) {
        number.nameAt = PlaceOf(call.name);
        number.nameSize = static_cast<std::uint32_t>(call.name.size());
        number.latestDay = day;
    }
    if (number.calls == 0xFFFFFFFFu)
        throw Error("The log holds more calls of one number than this tool can count");
    ++number.calls;
    AddCost(number.cost, call.cost);
}

std::string CallLogSummary::Text(const std::string& decimalSeparator)
{
    // The calls still waiting, in the order they came.
    for (std::size_t i = 0; i < m_waitingCount; ++i)
        CountForNumber(m_waiting[(m_nextWaiting + i) % m_waitingCount]);
    m_waitingCount = 0;
    m_nextWaiting = 0;

    const auto amount = [&](std::int64_t cost) { return AmountText(cost, decimalSeparator); };
    std::string text = "Calls: " + std::to_string(m_calls) + "\n";
    text += "Total cost: " + amount(m_total) + "\n";
    if (m_calls == 0)
        return text;
    text += "From " + IsoDate(m_first) + " to " + IsoDate(m_last) + "\n";

    TextTable months(
        { { "Month" }, { "Calls", TextTable::Align::Right }, { "Cost", TextTable::Align::Right } });
    for (const MonthTotals::Month& month : m_months.InOrder())
        months.AddRow({ IsoMonth(month.year, month.month), std::to_string(month.calls), amount(month.cost) });
    text += "\nPer month\n" + months.Text(2);

    const std::size_t shownNumbers = m_top == 0 ? m_numbers.size() : std::min(m_top, m_numbers.size());
    // The numbers shown, found with a heap of those kept so far whose front
    // costs least among them: a million numbers need no list of their own.
    const auto costsMore = [this](const NumberTotals* a, const NumberTotals* b) { return CostsMore(*a, *b); };
    std::vector<const NumberTotals*> numbers;
    numbers.reserve(shownNumbers);
    for (const NumberTotals& number : m_numbers) {
        if (numbers.size() < shownNumbers) {
            numbers.push_back(&number);
            std::push_heap(numbers.begin(), numbers.end(), costsMore);
        } else if (shownNumbers > 0 && CostsMore(number, *numbers.front())) {
            std::pop_heap(numbers.begin(), numbers.end(), costsMore);
            numbers.back() = &number;
            std::push_heap(numbers.begin(), numbers.end(), costsMore);
        }
    }
    std::sort(numbers.begin(), numbers.end(), costsMore);
    TextTable perNumber({ { "Number" }, { "Latest name" }, { "Calls", TextTable::Align::Right },
        { "Cost", TextTable::Align::Right } });
    for (std::size_t i = 0; i < shownNumbers; ++i) {
        const NumberTotals& number = *numbers[i];
        perNumber.AddRow({ Shown(Piece(number.numberAt, number.numberSize)),
            Shown(Piece(number.nameAt, number.nameSize), NameWidth), std::to_string(number.calls),
            amount(number.cost) });
    }
    text += "\nPer number, by cost";
    if (shownNumbers < m_numbers.size())
        text += " (the first " + std::to_string(shownNumbers) + " of "
            + Plural(m_numbers.size(), "number", "numbers") + ")";
    text += "\n" + perNumber.Text(2);

    std::vector<KeptCall> expensive = m_expensive;
    std::sort(expensive.begin(), expensive.end(), MoreExpensive);
    TextTable calls({ { "Date" }, { "Number" }, { "Name" }, { "Cost", TextTable::Align::Right } });
    for (const KeptCall& call : expensive)
        calls.AddRow(
            { IsoDate(call.date), Shown(call.number), Shown(call.name, NameWidth), amount(call.cost) });
    text += "\nMost expensive calls";
    if (expensive.size() < m_calls)
        text += " (" + std::to_string(expensive.size()) + " of " + std::to_string(m_calls) + ")";
    text += "\n" + calls.Text(2);
    return text;
}

} // namespace tellaro::logtool
