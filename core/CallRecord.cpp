#include "core/CallRecord.h"

namespace tellaro {

const char* CallOutcomeText(CallOutcome outcome)
{
    switch (outcome) {
    case CallOutcome::Answered:
        return "answered";
    case CallOutcome::Busy:
        return "busy";
    case CallOutcome::NoAnswer:
        return "no answer";
    case CallOutcome::Rejected:
        return "rejected";
    case CallOutcome::Failed:
        return "failed";
    case CallOutcome::Cancelled:
        return "cancelled";
    }
    return "failed";
}

std::optional<CallOutcome> CallOutcomeOfText(std::string_view text)
{
    for (const CallOutcome outcome : { CallOutcome::Answered, CallOutcome::Busy, CallOutcome::NoAnswer,
             CallOutcome::Rejected, CallOutcome::Failed, CallOutcome::Cancelled })
        if (text == CallOutcomeText(outcome))
            return outcome;
    return std::nullopt;
}

} // namespace tellaro
