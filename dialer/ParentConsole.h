#pragma once

namespace tellaro {

// A window program on Windows has no console of its own: standard output and
// standard error that lead nowhere are joined to the console of the program
// that started it (cmd, PowerShell), so that what a command line option
// prints shows there. Output the starter redirected (to a file, a pipe)
// stays where it goes. Elsewhere, and without such a console, nothing
// changes.
#ifdef _WIN32
void UseParentConsole();
#else
inline void UseParentConsole() { }
#endif

} // namespace tellaro
