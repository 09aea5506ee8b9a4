#include "db/FieldFormat.h"

#include "db/CodePage.h"
#include "db/ParadoxFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tellaro::db {

namespace {

bool AllZero(std::string_view b)
{
    for (char c : b)
        if (c != '\0')
            return false;
    return true;
}

// Big-endian integer with the sign bit flipped.
std::int64_t IntValue(std::string_view b)
{
    std::uint64_t u = 0;
    for (char c : b)
        u = (u << 8) | static_cast<unsigned char>(c);
    const unsigned bits = static_cast<unsigned>(b.size() * 8);
    u ^= std::uint64_t(1) << (bits - 1);
    if (u & (std::uint64_t(1) << (bits - 1)))
        return static_cast<std::int64_t>(u) - static_cast<std::int64_t>(std::uint64_t(1) << (bits - 1)) * 2;
    return static_cast<std::int64_t>(u);
}

// Big-endian double: positive values have the sign bit set, negative
// values have every bit inverted.
double DoubleValue(std::string_view b)
{
    std::uint64_t u = 0;
    for (char c : b)
        u = (u << 8) | static_cast<unsigned char>(c);
    if (u & (std::uint64_t(1) << 63))
        u &= ~(std::uint64_t(1) << 63);
    else
        u = ~u;
    double d = 0;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

std::string Shortest(double d)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

// Days counted from 0001-01-01 (day 1) to a civil date.
std::string DateText(std::int64_t days)
{
    // Howard Hinnant's civil_from_days, with days relative to 1970-01-01.
    std::int64_t z = days - 719163 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", static_cast<long long>(y),
        static_cast<long long>(m), static_cast<long long>(d));
    return buf;
}

std::string TimeText(std::int64_t ms)
{
    const std::int64_t s = ms / 1000;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
        static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return buf;
}

std::string BlobText(std::string_view b, const char* empty, const char* full)
{
    // The last ten bytes: offset (4), length (4), modification number (2).
    const std::uint32_t length = paradox::Get32(b, b.size() - 6);
    return length == 0 ? empty : full;
}

} // namespace

FieldKind FieldKindOf(int type)
{
    using namespace paradox;
    switch (type) {
    case TypeAlpha:
        return FieldKind::Alpha;
    case TypeDate:
        return FieldKind::Date;
    case TypeShort:
        return FieldKind::Short;
    case TypeLong:
        return FieldKind::Long;
    case TypeCurrency:
        return FieldKind::Currency;
    case TypeNumber:
        return FieldKind::Number;
    case TypeLogical:
        return FieldKind::Logical;
    case TypeMemo:
        return FieldKind::Memo;
    case TypeBlob:
        return FieldKind::Blob;
    case TypeFmtMemo:
        return FieldKind::FormattedMemo;
    case TypeOle:
        return FieldKind::Ole;
    case TypeGraphic:
        return FieldKind::Graphic;
    case TypeTime:
        return FieldKind::Time;
    case TypeTimestamp:
        return FieldKind::Timestamp;
    case TypeAutoInc:
        return FieldKind::AutoIncrement;
    case TypeBcd:
        return FieldKind::Bcd;
    default:
        return FieldKind::Bytes;
    }
}

std::string_view AlphaBytes(std::string_view bytes)
{
    const auto nul = bytes.find('\0');
    return nul == std::string_view::npos ? bytes : bytes.substr(0, nul);
}

std::string FieldDisplayText(FieldKind kind, std::string_view b, const CodePage& codePage)
{
    if (kind == FieldKind::Alpha)
        return codePage.Decode(AlphaBytes(b));
    switch (kind) {
    case FieldKind::Memo:
        return BlobText(b, "(Memo)", "(MEMO)");
    case FieldKind::Blob:
        return BlobText(b, "(Blob)", "(BLOB)");
    case FieldKind::FormattedMemo:
        return BlobText(b, "(FmtMemo)", "(FMTMEMO)");
    case FieldKind::Ole:
        return BlobText(b, "(OLE)", "(OLE)");
    case FieldKind::Graphic:
        return BlobText(b, "(Graphic)", "(GRAPHIC)");
    default:
        break;
    }
    if (AllZero(b))
        return {};
    switch (kind) {
    case FieldKind::Short:
    case FieldKind::Long:
    case FieldKind::AutoIncrement:
        return std::to_string(IntValue(b));
    case FieldKind::Date:
        return DateText(IntValue(b));
    case FieldKind::Time:
        return TimeText(IntValue(b));
    case FieldKind::Number:
    case FieldKind::Currency:
        return Shortest(DoubleValue(b));
    case FieldKind::Timestamp: {
        const double ms = DoubleValue(b);
        if (!std::isfinite(ms) || std::fabs(ms) > 1e15)
            return Shortest(ms);
        const auto total = static_cast<std::int64_t>(ms);
        return DateText(total / 86400000) + " " + TimeText(total % 86400000);
    }
    case FieldKind::Logical:
        return (static_cast<unsigned char>(b[0]) & 0x7F) != 0 ? "True" : "False";
    case FieldKind::Bcd:
        return "(BCD)";
    default: {
        static const char hex[] = "0123456789ABCDEF";
        std::string s;
        for (char c : b) {
            s += hex[(static_cast<unsigned char>(c) >> 4) & 0xF];
            s += hex[static_cast<unsigned char>(c) & 0xF];
        }
        return s;
    }
    }
}

} // namespace tellaro::db
