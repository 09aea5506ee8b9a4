#pragma once

#include "core/CallData.h"
#include "core/CallOptions.h"
#include "core/MessageBoxes.h"

#include <cstddef>
#include <string>

namespace tellaro {

// The file in the program folder that keeps the carrier prefix, the carrier's
// name, the carrier choice and the port between runs, one per line.
inline constexpr const char* SettingsFileName = "settings.dat";

// The carrier box shows at most this many characters of the carrier's name.
inline constexpr std::size_t MaxCarrierCaption = 26;

// Applies "settings.dat" from the program folder (ending with a separator).
// No file: nothing changes, nothing is shown. Otherwise, in this order: line 1
// becomes data.CarrierPrefix; line 3 starting with T or t sets the carrier
// box, F or f clears it (a change of state reloads the rates in the window),
// anything else shows "PhoneCo Not Set" and leaves the box; line 4 becomes the
// port text; line 2, cut to its first 26 characters, becomes the carrier
// caption. Missing lines read as empty texts; no line is trimmed. A file that
// cannot be read throws FileError before anything has changed.
void LoadSettings(const std::string& folder, TCallData& data, ICallOptions& options, IMessageBoxes& boxes);

// True when "settings.dat" could be written in the program folder (replaced,
// or written in place in a folder that refuses new files), or is a link that
// leads nowhere (the write then says so); found out
// without touching the file that is there.
bool SettingsWritable(const std::string& folder);

// Writes "settings.dat": the carrier prefix, the carrier caption, "T" or "F"
// for the carrier box and the port text, each followed by CR LF. The new file
// replaces the old one in one step, so the old settings survive any failure.
// When the file cannot be written it shows "Settings Can Not Be Saved, File Is
// Read-Only", writes nothing and returns true: the program may still end.
// A write that fails after that check throws FileError (the old file stays as
// it was) and the main window keeps running. Returns true whenever it returns:
// only an error thrown stops the close.
bool SaveSettings(
    const std::string& folder, const TCallData& data, const ICallOptions& options, IMessageBoxes& boxes);

} // namespace tellaro
