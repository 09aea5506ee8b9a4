// baresip's control port: any bytes, cut into pieces as the fuzzer chooses,
// through the frame reader, the JSON reader and a call that has dialled. The
// last bytes choose the hang-up and the cuts (zeros: no hang-up, the stream
// whole), the rest is the stream. Invariants: the frames do not depend on how
// the bytes were cut; a stream the reader refuses stays refused; the call's
// progress only moves forward and, once ended, the connection is closed and
// nothing more is sent; a JSON string written again reads back the same.

#include "FuzzSupport.h"
#include "dialer/BaresipCall.h"
#include "dialer/BaresipMessage.h"
#include "dialer/JsonReader.h"
#include "dialer/NetstringReader.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace tellaro;

namespace {

class Connection : public IBaresipConnection
{
public:
    void Send(const std::string& bytes) override
    {
        FUZZ_CHECK(!closed);
        sent += bytes;
    }
    void WaitForResponse(bool) override { }
    void Close() override { closed = true; }

    std::string sent;
    bool closed = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool hangUp = in.ConsumeBool();
    std::vector<std::size_t> cuts;
    for (int i = in.ConsumeIntegralInRange(0, 8); i > 0; --i)
        cuts.push_back(in.ConsumeIntegralInRange<std::size_t>(1, 64));
    const std::string stream = in.ConsumeRemainingBytesAsString();

    // Whole, then in pieces: the same frames and the same verdict.
    NetstringReader whole(1024);
    std::vector<std::string> wholeFrames;
    const bool wholeFine = whole.Feed(stream, wholeFrames);
    NetstringReader pieces(1024);
    std::vector<std::string> pieceFrames;
    bool piecesFine = true;
    std::size_t at = 0;
    for (std::size_t i = 0; at < stream.size() && piecesFine; ++i) {
        std::size_t n = cuts.empty() ? stream.size() : cuts[i % cuts.size()];
        piecesFine = pieces.Feed(std::string_view(stream).substr(at, n), pieceFrames);
        at += n;
    }
    FUZZ_CHECK(wholeFine == piecesFine);
    FUZZ_CHECK(wholeFrames == pieceFrames);
    std::vector<std::string> none;
    FUZZ_CHECK(wholeFine || (!whole.Feed("1:a,", none) && none.empty()));

    for (const std::string& frame : wholeFrames) {
        FUZZ_CHECK(frame.size() <= 1024);
        std::string error;
        auto json = ReadJson(frame, error);
        FUZZ_CHECK(json.has_value() == error.empty());
        if (json && json->type == JsonValue::Type::String) {
            auto again = ReadJson(JsonString(json->string), error);
            FUZZ_CHECK(again && again->string == json->string);
        }
        (void)BaresipMessage::Read(frame, error);
    }

    // A call that dialled, fed the same stream in the same pieces.
    Connection connection;
    CallState last = CallState::Placing;
    bool movedBack = false;
    CallProgress progress([&](const CallProgress& p) {
        movedBack = movedBack || p.State() < last;
        last = p.State();
    });
    BaresipCall call(progress, connection, BaresipAddress {});
    FUZZ_CHECK(call.Start("200"));
    // Who listens is not known: the conversation starts as on a system
    // that does not show it.
    call.Connected(std::nullopt, false);
    at = 0;
    for (std::size_t i = 0; at < stream.size(); ++i) {
        std::size_t n = cuts.empty() ? stream.size() : cuts[i % cuts.size()];
        call.Received(std::string_view(stream).substr(at, n));
        at += n;
        if (hangUp && i == 0)
            call.HangUp();
    }
    FUZZ_CHECK(!movedBack);
    FUZZ_CHECK(call.Over() == (progress.State() == CallState::Ended));
    FUZZ_CHECK(!call.Over() || connection.closed);
    return 0;
}
