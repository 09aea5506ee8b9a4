/*
 * Offers one fixed line, held by value, so a pointer from FindLine is good for as long as this
 * source lives.
 */
#include "ipc/BaresipLineSource.h"

namespace tellaro::ipc {

BaresipLineSource::BaresipLineSource(BaresipLine::Limits limits)
    : m_line(limits)
{ }

std::vector<AnsiString> BaresipLineSource::LineNames() const
{
    return { BaresipLineText };
}

ICallLine* BaresipLineSource::FindLine(const AnsiString& name)
{
    // Any other name gives null.
    return name == BaresipLineText ? &m_line : nullptr;
}

void BaresipLineSource::SetChangedHandler(std::function<void()> changed)
{
    (void)changed;
}

} // namespace tellaro::ipc
