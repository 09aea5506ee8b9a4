#include "tools/CallRecordWriter.h"

#include "tools/IsoDate.h"
#include "tools/PieceReader.h"

#include "core/Cp1252.h"
#include "core/SpreadsheetCell.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace tellaro::logtool {

namespace {

constexpr std::size_t FlushSize = 1 << 20;
constexpr std::size_t DirectSize = 64 << 10;

// What a byte of a log's text needs when written: nothing (ASCII copied as
// it is), or a look (the upper half becomes two or three bytes of UTF-8;
// CSV quotes around a comma, a double quote or a line end; JSON escapes a
// double quote, a backslash and a control character).
enum ByteClass : unsigned char
{
    Plain = 0,
    Upper = 1,
    CsvSpecial = 2,
    JsonSpecial = 4,
};

constexpr std::array<unsigned char, 256> ByteClasses = [] {
    std::array<unsigned char, 256> classes {};
    for (int b = 0x80; b < 0x100; ++b)
        classes[b] = Upper;
    for (const char c : { ',', '"', '\r', '\n' })
        classes[static_cast<unsigned char>(c)] |= CsvSpecial;
    for (int b = 0; b < 0x20; ++b)
        classes[b] |= JsonSpecial;
    classes['"'] |= JsonSpecial;
    classes['\\'] |= JsonSpecial;
    return classes;
}();

// Whether a cell starting with a byte would run as a spreadsheet formula:
// core's rule (StartsLikeAFormula), asked once for each byte rather than
// once for each cell.
const std::array<bool, 256> FormulaStarts = [] {
    std::array<bool, 256> starts {};
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        starts[b] = StartsLikeAFormula(std::string_view(&c, 1));
    }
    return starts;
}();

// The classes of all the bytes together.
unsigned ClassesOf(std::string_view bytes)
{
    unsigned all = 0;
    for (const char c : bytes)
        all |= ByteClasses[static_cast<unsigned char>(c)];
    return all;
}

// A log's byte (Windows-1252) as UTF-8, written at `out`: the ASCII half as
// it is, the upper half through the program's one table. Returns the end.
char* PutUtf8Of(char* out, unsigned char byte)
{
    if (byte < 0x80) {
        *out++ = static_cast<char>(byte);
        return out;
    }
    const std::uint16_t c = Cp1252UpperHalf()[byte - 0x80];
    if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
    } else {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
    return out;
}

char* PutText(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// The most bytes a field of `size` log bytes takes written: three of UTF-8
// or six of a JSON escape for each, and the quotes and guard around them.
std::size_t MostBytesOfField(std::size_t size)
{
    return 6 * size + 4;
}

// Whether any of the eight bytes of `word` is one CSV looks at: of the upper
// half, a comma, a double quote, a carriage return or a line feed.
bool HasCsvSpecial(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    // A byte of zero in word ^ (ones * c) is a byte c in the word.
    const auto has = [word](unsigned char c) {
        const std::uint64_t x = word ^ (ones * c);
        return (x - ones) & ~x & highs;
    };
    return ((word & highs) | has(',') | has('"') | has('\r') | has('\n')) != 0;
}

// The field copied as it is when no byte of it needs a look, eight bytes at a
// time (a field is a dozen bytes or so: one call of memcpy per field cost
// more than the copy); nullptr, and nothing of use written, otherwise.
char* PutPlainCsvField(char* out, std::string_view bytes)
{
    const char* in = bytes.data();
    std::size_t left = bytes.size();
    for (; left >= 8; left -= 8, in += 8, out += 8) {
        std::uint64_t word;
        std::memcpy(&word, in, 8);
        if (HasCsvSpecial(word))
            return nullptr;
        std::memcpy(out, &word, 8);
    }
    for (; left > 0; --left)
        if (ByteClasses[static_cast<unsigned char>(*out++ = *in++)] & (Upper | CsvSpecial))
            return nullptr;
    return out;
}

// A text field of the log (Windows-1252) as UTF-8: guarded against being
// run as a spreadsheet formula (core/SpreadsheetCell.h), quoted by RFC 4180
// where it must be. Both depend on ASCII characters alone, which the bytes
// and their UTF-8 share, so the field is written in one pass.
char* PutCsvField(char* out, std::string_view bytes)
{
    const bool guarded = !bytes.empty() && FormulaStarts[static_cast<unsigned char>(bytes.front())];
    if (char* const end = guarded ? nullptr : PutPlainCsvField(out, bytes))
        return end;
    const unsigned classes = ClassesOf(bytes);
    const bool quoted = (classes & CsvSpecial) != 0;
    if (quoted)
        *out++ = '"';
    if (!bytes.empty() && FormulaStarts[static_cast<unsigned char>(bytes.front())])
        *out++ = '\'';
    if ((classes & (Upper | CsvSpecial)) == 0) {
        out = PutText(out, bytes);
    } else {
        for (const char c : bytes) {
            if (c == '"')
                *out++ = '"';
            out = PutUtf8Of(out, static_cast<unsigned char>(c));
        }
    }
    if (quoted)
        *out++ = '"';
    return out;
}

char* PutJsonString(char* out, std::string_view bytes)
{
    *out++ = '"';
    if ((ClassesOf(bytes) & (Upper | JsonSpecial)) == 0) {
        out = PutText(out, bytes);
    } else {
        for (const char c : bytes) {
            switch (c) {
            case '"':
                out = PutText(out, "\\\"");
                break;
            case '\\':
                out = PutText(out, "\\\\");
                break;
            case '\t':
                out = PutText(out, "\\t");
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                    out = PutText(out, escape);
                } else {
                    out = PutUtf8Of(out, static_cast<unsigned char>(c));
                }
            }
        }
    }
    *out++ = '"';
    return out;
}

// "00" to "99", so that digits are written two at a time.
constexpr std::array<char, 200> DigitPairs = [] {
    std::array<char, 200> pairs {};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

char* PutTwoDigits(char* out, unsigned value)
{
    std::memcpy(out, &DigitPairs[2 * value], 2);
    return out + 2;
}

// Digits of `value`, at least `width` of them (at most 20), zeros in front.
char* PutDigits(char* out, std::uint64_t value, int width)
{
    char digits[24];
    char* at = digits + sizeof digits;
    while (value >= 100) {
        at -= 2;
        std::memcpy(at, &DigitPairs[2 * (value % 100)], 2);
        value /= 100;
    }
    if (value >= 10) {
        at -= 2;
        std::memcpy(at, &DigitPairs[2 * value], 2);
    } else {
        *--at = static_cast<char>('0' + value);
    }
    while (digits + sizeof digits - at < width)
        *--at = '0';
    const auto n = static_cast<std::size_t>(digits + sizeof digits - at);
    std::memcpy(out, at, n);
    return out + n;
}

// AmountText(cost, ".") and IsoDate(date), written in place: at most 25
// and 35 bytes.
constexpr std::size_t MostBytesOfCostAndDate = 64;

char* PutCost(char* out, std::int64_t thousandths)
{
    if (thousandths < 0)
        *out++ = '-';
    const std::uint64_t magnitude = thousandths < 0 ? 0 - static_cast<std::uint64_t>(thousandths)
                                                    : static_cast<std::uint64_t>(thousandths);
    out = PutDigits(out, magnitude / 1000, 1);
    *out++ = '.';
    return PutDigits(out, magnitude % 1000, 3);
}

char* PutDate(char* out, const CallDate& date)
{
    if (date.Year < 0 || date.Year > 9999 || date.Month < 0 || date.Month > 99 || date.Day < 0
        || date.Day > 99)
        return PutText(out, IsoDate(date));
    out = PutTwoDigits(out, static_cast<unsigned>(date.Year / 100));
    out = PutTwoDigits(out, static_cast<unsigned>(date.Year % 100));
    *out++ = '-';
    out = PutTwoDigits(out, static_cast<unsigned>(date.Month));
    *out++ = '-';
    return PutTwoDigits(out, static_cast<unsigned>(date.Day));
}

// Room for `bytes` more at the end of `buffer`, which grows to hold them.
char* Room(std::string& buffer, std::size_t used, std::size_t bytes)
{
    if (used + bytes > buffer.size())
        buffer.resize(std::max(2 * buffer.size(), used + bytes));
    return buffer.data() + used;
}

} // namespace

// The records of the pieces being read, one buffer per slot, kept from one
// piece to the next so that their memory is cleared only once.
class CallRecordWriter::PieceRecords : public PieceSink
{
public:
    PieceRecords(CallRecordWriter& writer, std::size_t slots)
        : m_writer(writer)
        , m_buffers(slots)
    { }

    void Call(std::size_t slot, const LoggedCall& call) override { m_writer.Put(m_buffers[slot], call); }
    void Take(std::size_t slot) override
    {
        Buffer& buffer = m_buffers[slot];
        m_writer.Write(std::string_view(buffer.bytes.data(), buffer.used));
        buffer.used = 0;
    }

private:
    CallRecordWriter& m_writer;
    std::vector<Buffer> m_buffers;
};

CallRecordWriter::CallRecordWriter(std::ostream& out, Format format)
    : m_out(out)
    , m_format(format)
{
    m_buffer.bytes.resize(FlushSize + 4096);
}

void CallRecordWriter::Put(Buffer& buffer, const LoggedCall& call) const
{
    // Written straight into the buffer: no text of its own for a call.
    char* const start = Room(buffer.bytes, buffer.used,
        MostBytesOfField(call.Number.size()) + MostBytesOfField(call.Name.size()) + MostBytesOfCostAndDate
            + 64);
    char* out = start;
    if (m_format == Format::Csv) {
        out = PutCsvField(out, call.Number);
        *out++ = ',';
        out = PutCsvField(out, call.Name);
        *out++ = ',';
        out = PutCost(out, call.Cost);
        *out++ = ',';
        out = PutDate(out, call.Date);
        out = PutText(out, "\r\n");
    } else {
        out = PutText(out, ",\n  {\"number\": ");
        out = PutJsonString(out, call.Number);
        out = PutText(out, ", \"name\": ");
        out = PutJsonString(out, call.Name);
        out = PutText(out, ", \"cost\": ");
        out = PutCost(out, call.Cost);
        out = PutText(out, ", \"date\": \"");
        out = PutDate(out, call.Date);
        out = PutText(out, "\"}");
    }
    buffer.used += static_cast<std::size_t>(out - start);
}

void CallRecordWriter::Add(const LoggedCall& call)
{
    if (!m_started) {
        // The first record: its heading or the array's start comes first.
        Buffer first;
        Put(first, call);
        Write(std::string_view(first.bytes.data(), first.used));
        return;
    }
    Put(m_buffer, call);
    if (m_buffer.used >= FlushSize)
        Flush();
}

CallLogReader::TextRead CallRecordWriter::AddAll(
    std::string_view log, const PieceReader& pieces, const CallLogReader::UnreadableSink& unreadable)
{
    PieceRecords records(*this, pieces.Slots());
    return pieces.Read(log, records, unreadable);
}

void CallRecordWriter::Write(std::string_view bytes)
{
    if (bytes.empty())
        return;
    if (!m_started) {
        m_started = true;
        if (m_format == Format::Csv) {
            Write("Number,Name,Cost,Date\r\n");
        } else {
            // "[" in place of the comma before the first record.
            Write("[");
            bytes.remove_prefix(1);
        }
    }
    // A piece's records (a quarter of a megabyte) are written as they are:
    // copied into the buffer first, the whole export would pass through the
    // one thread that writes it twice.
    if (bytes.size() >= DirectSize) {
        Flush();
        m_out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return;
    }
    if (m_buffer.used + bytes.size() > FlushSize)
        Flush();
    std::memcpy(Room(m_buffer.bytes, m_buffer.used, bytes.size()), bytes.data(), bytes.size());
    m_buffer.used += bytes.size();
}

void CallRecordWriter::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    const std::string_view end = m_format == Format::Csv ? (m_started ? "" : "Number,Name,Cost,Date\r\n")
                                                         : (m_started ? "\n]\n" : "[]\n");
    if (m_started) {
        Write(end);
    } else {
        m_out.write(end.data(), static_cast<std::streamsize>(end.size()));
    }
    Flush();
    m_out.flush();
}

void CallRecordWriter::Flush()
{
    m_out.write(m_buffer.bytes.data(), static_cast<std::streamsize>(m_buffer.used));
    m_buffer.used = 0;
}

} // namespace tellaro::logtool
