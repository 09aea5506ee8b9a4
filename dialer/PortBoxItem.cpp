#include "dialer/PortBoxItem.h"

#include "dialer/ICallLineSource.h"

#include <algorithm>
#include <iterator>

namespace tellaro {

namespace {

constexpr PortBoxItem FixedItems[] = {
    { "COM1", mDirect, dpCOM1 },
    { "COM2", mDirect, dpCOM2 },
    { "COM3", mDirect, dpCOM3 },
    { "COM4", mDirect, dpCOM4 },
    { PhoneAppPortText, mTapi, dpCOM1 },
};

} // namespace

std::span<const PortBoxItem> FixedPortBoxItems()
{
    return FixedItems;
}

const PortBoxItem* FindFixedPortBoxItem(const AnsiString& text)
{
    const auto found = std::find_if(std::begin(FixedItems), std::end(FixedItems),
        [&](const PortBoxItem& item) { return text == item.text; });
    return found == std::end(FixedItems) ? nullptr : found;
}

std::vector<AnsiString> PortBoxTexts(std::span<ICallLineSource* const> sources)
{
    std::vector<AnsiString> texts;
    for (const PortBoxItem& item : FixedItems)
        texts.emplace_back(item.text);
    for (const ICallLineSource* source : sources) {
        if (!source)
            continue;
        // A line named like an item above could never be chosen: the first
        // of the same text is the one the dial request takes.
        for (AnsiString& name : source->LineNames())
            if (!name.empty() && std::find(texts.begin(), texts.end(), name) == texts.end())
                texts.push_back(std::move(name));
    }
    return texts;
}

} // namespace tellaro
