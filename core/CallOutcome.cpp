#include "core/CallOutcome.h"

#include <array>
#include <utility>

namespace tellaro {

namespace {

constexpr std::array<std::pair<CallOutcome, std::string_view>, 6> Words { {
    { CallOutcome::Answered, "answered" },
    { CallOutcome::Busy, "busy" },
    { CallOutcome::NoAnswer, "no answer" },
    { CallOutcome::Rejected, "rejected" },
    { CallOutcome::Failed, "failed" },
    { CallOutcome::Cancelled, "cancelled" },
} };

} // namespace

std::string_view OutcomeWord(CallOutcome outcome)
{
    for (const auto& [value, word] : Words)
        if (value == outcome)
            return word;
    return "failed";
}

std::optional<CallOutcome> OutcomeOfWord(std::string_view word)
{
    for (const auto& [value, text] : Words)
        if (text == word)
            return value;
    return std::nullopt;
}

} // namespace tellaro
