#include "dialer/ParentConsole.h"

#include <cstdio>

#include <windows.h>

namespace tellaro {

void UseParentConsole()
{
    // A window program started from a console gets no handles; one started
    // with its output redirected gets the file or pipe, which is kept.
    const bool noOut = ::GetFileType(::GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_UNKNOWN;
    const bool noErr = ::GetFileType(::GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_UNKNOWN;
    if ((!noOut && !noErr) || !::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    // The console's own device, not a file.
    if (noOut)
        (void)std::freopen("CONOUT$", "w", stdout);
    if (noErr)
        (void)std::freopen("CONOUT$", "w", stderr);
}

} // namespace tellaro
