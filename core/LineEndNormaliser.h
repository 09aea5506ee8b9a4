#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tellaro {

// Makes the call log's line ends what loading makes them, a piece at a time,
// so that a log of any size passes through a buffer of one piece: a carriage
// return with its line feed, a lone carriage return and a lone line feed
// each become carriage return and line feed, also where a pair is split
// between two pieces. A zero byte ends the text (a file being loaded) or is
// left out (a line being added, where it would end the text when the file is
// loaded again). core/CallLogText.h holds the rules' other half.
class LineEndNormaliser
{
public:
    enum class ZeroByte
    {
        EndsText,
        LeftOut,
    };

    explicit LineEndNormaliser(ZeroByte zero)
        : m_zero(zero)
    { }

    // Appends the next piece of the bytes, normalised, to `out`. False once
    // the text has ended: a later piece adds nothing.
    bool Add(std::string_view piece, std::string& out);

    // How many bytes the pieces so far gave, and whether they end with a
    // line end.
    std::uint64_t Size() const { return m_size; }
    bool EndsWithLineEnd() const { return m_endsWithLineEnd; }

private:
    ZeroByte m_zero;
    bool m_ended = false;
    bool m_afterCarriageReturn = false; // a line feed that comes next is its pair
    std::uint64_t m_size = 0;
    bool m_endsWithLineEnd = false;
};

} // namespace tellaro
