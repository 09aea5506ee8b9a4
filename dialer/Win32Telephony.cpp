#include "dialer/Win32Telephony.h"

#include <algorithm>
#include <windows.h>

namespace tellaro {

namespace {

using RequestMakeCallA
    = LONG(WINAPI*)(LPCSTR destAddress, LPCSTR appName, LPCSTR calledParty, LPCSTR comment);

// Through void (*)(), which any function pointer may be cast to without a
// warning about incompatible function types.
RequestMakeCallA Lookup(HMODULE library, LPCSTR name)
{
    return reinterpret_cast<RequestMakeCallA>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

} // namespace

long Win32Telephony::RequestMakeCall(const std::string& destAddress, const std::string& appName,
    const std::string& calledParty, const std::string& comment)
{
    const HMODULE library = LoadLibraryA("TAPI32.DLL");
    if (!library)
        return kTapiReplyNoRequestRecipient;
    auto request = Lookup(library, "tapiRequestMakeCallA");
    if (!request)
        request = Lookup(library, "tapiRequestMakeCall");
    if (!request) {
        FreeLibrary(library);
        return kTapiReplyNoRequestRecipient;
    }

    // At most 80 characters of number and a terminating zero.
    char address[81] = {};
    std::copy_n(destAddress.begin(), std::min<std::size_t>(destAddress.size(), 80), address);
    const LONG reply = request(address, appName.c_str(), calledParty.c_str(), comment.c_str());
    FreeLibrary(library);
    return reply;
}

std::unique_ptr<ITelephony> MakeSystemTelephony(ITelUriHandler* /*desktop*/)
{
    return std::make_unique<Win32Telephony>();
}

} // namespace tellaro
