#pragma once

#include "core/AnsiString.h"
#include "core/HeldFile.h"

#include <string>
#include <string_view>

namespace tellaro {

// The call log's text rules, one set for both directions: CallLog loads and
// writes "Log.txt" by them, CallLogReader reads calls back by them, so the
// program and the report tool never disagree about where a line ends.

// The whole content of an open file in one string sized from the file, with
// room left for the next call's line so that adding it does not move the
// text. Throws FileError when a read fails.
std::string ReadAll(const HeldFile& file);

// True when loading leaves the bytes as they are (see LineEndScan).
bool LoadingChangesNothing(std::string_view bytes);

// Lone carriage returns and lone line feeds become carriage return and line
// feed. A zero byte ends the text when `zeroEndsText` (a loaded file);
// otherwise (a line being added) it is left out, since it would end the text
// when the file is loaded again.
AnsiString NormaliseLineEnds(std::string_view bytes, bool zeroEndsText);

// The held text of a loaded file: its bytes with every line end made carriage
// return and line feed, up to the first zero byte. In that text every
// carriage return is followed by a line feed and every line feed preceded by
// one, so its lines are what lies between those pairs (the last one may have
// no line end).
AnsiString LoadedText(std::string bytes);

bool EndsWithLineEnd(const AnsiString& text);

// Adds a line by the log's rule: when the text is empty or ends with a line
// end (`afterLineEnd`), the line and then carriage return and line feed;
// otherwise carriage return and line feed, then the line. Line ends inside
// the line are made carriage return and line feed, zero bytes left out.
void AppendLine(AnsiString& text, std::string_view raw, bool afterLineEnd);

} // namespace tellaro
