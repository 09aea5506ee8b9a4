// What a client writes to the running copy's channel: any bytes, cut into
// pieces as the fuzzer chooses, through the line reader, and the line it
// reads through the phone-link reader as the running copy shows it. The
// first bytes choose the cuts, the rest is the stream. Invariants: the line
// does not depend on the cuts; a line is the bytes before the first line
// feed, shorter than the limit; a stream without a line feed within the limit
// is refused once it reaches it, and waits before.

#include "FuzzSupport.h"
#include "dialer/LinkLineReader.h"
#include "dialer/PhoneLink.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace tellaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    std::vector<std::size_t> cuts;
    for (int i = in.ConsumeIntegralInRange(0, 8); i > 0; --i)
        cuts.push_back(in.ConsumeIntegralInRange<std::size_t>(1, 5000));
    const std::string stream = in.ConsumeRemainingBytesAsString();

    LinkLineReader whole;
    whole.Feed(stream);
    LinkLineReader pieces;
    for (std::size_t at = 0, i = 0; at < stream.size(); ++i) {
        const std::size_t n = cuts.empty() ? stream.size() : cuts[i % cuts.size()];
        pieces.Feed(std::string_view(stream).substr(at, n));
        at += n;
    }
    FUZZ_CHECK(whole.Current() == pieces.Current());

    const std::size_t end = stream.find('\n');
    using State = LinkLineReader::State;
    if (end != std::string::npos && end < LinkLineReader::MaxLineBytes) {
        FUZZ_CHECK(whole.Current() == State::Complete);
        FUZZ_CHECK(whole.Link() == stream.substr(0, end) && pieces.Link() == whole.Link());
        const PhoneLinkReading reading = ReadPhoneLink(whole.Link());
        if (reading.problem != PhoneLinkProblem::None)
            FUZZ_CHECK(!PhoneLinkProblemText(reading.problem, whole.Link()).empty());
    } else if (stream.size() >= LinkLineReader::MaxLineBytes) {
        FUZZ_CHECK(whole.Current() == State::TooLong);
    } else {
        FUZZ_CHECK(whole.Current() == State::Reading);
    }
    return 0;
}
