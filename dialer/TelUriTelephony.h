#pragma once

#include "dialer/ITelUriHandler.h"
#include "dialer/ITelephony.h"

namespace tellaro {

// Telephony through the desktop's telephone application: the number goes out
// as a tel: URI (TelUriFromNumber). A number no tel: URI can carry is refused
// as an invalid address; without a handler, or when the handler finds no
// telephone application, there is no request recipient.
class TelUriTelephony : public ITelephony
{
public:
    explicit TelUriTelephony(ITelUriHandler* desktop)
        : m_desktop(desktop)
    { }

    long RequestMakeCall(const std::string& destAddress, const std::string& appName,
        const std::string& calledParty, const std::string& comment) override;

private:
    ITelUriHandler* m_desktop;
};

} // namespace tellaro
