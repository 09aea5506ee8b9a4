#include "db/ContactEntries.h"

#include <algorithm>

namespace tellaro::db {

std::vector<ContactEntry> EntriesOf(const std::string& name, const std::vector<LabelledNumber>& numbers)
{
    std::vector<LabelledNumber> distinct;
    for (const LabelledNumber& n : numbers) {
        if (n.number.empty())
            continue;
        if (std::none_of(distinct.begin(), distinct.end(),
                [&](const LabelledNumber& earlier) { return earlier.number == n.number; }))
            distinct.push_back(n);
    }
    if (distinct.empty())
        return { { name, std::string() } };
    if (distinct.size() == 1)
        return { { name, distinct.front().number } };

    std::vector<ContactEntry> entries;
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        const std::string& label = distinct[i].label;
        std::string which;
        if (label.empty()) {
            which = std::to_string(i + 1);
        } else {
            const auto before
                = std::count_if(distinct.begin(), distinct.begin() + static_cast<std::ptrdiff_t>(i),
                    [&](const LabelledNumber& earlier) { return earlier.label == label; });
            which = before == 0 ? label : label + " " + std::to_string(before + 1);
        }
        std::string entryName = name;
        if (!entryName.empty())
            entryName += ' ';
        entryName += '(';
        entryName += which;
        entryName += ')';
        entries.push_back({ std::move(entryName), distinct[i].number });
    }
    return entries;
}

} // namespace tellaro::db
