/*
 * Switches standard output to binary, so the C runtime writes "\n" unchanged.
 */
#include "tools/StandardOutput.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace tellaro::logtool {

void UseBinaryStandardOutput()
{
    ::_setmode(::_fileno(stdout), _O_BINARY);
}

} // namespace tellaro::logtool
