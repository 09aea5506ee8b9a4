#include "tools/CallLogSummary.h"

#include "core/CostText.h"
#include "tools/CostSizes.h"
#include "tools/IsoDate.h"
#include "tools/PieceReader.h"
#include "tools/TextTable.h"
#include "tools/ThreadGroup.h"

#include "core/Cp1252.h"
#include "core/Errors.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>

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

// Room for as many numbers as the log holds lines: a log whose first lines
// are much shorter than the rest only leaves room it never reaches (memory it
// never touches), one whose first lines are longer grows the table.
CallLogSummary::CallLogSummary(std::string_view log, std::size_t top)
    : CallLogSummary(log, top, EstimatedLines(log))
{ }

CallLogSummary::CallLogSummary(std::string_view log, std::size_t top, std::size_t numbers)
    : m_log(log)
    , m_top(top)
{
    if (log.size() > 0xFFFFFFFFu)
        throw Error("The log is larger than this tool can read (4 GiB)");
    m_table = std::make_unique<NumberTable>(log, numbers);
}

CallLogSummary::~CallLogSummary() = default;
CallLogSummary::CallLogSummary(CallLogSummary&&) noexcept = default;
CallLogSummary& CallLogSummary::operator=(CallLogSummary&&) noexcept = default;

bool CallLogSummary::MoreExpensive(const KeptCall& a, const KeptCall& b)
{
    if (a.cost != b.cost)
        return a.cost > b.cost;
    return a.number.data() < b.number.data();
}

// The numbers with the highest cost first, then the most calls.
bool CallLogSummary::CostsMore(const NumberTotals& a, const NumberTotals& b) const
{
    if (a.cost != b.cost)
        return a.cost > b.cost;
    if (a.calls != b.calls)
        return a.calls > b.calls;
    return m_table->Number(a) < m_table->Number(b);
}

bool CallLogSummary::Waiting::Put(const WaitingCall& call, WaitingCall& oldest)
{
    if (count < WaitingCalls) {
        calls[count++] = call;
        return false;
    }
    oldest = calls[next];
    calls[next] = call;
    next = (next + 1) % WaitingCalls;
    return true;
}

void CallLogSummary::Keep(std::vector<KeptCall>& kept, std::size_t top, const KeptCall& call)
{
    // The heap's front is the least expensive call kept: a call that is
    // not more expensive than it does not get in.
    const auto cheaperFirst = [](const KeptCall& a, const KeptCall& b) { return MoreExpensive(a, b); };
    if (top > 0 && kept.size() == top) {
        if (!MoreExpensive(call, kept.front()))
            return;
        std::pop_heap(kept.begin(), kept.end(), cheaperFirst);
        kept.back() = call;
    } else {
        kept.push_back(call);
    }
    if (top > 0)
        std::push_heap(kept.begin(), kept.end(), cheaperFirst);
}

void CallLogSummary::Add(const LoggedCall& call)
{
    m_totals.Add(call.Date, call.Cost);

    // The number's slot is most likely not in the processor's cache: it is
    // asked for now and the call counted for its number a few calls later,
    // when the slot has arrived.
    WaitingCall waiting { call.Number, call.Name, call.Date, call.Cost, NumberTable::Hash(call.Number) };
    m_table->Prefetch(waiting.hash);
    if (WaitingCall oldest; m_waiting.Put(waiting, oldest))
        CountForNumber(oldest);

    Keep(m_expensive, m_top, { call.Cost, call.Date, call.Number, call.Name });
}

void CallLogSummary::CountForNumber(const WaitingCall& call)
{
    NumberTotals& number = m_table->InOrder(call.number, call.hash);
    if (number.calls == 0)
        ++m_numbers;
    const std::int32_t day = DayOf(call.date);
    if (number.calls == 0 || day >= number.latestDay) {
        number.latestAt = m_table->PlaceOf(call.number);
        number.nameSize = static_cast<std::uint32_t>(call.name.size());
        number.latestDay = day;
    }
    if (number.calls == NumberTable::MostCalls)
        throw Error("The log holds more calls of one number than this tool can count");
    ++number.calls;
    AddCost(number.cost, call.cost);
}

// The totals of the pieces being read, one part per slot, added to the
// summary's in the order of the log; the numbers are counted at once in the
// summary's table, which every thread shares. A piece's sums cannot
// overflow while the sizes of its costs added up stay within 64 bits; once
// those of all the pieces so far do not, only reading in order tells whether
// and where the costs overflow (TooLarge). A table that is full, which only
// a log whose first lines are far longer than the rest fills, needs one with
// room for a number on every line (Full).
class CallLogSummary::PieceTotals : public PieceSink
{
public:
    struct TooLarge
    {
    };
    struct Full
    {
    };

    PieceTotals(CallLogSummary& summary, std::size_t slots)
        : m_summary(summary)
        , m_parts(slots)
    { }

    void Call(std::size_t slot, const LoggedCall& call) override
    {
        Part& part = m_parts[slot];
        if (!part.sizes.Add(call.Cost) || part.full)
            return;
        part.totals.Add(call.Date, call.Cost);

        WaitingCall waiting { call.Number, call.Name, call.Date, call.Cost, NumberTable::Hash(call.Number) };
        m_summary.m_table->Prefetch(waiting.hash);
        if (WaitingCall oldest; part.waiting.Put(waiting, oldest))
            Count(part, oldest);
        Keep(part.expensive, m_summary.m_top, { call.Cost, call.Date, call.Number, call.Name });
    }
    void Finish(std::size_t slot) override
    {
        Part& part = m_parts[slot];
        for (std::size_t i = 0; i < part.waiting.count; ++i)
            Count(part, part.waiting.calls[(part.waiting.next + i) % part.waiting.count]);
        part.waiting = {};
    }
    void Take(std::size_t slot) override
    {
        Part& part = m_parts[slot];
        if (part.full)
            throw Full {};
        if (!m_sizes.Take(part.sizes))
            throw TooLarge {};
        CallLogSummary& summary = m_summary;
        summary.m_totals.AddAll(part.totals);
        summary.m_numbers += part.numbers;
        for (const KeptCall& call : part.expensive)
            Keep(summary.m_expensive, summary.m_top, call);
        part.Clear();
    }

private:
    // Each on cache lines of its own: the threads write their parts at
    // every call.
    struct alignas(128) Part
    {
        CallTotals totals;
        CostSizes sizes;
        Waiting waiting;
        std::vector<KeptCall> expensive;
        std::uint64_t numbers = 0; // new in the table
        NumberTable::Room room;
        bool full = false;

        // Ready for the next piece. Its memory is kept (and its room for new
        // numbers): what a thread's memory pool gets back from another
        // thread it gives back to the system, which then tells every
        // processor of the process to forget those pages, a costly wait on
        // a virtual machine.
        void Clear()
        {
            totals.Clear();
            sizes.Clear();
            waiting = {};
            expensive.clear();
            numbers = 0;
        }
    };
    void Count(Part& part, const WaitingCall& call)
    {
        if (part.full)
            return;
        switch (m_summary.m_table->CountShared(
            call.number, call.hash, DayOf(call.date), call.name, call.cost, part.room)) {
        case NumberTable::Counted::New:
            ++part.numbers;
            break;
        case NumberTable::Counted::Again:
            break;
        case NumberTable::Counted::Full:
            part.full = true;
            break;
        }
    }

    CallLogSummary& m_summary;
    std::vector<Part> m_parts;
    CostSizes m_sizes;
};

CallLogReader::TextRead CallLogSummary::AddAll(
    const PieceReader& pieces, const CallLogReader::UnreadableSink& unreadable)
{
    std::size_t reported = 0;
    const auto report = [&](const UnreadableLogLine& line) {
        if (line.Line > reported) {
            reported = line.Line;
            unreadable(line);
        }
    };
    // Each thread takes room for new numbers a few hundred at a time.
    std::size_t numbers = EstimatedLines(m_log) + pieces.Slots() * 256;
    std::string_view text = m_log;
    for (;;) {
        const std::string_view log = m_log;
        *this = CallLogSummary(log, m_top, numbers);
        try {
            PieceTotals totals(*this, pieces.Slots());
            const CallLogReader::TextRead read = pieces.Read(text, totals, report);
            m_threads = pieces.Threads();
            if (read.size == text.size())
                return read;
            // A zero byte ended the text: the threads may have counted
            // numbers after it. Read again up to it.
            text = text.substr(0, read.size);
        } catch (const PieceTotals::Full&) {
            numbers = m_log.size() / 8 + 1 + pieces.Slots() * 256;
        } catch (const PieceTotals::TooLarge&) {
            *this = CallLogSummary(log, m_top);
            return pieces.Reader().Read(
                text, [this](const LoggedCall& call) { Add(call); }, report);
        }
    }
}

std::vector<const CallLogSummary::NumberTotals*> CallLogSummary::ShownNumbers(std::size_t shown) const
{
    // The numbers shown, found with a heap of those kept so far whose front
    // costs least among them: a million numbers need no list of their own.
    const auto costsMore = [this](const NumberTotals* a, const NumberTotals* b) { return CostsMore(*a, *b); };
    const auto select = [&](const NumberTotals* begin, const NumberTotals* end) {
        std::vector<const NumberTotals*> numbers;
        numbers.reserve(shown);
        for (const NumberTotals* number = begin; number != end; ++number) {
            if (number->calls == 0)
                continue; // room handed to a thread and never filled
            if (numbers.size() < shown) {
                numbers.push_back(number);
                std::push_heap(numbers.begin(), numbers.end(), costsMore);
            } else if (shown > 0 && CostsMore(*number, *numbers.front())) {
                std::pop_heap(numbers.begin(), numbers.end(), costsMore);
                numbers.back() = number;
                std::push_heap(numbers.begin(), numbers.end(), costsMore);
            }
        }
        return numbers;
    };

    // A table of a million numbers is 32 MB to go through: the threads that
    // read the log take a part each, and the numbers they found are chosen
    // from (the order of the numbers is total, so it is the same choice).
    const std::size_t size = static_cast<std::size_t>(m_table->end() - m_table->begin());
    const std::size_t parts = shown > 0 && size > 65536 ? m_threads : 1;
    std::vector<std::vector<const NumberTotals*>> found(parts);
    {
        std::atomic<std::size_t> next { 0 };
        const std::function<void()> selectParts = [&] {
            for (std::size_t i; (i = next.fetch_add(1)) < parts;)
                found[i]
                    = select(m_table->begin() + size * i / parts, m_table->begin() + size * (i + 1) / parts);
        };
        ThreadGroup threads;
        threads.Start(parts - 1, selectParts);
        selectParts();
    }
    std::vector<const NumberTotals*> numbers;
    for (const std::vector<const NumberTotals*>& some : found)
        numbers.insert(numbers.end(), some.begin(), some.end());
    std::sort(numbers.begin(), numbers.end(), costsMore);
    numbers.resize(std::min(numbers.size(), shown));
    return numbers;
}

std::string CallLogSummary::Text(const std::string& decimalSeparator)
{
    // The calls still waiting, in the order they came.
    for (std::size_t i = 0; i < m_waiting.count; ++i)
        CountForNumber(m_waiting.calls[(m_waiting.next + i) % m_waiting.count]);
    m_waiting = {};

    const auto amount = [&](std::int64_t cost) { return AmountText(cost, decimalSeparator); };
    std::string text = "Calls: " + std::to_string(m_totals.Calls()) + "\n";
    text += "Total cost: " + amount(m_totals.Total()) + "\n";
    if (m_totals.Calls() == 0)
        return text;
    text += "From " + IsoDate(m_totals.First()) + " to " + IsoDate(m_totals.Last()) + "\n";

    TextTable months(
        { { "Month" }, { "Calls", TextTable::Align::Right }, { "Cost", TextTable::Align::Right } });
    for (const MonthTotals::Month& month : m_totals.Months().InOrder())
        months.AddRow({ IsoMonth(month.year, month.month), std::to_string(month.calls), amount(month.cost) });
    text += "\nPer month\n" + months.Text(2);

    const std::size_t shownNumbers
        = m_top == 0 ? static_cast<std::size_t>(m_numbers) : std::min<std::size_t>(m_top, m_numbers);
    std::vector<const NumberTotals*> numbers = ShownNumbers(shownNumbers);
    TextTable perNumber({ { "Number" }, { "Latest name" }, { "Calls", TextTable::Align::Right },
        { "Cost", TextTable::Align::Right } });
    for (std::size_t i = 0; i < shownNumbers; ++i) {
        const NumberTotals& number = *numbers[i];
        perNumber.AddRow({ Shown(m_table->Number(number)), Shown(m_table->Name(number), NameWidth),
            std::to_string(number.calls), amount(number.cost) });
    }
    text += "\nPer number, by cost";
    if (shownNumbers < m_numbers)
        text += " (the first " + std::to_string(shownNumbers) + " of "
            + Plural(m_numbers, "number", "numbers") + ")";
    text += "\n" + perNumber.Text(2);

    std::vector<KeptCall> expensive = m_expensive;
    std::sort(expensive.begin(), expensive.end(), MoreExpensive);
    TextTable calls({ { "Date" }, { "Number" }, { "Name" }, { "Cost", TextTable::Align::Right } });
    for (const KeptCall& call : expensive)
        calls.AddRow(
            { IsoDate(call.date), Shown(call.number), Shown(call.name, NameWidth), amount(call.cost) });
    text += "\nMost expensive calls";
    if (expensive.size() < m_totals.Calls())
        text += " (" + std::to_string(expensive.size()) + " of " + std::to_string(m_totals.Calls()) + ")";
    text += "\n" + calls.Text(2);
    return text;
}

} // namespace tellaro::logtool
