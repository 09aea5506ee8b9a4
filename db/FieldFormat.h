#pragma once

#include "db/FieldInfo.h"

#include <string>
#include <string_view>

namespace tellaro::db {

class CodePage;

// The kind of a Paradox field type byte.
FieldKind FieldKindOf(int type);

// Display text (UTF-8) of one field's bytes: alpha cut at its first NUL and
// decoded by the code page; numbers and currency in the shortest exact form; dates "yyyy-mm-dd", times
// "hh:mm:ss"; logicals "True" or "False"; memos and blobs "(Memo)" when empty, "(MEMO)" when they hold
// something; a blank value gives the empty text.
std::string FieldDisplayText(FieldKind kind, std::string_view bytes, const CodePage& codePage);

// The alpha field's text as stored bytes (cut at the first NUL).
std::string_view AlphaBytes(std::string_view bytes);

} // namespace tellaro::db
