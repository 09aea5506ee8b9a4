/*
 * Cuts a stream of bytes into netstrings and builds them for sending. Feed is a state machine that
 * goes from length to payload to comma and back; its position and the unfinished payload stay in
 * members, so a frame may span several calls. The first fault goes through Fail, whose stored text
 * is also the mark that the stream is broken.
 */
#include "dialer/NetstringReader.h"

#include <algorithm>
#include <utility>

namespace tellaro {

NetstringReader::NetstringReader(std::size_t maxFrame)
    : m_maxFrame(maxFrame)
{ }

// error must not be empty, because Broken tests only for that. The unfinished payload's memory is
// given back, since no later call can use it.
bool NetstringReader::Fail(std::string error)
{
    m_error = std::move(error);
    m_payload.clear();
    m_payload.shrink_to_fit();
    return false;
}

bool NetstringReader::Feed(std::string_view bytes, std::vector<std::string>& frames)
{
    if (Broken())
        return false;
    std::size_t at = 0;
    while (at < bytes.size()) {
        switch (m_part) {
        case Part::Length: {
            char c = bytes[at++];
            if (c >= '0' && c <= '9') {
                // "0:," is a valid empty frame, but "05:" is refused at the 5.
                if (m_lengthDigits == 1 && m_length == 0)
                    return Fail("a frame length starts with a zero");
                m_length = m_length * 10 + static_cast<std::size_t>(c - '0');
                ++m_lengthDigits;
                // Checking after each digit stops the number long before it could overflow: with a
                // limit of 65536, "65537" fails at its fifth digit.
                if (m_length > m_maxFrame)
                    return Fail("a frame is longer than " + std::to_string(m_maxFrame) + " bytes");
            } else if (c == ':') {
                if (m_lengthDigits == 0)
                    return Fail("a frame has no length");
                m_part = m_length == 0 ? Part::Comma : Part::Payload;
                m_payload.clear();
                m_payload.reserve(m_length);
            } else {
                return Fail(m_lengthDigits == 0 ? "a frame does not start with its length"
                                                : "a frame length is not followed by a colon");
            }
            break;
        }
        case Part::Payload: {
            std::size_t take = std::min(m_length - m_payload.size(), bytes.size() - at);
            m_payload.append(bytes.substr(at, take));
            at += take;
            if (m_payload.size() == m_length)
                m_part = Part::Comma;
            break;
        }
        case Part::Comma:
            if (bytes[at++] != ',')
                return Fail("a frame does not end with a comma");
            frames.push_back(std::move(m_payload));
            // A moved-from string has no specified content, so it is emptied explicitly.
            m_payload.clear();
            m_part = Part::Length;
            m_length = 0;
            m_lengthDigits = 0;
            break;
        }
    }
    return true;
}

std::string NetstringFrame(std::string_view payload)
{
    std::string frame = std::to_string(payload.size());
    frame += ':';
    frame.append(payload);
    frame += ',';
    return frame;
}

} // namespace tellaro
