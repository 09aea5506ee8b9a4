#include "db/CodePage.h"

#include <vector>

namespace tellaro::db {

namespace {

struct Table
{
    int number;
    std::array<std::uint16_t, 128> upper;
};

const std::vector<CodePage>& AllPages()
{
    static const Table tables[] = {
#include "db/CodePageTables.inc"
    };
    static const std::vector<CodePage> pages = [] {
        std::vector<CodePage> v;
        for (const Table& t : tables)
            v.emplace_back(t.number, t.upper);
        return v;
    }();
    return pages;
}

} // namespace

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool DecodeUtf8(std::string_view utf8, std::u32string& out)
{
    out.clear();
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t c = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            return false;
        }
        if (extra > 0 && i + static_cast<std::size_t>(extra) >= utf8.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto cb = static_cast<unsigned char>(utf8[i + k]);
            if ((cb & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (cb & 0x3F);
        }
        static const char32_t minimum[] = { 0, 0x80, 0x800, 0x10000 };
        if (c < minimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        out += c;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

const CodePage* CodePage::Find(int number)
{
    for (const CodePage& p : AllPages())
        if (p.Number() == number)
            return &p;
    return nullptr;
}

std::string CodePage::Decode(std::string_view bytes) const
{
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        AppendUtf8(out, b < 0x80 ? char32_t(b) : char32_t(m_upper[b - 0x80]));
    }
    return out;
}

std::optional<std::string> CodePage::Encode(std::string_view utf8) const
{
    std::u32string chars;
    if (!DecodeUtf8(utf8, chars))
        return std::nullopt;
    std::string out;
    out.reserve(chars.size());
    for (char32_t c : chars) {
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        int found = -1;
        for (int i = 0; i < 128; ++i) {
            if (m_upper[static_cast<std::size_t>(i)] == c) {
                found = i;
                break;
            }
        }
        if (found < 0)
            return std::nullopt;
        out += static_cast<char>(0x80 + found);
    }
    return out;
}

std::string CodePage::FirstMissingCharacter(std::string_view utf8) const
{
    std::u32string chars;
    if (!DecodeUtf8(utf8, chars))
        return {};
    for (char32_t c : chars) {
        if (c < 0x80)
            continue;
        bool present = false;
        for (std::uint16_t u : m_upper)
            present = present || u == c;
        if (!present) {
            std::string s;
            AppendUtf8(s, c);
            return s;
        }
    }
    return {};
}

} // namespace tellaro::db
