#pragma once

#include <optional>
#include <string_view>

namespace tellaro {

// How a call that reached a line ended, as the journal records it.
enum class CallOutcome
{
    Answered,
    Busy,
    NoAnswer,
    Rejected,
    Failed, // the line could not place the call
    Cancelled, // ended by the user before an answer
};

// The journal's word for an outcome: "answered", "busy", "no answer",
// "rejected", "failed", "cancelled".
std::string_view OutcomeWord(CallOutcome outcome);

// The outcome a word stands for (exactly as OutcomeWord writes it); nothing
// for any other text.
std::optional<CallOutcome> OutcomeOfWord(std::string_view word);

} // namespace tellaro
