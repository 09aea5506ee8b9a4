#include "dialer/TelUriTelephony.h"

#include "dialer/TelUri.h"

namespace tellaro {

long TelUriTelephony::RequestMakeCall(const std::string& destAddress, const std::string& /*appName*/,
    const std::string& /*calledParty*/, const std::string& /*comment*/)
{
    const auto uri = TelUriFromNumber(destAddress);
    if (!uri)
        return TapiReplyInvalidDestAddress;
    if (!m_desktop || !m_desktop->OpenTelUri(*uri))
        return TapiReplyNoRequestRecipient;
    return TapiReplyOk;
}

} // namespace tellaro
