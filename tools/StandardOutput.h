#pragma once

namespace tellaro::logtool {

// Standard output takes the bytes as they are written: on Windows a line
// feed would otherwise become CR LF, and the CSV's CR LF a CR CR LF.
void UseBinaryStandardOutput();

} // namespace tellaro::logtool
