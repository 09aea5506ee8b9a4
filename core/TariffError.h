#pragma once

#include "core/Error.h"

namespace tellaro {

// A call a tariff cannot price: its file is broken (the message is the
// file's first error, "rates.tariff, line 12: ..."), no zone takes the
// number, the Mobile box wants a zone the file lacks, or the cost is too
// large to work out. Never a cost.
class TariffError : public Error
{
public:
    using Error::Error;
};

} // namespace tellaro
