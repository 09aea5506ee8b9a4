#pragma once

#include "dialer/ITelUriHandler.h"

#include <string>
#include <vector>

namespace tellaro::test {

// A desktop that records every tel: URI handed to it and takes them, or,
// with `accepts` cleared, has no program for them.
class FakeTelUriHandler : public ITelUriHandler
{
public:
    bool OpenTelUri(const std::string& uri) override
    {
        uris.push_back(uri);
        return accepts;
    }

    bool accepts = true;
    std::vector<std::string> uris;
};

} // namespace tellaro::test
