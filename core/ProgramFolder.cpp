#include "core/ProgramFolder.h"

#include "core/ProgramFile.h"

#include <string>

namespace tellaro {

std::string ProgramFolder()
{
    const std::string file = ProgramFile();
    const std::size_t last = file.find_last_of(PathSeparator);
    if (last != std::string::npos)
        return file.substr(0, last + 1);
    // Without a way to find the program file, the working folder stands in.
    std::string folder = ProcessWorkingFolder();
    if (folder.empty() || folder.back() != PathSeparator)
        folder += PathSeparator;
    return folder;
}

} // namespace tellaro
