#include "tools/LinePieces.h"

#include <algorithm>

namespace tellaro::logtool {

std::vector<std::string_view> LinePieces(std::string_view text, std::size_t pieceSize)
{
    pieceSize = std::max<std::size_t>(pieceSize, 1);
    std::vector<std::string_view> pieces;
    std::size_t begin = 0;
    while (begin < text.size()) {
        if (text.size() - begin <= pieceSize) {
            pieces.push_back(text.substr(begin));
            break;
        }
        // The first line end from the wanted size on. A line feed found
        // there right after a carriage return is that line end's second
        // byte: the piece ends after it either way.
        const std::size_t end = text.find_first_of(std::string_view("\r\n\0", 3), begin + pieceSize);
        if (end == std::string_view::npos) {
            pieces.push_back(text.substr(begin));
            break;
        }
        std::size_t next = end + 1;
        if (text[end] == '\r' && next < text.size() && text[next] == '\n')
            ++next;
        pieces.push_back(text.substr(begin, next - begin));
        begin = next;
    }
    return pieces;
}

} // namespace tellaro::logtool
