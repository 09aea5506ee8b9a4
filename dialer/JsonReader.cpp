#include "dialer/JsonReader.h"

#include "core/TextCodec.h"

#include <charconv>
#include <cstdint>

namespace tellaro {

namespace {

// The reader of one text; every method leaves m_at after what it read.
class Reader
{
public:
    Reader(std::string_view text, int maxDepth)
        : m_text(text)
        , m_maxDepth(maxDepth)
    { }

    bool Document(JsonValue& value)
    {
        SkipBlanks();
        if (!Value(value, 0))
            return false;
        SkipBlanks();
        if (m_at != m_text.size())
            return Fail("text after the value");
        return true;
    }

    const std::string& Error() const { return m_error; }

private:
    bool Fail(const std::string& why)
    {
        if (m_error.empty())
            m_error = why + " at byte " + std::to_string(m_at);
        return false;
    }

    bool AtEnd() const { return m_at >= m_text.size(); }
    char Peek() const { return AtEnd() ? '\0' : m_text[m_at]; }

    void SkipBlanks()
    {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
            ++m_at;
    }

    bool Word(std::string_view word)
    {
        if (m_text.substr(m_at, word.size()) != word)
            return Fail("an unknown word");
        m_at += word.size();
        return true;
    }

    bool Value(JsonValue& value, int depth)
    {
        switch (Peek()) {
        case '{':
            return Object(value, depth + 1);
        case '[':
            return Array(value, depth + 1);
        case '"':
            value.type = JsonValue::Type::String;
            return String(value.string);
        case 't':
            value.type = JsonValue::Type::Bool;
            value.boolean = true;
            return Word("true");
        case 'f':
            value.type = JsonValue::Type::Bool;
            value.boolean = false;
            return Word("false");
        case 'n':
            value.type = JsonValue::Type::Null;
            return Word("null");
        default:
            if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9'))
                return Number(value);
            return Fail(AtEnd() ? "the text ends where a value should be" : "no value");
        }
    }

    bool Object(JsonValue& value, int depth)
    {
        if (depth > m_maxDepth)
            return Fail("values nested more than " + std::to_string(m_maxDepth) + " deep");
        value.type = JsonValue::Type::Object;
        ++m_at;
        SkipBlanks();
        if (Peek() == '}') {
            ++m_at;
            return true;
        }
        for (;;) {
            SkipBlanks();
            if (Peek() != '"')
                return Fail("an object member without a quoted name");
            std::string name;
            if (!String(name))
                return false;
            SkipBlanks();
            if (Peek() != ':')
                return Fail("a member name not followed by a colon");
            ++m_at;
            SkipBlanks();
            JsonValue member;
            if (!Value(member, depth))
                return false;
            value.members.push_back({ std::move(name), std::move(member) });
            SkipBlanks();
            if (Peek() == ',') {
                ++m_at;
                continue;
            }
            if (Peek() == '}') {
                ++m_at;
                return true;
            }
            return Fail("an object not closed");
        }
    }

    bool Array(JsonValue& value, int depth)
    {
        if (depth > m_maxDepth)
            return Fail("values nested more than " + std::to_string(m_maxDepth) + " deep");
        value.type = JsonValue::Type::Array;
        ++m_at;
        SkipBlanks();
        if (Peek() == ']') {
            ++m_at;
            return true;
        }
        for (;;) {
            SkipBlanks();
            JsonValue item;
            if (!Value(item, depth))
                return false;
            value.items.push_back(std::move(item));
            SkipBlanks();
            if (Peek() == ',') {
                ++m_at;
                continue;
            }
            if (Peek() == ']') {
                ++m_at;
                return true;
            }
            return Fail("an array not closed");
        }
    }

    bool Digits()
    {
        std::size_t start = m_at;
        while (Peek() >= '0' && Peek() <= '9')
            ++m_at;
        return m_at > start;
    }

    bool Number(JsonValue& value)
    {
        std::size_t start = m_at;
        if (Peek() == '-')
            ++m_at;
        if (Peek() == '0') {
            ++m_at;
            if (Peek() >= '0' && Peek() <= '9')
                return Fail("a number with a leading zero");
        } else if (!Digits()) {
            return Fail("a minus sign without digits");
        }
        if (Peek() == '.') {
            ++m_at;
            if (!Digits())
                return Fail("a decimal point without digits");
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++m_at;
            if (Peek() == '+' || Peek() == '-')
                ++m_at;
            if (!Digits())
                return Fail("an exponent without digits");
        }
        value.type = JsonValue::Type::Number;
        // A number out of range still is one by the grammar; it stays 0,
        // which nothing here relies on (the events' numbers are unused).
        std::string_view text = m_text.substr(start, m_at - start);
        (void)std::from_chars(text.data(), text.data() + text.size(), value.number);
        return true;
    }

    // Four hex digits of a \u escape.
    bool Hex4(char32_t& unit)
    {
        if (m_text.size() - m_at < 4)
            return Fail("a \\u escape cut short");
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            char c = m_text[m_at++];
            unit <<= 4;
            if (c >= '0' && c <= '9')
                unit |= static_cast<char32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                unit |= static_cast<char32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                unit |= static_cast<char32_t>(c - 'A' + 10);
            else
                return Fail("a \\u escape with a character that is not a hex digit");
        }
        return true;
    }

    bool Escape(std::string& out)
    {
        if (AtEnd())
            return Fail("a string not closed");
        char c = m_text[m_at++];
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u': {
            char32_t unit = 0;
            if (!Hex4(unit))
                return false;
            if (unit >= 0xDC00 && unit <= 0xDFFF)
                return Fail("a lone low surrogate");
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (m_text.substr(m_at, 2) != "\\u")
                    return Fail("a high surrogate without its low half");
                m_at += 2;
                char32_t low = 0;
                if (!Hex4(low))
                    return false;
                if (low < 0xDC00 || low > 0xDFFF)
                    return Fail("a high surrogate without its low half");
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
            AppendUtf8(out, unit);
            return true;
        }
        default:
            return Fail("an unknown escape");
        }
    }

    // The raw bytes of a string, checked as UTF-8 run by run.
    void AppendRaw(std::string& out, std::string_view raw)
    {
        std::u32string points;
        if (DecodeUtf8(raw, points)) {
            out.append(raw);
            return;
        }
        // Byte by byte: the longest valid sequence at each point, else U+FFFD.
        std::size_t i = 0;
        while (i < raw.size()) {
            bool taken = false;
            for (std::size_t n = 4; n >= 1 && !taken; --n) {
                if (i + n > raw.size())
                    continue;
                points.clear();
                if (DecodeUtf8(raw.substr(i, n), points) && points.size() == 1) {
                    out.append(raw.substr(i, n));
                    i += n;
                    taken = true;
                }
            }
            if (!taken) {
                AppendUtf8(out, 0xFFFD);
                ++i;
            }
        }
    }

    bool String(std::string& out)
    {
        ++m_at; // the opening quote
        for (;;) {
            std::size_t start = m_at;
            while (!AtEnd() && Peek() != '"' && Peek() != '\\' && static_cast<unsigned char>(Peek()) >= 0x20)
                ++m_at;
            AppendRaw(out, m_text.substr(start, m_at - start));
            if (AtEnd())
                return Fail("a string not closed");
            char c = m_text[m_at];
            if (c == '"') {
                ++m_at;
                return true;
            }
            if (c == '\\') {
                ++m_at;
                if (!Escape(out))
                    return false;
                continue;
            }
            return Fail("a control character in a string");
        }
    }

    std::string_view m_text;
    int m_maxDepth;
    std::size_t m_at = 0;
    std::string m_error;
};

} // namespace

std::optional<JsonValue> ReadJson(std::string_view text, std::string& error, int maxDepth)
{
    Reader reader(text, maxDepth);
    JsonValue value;
    if (!reader.Document(value)) {
        error = reader.Error();
        return std::nullopt;
    }
    error.clear();
    return value;
}

std::string JsonString(std::string_view utf8)
{
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : utf8) {
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            out += "\\u00";
            out += Hex[u >> 4];
            out += Hex[u & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

} // namespace tellaro
