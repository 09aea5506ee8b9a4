#pragma once

#include "dialer/JsonValue.h"

#include <optional>
#include <string>
#include <string_view>

namespace tellaro {

// Reads one JSON text (RFC 8259) strictly: a single value with nothing but
// white space around it; no comments, trailing commas, single quotes, bare
// words, leading zeros or lone surrogates. Arrays and objects nest at most
// maxDepth deep, so input from a peer cannot exhaust the stack. A string's
// bytes that are not valid UTF-8 become U+FFFD (the peer's texts are shown,
// never trusted).
//
// Returns nothing when the text is not JSON; error then says where and why
// (English, for a message).
std::optional<JsonValue> ReadJson(std::string_view text, std::string& error, int maxDepth = 16);

// The JSON string literal (quotes included) for UTF-8 text: quotes,
// backslashes and control characters escaped.
std::string JsonString(std::string_view utf8);

} // namespace tellaro
