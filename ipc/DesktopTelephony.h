#pragma once

#include "dialer/ITelUriHandler.h"
#include "dialer/MimeAppsLookup.h"

#include <optional>

namespace tellaro::ipc {

// Hands tel: URIs to the desktop's phone app through QDesktopServices. On a
// freedesktop.org desktop the launcher hands any link on and says yes even
// when no program takes tel: links (it may then even open a web browser), so
// the desktop's associations are asked first (MimeAppsLookup): without an
// application for x-scheme-handler/tel, or with Tellaro's own entry as that
// application, nothing is launched and the answer is false. Elsewhere the
// desktop's own answer counts.
class DesktopTelephony : public ITelUriHandler
{
public:
    // Asks the associations in the folders the environment names, where the
    // desktop keeps them in freedesktop.org's files.
    DesktopTelephony();
    // Asks the associations in these folders.
    explicit DesktopTelephony(MimeAppsLookup lookup);

    bool OpenTelUri(const std::string& uri) override;

private:
    std::optional<MimeAppsLookup> m_lookup;
};

} // namespace tellaro::ipc
