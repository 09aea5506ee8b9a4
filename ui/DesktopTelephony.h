#pragma once

#include "dialer/ITelUriHandler.h"

namespace tellaro {

// Hands tel: URIs to the desktop's telephone application through
// QDesktopServices. The desktop answers false when no application is
// registered for tel: (on some desktops the launcher is started anyway and
// only it finds out).
class DesktopTelephony : public ITelUriHandler
{
public:
    bool OpenTelUri(const std::string& uri) override;
};

} // namespace tellaro
