#pragma once

#include <string_view>

namespace tellaro {

// Tells, piece by piece, whether loading the call log's bytes changes them:
// it does not when there is no zero byte, every carriage return is followed
// by a line feed and every line feed is preceded by one (every log Tellaro
// wrote). Such a text can be used as it is, without a copy.
class LineEndScan
{
public:
    // The next piece of the bytes, in order.
    void Add(std::string_view piece);

    // After the last piece: a carriage return at the very end is alone.
    bool Unchanged() const { return m_bad == 0 && m_last != '\r'; }
    bool EndsWithLineEnd() const { return m_beforeLast == '\r' && m_last == '\n'; }

private:
    unsigned m_bad = 0;
    unsigned char m_beforeLast = 0;
    unsigned char m_last = 0;
};

} // namespace tellaro
