#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tellaro {

// Splits a byte stream into netstrings ("5:hello,"), the framing of baresip's
// control port. Bytes may arrive in any split across calls to Feed; a frame
// is handed out once its closing comma has arrived.
//
// What the peer sends is untrusted: a length with a leading zero or more
// digits than the limit can have, a missing colon or comma, or a frame longer
// than the limit is an error that ends the stream. Memory held never exceeds
// the limit (plus the few bytes of the length), whatever the peer sends.
class NetstringReader
{
public:
    static constexpr std::size_t DefaultMaxFrame = 64 * 1024;

    explicit NetstringReader(std::size_t maxFrame = DefaultMaxFrame);

    // Reads the next bytes of the stream and appends the payload of each
    // frame they complete to frames, in order. Returns false once the stream
    // is broken; frames completed before the fault are still appended, and
    // every later call returns false at once.
    bool Feed(std::string_view bytes, std::vector<std::string>& frames);

    bool Broken() const { return !m_error.empty(); }
    // Why the stream is broken (English, for a message); empty while it is not.
    const std::string& Error() const { return m_error; }

private:
    enum class Part
    {
        Length,
        Payload,
        Comma,
    };

    bool Fail(std::string error);

    std::size_t m_maxFrame;
    Part m_part = Part::Length;
    std::size_t m_lengthDigits = 0;
    std::size_t m_length = 0;
    std::string m_payload;
    std::string m_error;
};

// The netstring that carries payload.
std::string NetstringFrame(std::string_view payload);

} // namespace tellaro
