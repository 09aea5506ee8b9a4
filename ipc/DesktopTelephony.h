#pragma once

#include "dialer/ITelUriHandler.h"
#include "dialer/MimeAppsLookup.h"
#include "dialer/UrlAssociationLookup.h"

#include <functional>
#include <optional>

namespace tellaro::ipc {

// Hands tel: URIs to the desktop's phone app through QDesktopServices (on
// Windows the shell, which starts the registered handler of tel: URLs). The
// launcher hands any link on and says yes even when no program takes tel:
// links (a freedesktop.org desktop may then even open a web browser), so the
// desktop's associations are asked first: without a program for tel: links,
// or with Tellaro itself as that program, nothing is launched and the answer
// is false.
class DesktopTelephony : public ITelUriHandler
{
public:
    // Asks this desktop's associations: freedesktop.org's files in the
    // folders the environment names, or the Windows registry.
    DesktopTelephony();
#ifndef _WIN32
    // Asks the associations in these folders.
    explicit DesktopTelephony(MimeAppsLookup lookup);
#endif
    // Asks the registry this reader reads (which must outlive this object).
    explicit DesktopTelephony(const IRegistryReader& registry);
    ~DesktopTelephony() override;

    bool OpenTelUri(const std::string& uri) override;

private:
    // Whether a program other than Tellaro takes tel: links.
    std::function<bool()> m_phoneAppThere;
};

} // namespace tellaro::ipc
