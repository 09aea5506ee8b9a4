#pragma once

#include "core/AnsiString.h"
#include "dialer/ICallLineSource.h"
#include "support/FakeCallLine.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tellaro::test {

// A set of FakeCallLines that the test makes come and go, each change
// announced through the changed handler as a real source does. A line that
// leaves the set stays alive (a call on it may still be reported) and, like
// an unplugged modem, ends its call as LineGone. holds maps a serial device
// path to the line that owns it (LineHoldingDevice).
class FakeCallLineSource : public ICallLineSource
{
public:
    // A new line listed last; announced.
    FakeCallLine& Add(const AnsiString& name)
    {
        m_lines.emplace_back(name, std::make_unique<FakeCallLine>());
        FakeCallLine& line = *m_lines.back().second;
        Changed();
        return line;
    }

    // The line leaves the set, its call ending as LineGone; announced.
    void Remove(const AnsiString& name)
    {
        const auto found
            = std::find_if(m_lines.begin(), m_lines.end(), [&](const auto& l) { return l.first == name; });
        if (found == m_lines.end())
            return;
        m_gone.push_back(std::move(found->second));
        m_lines.erase(found);
        Changed();
        m_gone.back()->Ended(CallEnd::LineGone);
    }

    FakeCallLine* Line(const AnsiString& name) const
    {
        for (const auto& [lineName, line] : m_lines)
            if (lineName == name)
                return line.get();
        return nullptr;
    }

    std::vector<AnsiString> LineNames() const override
    {
        std::vector<AnsiString> names;
        for (const auto& entry : m_lines)
            names.push_back(entry.first);
        return names;
    }

    ICallLine* FindLine(const AnsiString& name) override { return Line(name); }

    void SetChangedHandler(std::function<void()> changed) override { m_changed = std::move(changed); }

    AnsiString LineHoldingDevice(const std::string& devicePath) const override
    {
        const auto found = holds.find(devicePath);
        return found == holds.end() ? AnsiString() : found->second;
    }

    bool HasChangedHandler() const { return static_cast<bool>(m_changed); }

    std::map<std::string, AnsiString> holds;

private:
    void Changed()
    {
        if (m_changed)
            m_changed();
    }

    std::vector<std::pair<AnsiString, std::unique_ptr<FakeCallLine>>> m_lines;
    std::vector<std::unique_ptr<FakeCallLine>> m_gone;
    std::function<void()> m_changed;
};

} // namespace tellaro::test
