#pragma once

#include "dialer/ICallLineSource.h"
#include "ipc/BaresipLine.h"

namespace tellaro::ipc {

// The port-box item of the SIP account of the baresip on this computer.
inline constexpr const char* BaresipLineText = "SIP (baresip)";

// The one line "SIP (baresip)". It is always listed: whether baresip runs
// is found out when a call is dialled, never at start-up.
class BaresipLineSource : public ICallLineSource
{
public:
    explicit BaresipLineSource(BaresipLine::Limits limits = {});

    std::vector<AnsiString> LineNames() const override;
    ICallLine* FindLine(const AnsiString& name) override;
    // The list never changes: the handler is never called.
    void SetChangedHandler(std::function<void()> changed) override;

private:
    BaresipLine m_line;
};

} // namespace tellaro::ipc
