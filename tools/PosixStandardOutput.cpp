#include "tools/StandardOutput.h"

namespace tellaro::logtool {

void UseBinaryStandardOutput()
{
    // A POSIX stream changes no byte.
}

} // namespace tellaro::logtool
