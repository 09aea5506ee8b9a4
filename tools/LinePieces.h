#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tellaro::logtool {

// Cuts a log's text into pieces of about `pieceSize` bytes (at least 1) that
// CallLogReader::Read reads one by one as it reads the whole text: each piece
// but the last ends just after a line end (a carriage return, a line feed,
// the two together, or a zero byte), never between a carriage return and the
// line feed after it. The pieces are the whole text, in order, none empty; an
// empty text has none.
std::vector<std::string_view> LinePieces(std::string_view text, std::size_t pieceSize);

} // namespace tellaro::logtool
