#include "ui/DialPort.h"

#include <algorithm>
#include <iterator>

namespace tellaro::ui {

namespace {

constexpr DialPort kPorts[] = {
    { "COM1", mDirect, dpCOM1 },
    { "COM2", mDirect, dpCOM2 },
    { "COM3", mDirect, dpCOM3 },
    { "COM4", mDirect, dpCOM4 },
    { PhoneAppPortText, mTapi, dpCOM1 },
};

} // namespace

std::span<const DialPort> DialPorts()
{
    return kPorts;
}

const DialPort* FindDialPort(const AnsiString& text)
{
    const auto found = std::find_if(
        std::begin(kPorts), std::end(kPorts), [&](const DialPort& p) { return text == p.text; });
    return found == std::end(kPorts) ? nullptr : found;
}

} // namespace tellaro::ui
