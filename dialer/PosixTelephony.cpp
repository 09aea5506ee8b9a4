#include "dialer/ITelephony.h"
#include "dialer/TelUriTelephony.h"

namespace tellaro {

std::unique_ptr<ITelephony> MakeSystemTelephony(ITelUriHandler* desktop)
{
    return std::make_unique<TelUriTelephony>(desktop);
}

} // namespace tellaro
