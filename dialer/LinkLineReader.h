#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tellaro {

// The line a copy of Tellaro started with a phone link sends the copy already
// running on the same program folder: the link as UTF-8 and a line feed,
// fewer than MaxLineBytes bytes before it. The bytes are fed as they arrive,
// in pieces of any size; the result does not depend on where they are cut.
// Bytes after the line feed are not read; a line that reaches MaxLineBytes
// without one is TooLong, and stays so. Nothing fed is kept beyond the limit.
class LinkLineReader
{
public:
    static constexpr std::size_t MaxLineBytes = 4096;

    enum class State
    {
        Reading, // no line feed yet
        Complete, // Link() is the line
        TooLong,
    };

    // Takes the next bytes; the state after them. Once the line is complete
    // or too long, further bytes change nothing.
    State Feed(std::string_view bytes);

    State Current() const { return m_state; }
    // The bytes before the line feed, once Complete (as sent: not checked to
    // be UTF-8 or a phone link).
    const std::string& Link() const { return m_line; }

private:
    State m_state = State::Reading;
    std::string m_line;
};

} // namespace tellaro
