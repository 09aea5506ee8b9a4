#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tellaro {

// Text another program sent (a D-Bus error's message, baresip's reason for
// ending a call), made fit to be shown in a box: the one filter every peer's
// words pass before the user sees them.
//
// - UTF-8 in, UTF-8 out; a byte that does not start a valid sequence becomes
//   U+FFFD.
// - Line breaks, tabs and other blank-like controls become one blank; every
//   other control character (C0, DEL, C1) is dropped, as are the marks that
//   turn the direction of the text (U+200E, U+200F, U+202A to U+202E, U+2066
//   to U+2069), so no peer can forge lines or reorder what the box says.
// - Blanks at either end are taken off, runs of blanks become one.
// - At most PeerTextLimit characters (code points) are kept; a longer text is
//   cut there and ends with "...".
std::string PeerText(std::string_view utf8);

// PeerText in double quotes: the peer's own words, set apart from the
// sentence the program wraps them in. An empty text gives an empty result.
std::string QuotedPeerText(std::string_view utf8);

inline constexpr std::size_t PeerTextLimit = 200;

} // namespace tellaro
