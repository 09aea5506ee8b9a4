#pragma once

#include <memory>
#include <string>

namespace tellaro {

class ITelUriHandler;

// Reply codes of an assisted-telephony request (the values of the Windows
// telephony library).
inline constexpr long TapiReplyOk = 0;
inline constexpr long TapiReplyNoRequestRecipient = -2;
inline constexpr long TapiReplyRequestQueueFull = -3;
inline constexpr long TapiReplyInvalidDestAddress = -4;

// The system's assisted-telephony service: asks the telephone application to
// place a call. Texts are Windows-1252 bytes.
class ITelephony
{
public:
    virtual ~ITelephony() = default;

    // Returns one of the reply codes above, or another value for a failure
    // the service does not name.
    virtual long RequestMakeCall(const std::string& destAddress, const std::string& appName,
        const std::string& calledParty, const std::string& comment)
        = 0;
};

// The telephony service of the system this program runs on: the number goes
// to the desktop's telephone application through desktop as a tel: link (on
// Windows the shell's handler of tel: URLs). Without a desktop, Windows uses
// its telephony library (assisted telephony) and elsewhere there is no
// service.
std::unique_ptr<ITelephony> MakeSystemTelephony(ITelUriHandler* desktop);

} // namespace tellaro
