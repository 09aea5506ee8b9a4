#pragma once

#include "dialer/ITelephony.h"

namespace tellaro {

// Assisted telephony through tapiRequestMakeCall of the Windows telephony
// library, loaded when a request is made. Without the library there is no
// request recipient.
class Win32Telephony : public ITelephony
{
public:
    long RequestMakeCall(const std::string& destAddress, const std::string& appName,
        const std::string& calledParty, const std::string& comment) override;
};

} // namespace tellaro
