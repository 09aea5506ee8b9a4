#pragma once

#include <string>

namespace tellaro {

// One thing wrong with a tariff file: its line (0 when it is the file as a
// whole) and what is wrong, without the file's name.
struct TariffLoadError
{
    int Line = 0;
    std::string Text;
};

} // namespace tellaro
