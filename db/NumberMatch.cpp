#include "db/NumberMatch.h"

namespace tellaro::db {

std::string DialedForm(std::string_view number)
{
    std::string dialed;
    for (char c : number)
        if (c != ' ' && c != '-' && c != '.' && c != '(' && c != ')' && c != '/')
            dialed += c;
    return dialed;
}

std::optional<std::size_t> FindNumber(
    const std::vector<std::string>& numbers, std::string_view wanted, std::string_view carrierPrefix)
{
    const std::string target = DialedForm(wanted);
    if (target.empty())
        return std::nullopt;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        if (DialedForm(numbers[i]) == target)
            return i;
    const std::string prefix = DialedForm(carrierPrefix);
    if (prefix.empty())
        return std::nullopt;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const std::string entry = DialedForm(numbers[i]);
        if (entry.empty())
            continue;
        if (prefix + entry == target || entry == prefix + target)
            return i;
    }
    return std::nullopt;
}

} // namespace tellaro::db
