/*
 * Gathers bytes in m_line until a line feed comes, giving up on a line that would fill the limit.
 */
#include "dialer/LinkLineReader.h"

namespace tellaro {

LinkLineReader::State LinkLineReader::Feed(std::string_view bytes)
{
    if (m_state != State::Reading)
        return m_state;
    const std::size_t end = bytes.find('\n');
    const std::string_view line = bytes.substr(0, end);
    const std::size_t room = MaxLineBytes - m_line.size();
    // 4095 bytes pass and 4096 do not, so room stays at least 1.
    if (line.size() >= room) {
        m_line.clear();
        m_state = State::TooLong;
        return m_state;
    }
    m_line.append(line);
    if (end != std::string_view::npos)
        m_state = State::Complete;
    return m_state;
}

} // namespace tellaro
