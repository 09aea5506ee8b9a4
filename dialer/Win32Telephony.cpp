#include "dialer/Win32Telephony.h"

#include "dialer/TelUriTelephony.h"

#include <algorithm>
#include <windows.h>

namespace tellaro {

namespace {

using RequestMakeCallW
    = LONG(WINAPI*)(LPCWSTR destAddress, LPCWSTR appName, LPCWSTR calledParty, LPCWSTR comment);
using RequestMakeCallA
    = LONG(WINAPI*)(LPCSTR destAddress, LPCSTR appName, LPCSTR calledParty, LPCSTR comment);

// Through void (*)(), which any function pointer may be cast to without a
// warning about incompatible function types.
template <typename Function> Function Lookup(HMODULE library, LPCSTR name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(library, name)));
}

// The texts are Windows-1252 whatever the system's ANSI code page is.
std::wstring FromCp1252(const std::string& text)
{
    if (text.empty())
        return {};
    const int size = ::MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

} // namespace

long Win32Telephony::RequestMakeCall(const std::string& destAddress, const std::string& appName,
    const std::string& calledParty, const std::string& comment)
{
    const HMODULE library = ::LoadLibraryA("TAPI32.DLL");
    if (!library)
        return TapiReplyNoRequestRecipient;

    // At most 80 characters of number and a terminating zero.
    char address[81] = {};
    std::copy_n(destAddress.begin(), std::min<std::size_t>(destAddress.size(), 80), address);

    LONG reply = TapiReplyNoRequestRecipient;
    if (const auto requestW = Lookup<RequestMakeCallW>(library, "tapiRequestMakeCallW")) {
        reply = requestW(FromCp1252(address).c_str(), FromCp1252(appName).c_str(),
            FromCp1252(calledParty).c_str(), FromCp1252(comment).c_str());
    } else if (auto requestA = Lookup<RequestMakeCallA>(library, "tapiRequestMakeCallA")) {
        reply = requestA(address, appName.c_str(), calledParty.c_str(), comment.c_str());
    } else if (auto request = Lookup<RequestMakeCallA>(library, "tapiRequestMakeCall")) {
        reply = request(address, appName.c_str(), calledParty.c_str(), comment.c_str());
    }
    ::FreeLibrary(library);
    return reply;
}

std::unique_ptr<ITelephony> MakeSystemTelephony(ITelUriHandler* desktop)
{
    // Today's phone apps on Windows take tel: links through the shell (their
    // registered URL protocol); few still answer assisted telephony.
    if (desktop)
        return std::make_unique<TelUriTelephony>(desktop);
    return std::make_unique<Win32Telephony>();
}

} // namespace tellaro
