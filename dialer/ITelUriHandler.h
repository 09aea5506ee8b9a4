#pragma once

#include <string>

namespace tellaro {

// Hands a tel: URI (RFC 3966, ASCII, already percent-encoded) to the desktop's
// telephone application. The window layer implements it.
class ITelUriHandler
{
public:
    virtual ~ITelUriHandler() = default;

    // False when no application takes tel: URIs.
    virtual bool OpenTelUri(const std::string& uri) = 0;
};

} // namespace tellaro
