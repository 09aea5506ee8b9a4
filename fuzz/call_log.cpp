// The call log: CallLog::Load on any "Log.txt" bytes, then a fuzzed series of
// showings, AddCall, Save and Load with any line bytes. Invariants: the
// text to be written never holds a carriage return or a line feed on its own, nor a zero
// byte; after a save, loading the file gives that text back; a call line
// is replaced, not doubled, when the same call is finished again.

#include "FuzzSupport.h"
#include "core/CallLog.h"
#include "core/Errors.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace tellaro;

namespace {

bool LineEndsArePaired(const AnsiString& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0')
            return false;
        if (text[i] == '\r') {
            if (i + 1 >= text.size() || text[i + 1] != '\n')
                return false;
            ++i;
        } else if (text[i] == '\n') {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const auto& folder = fuzz::Folder();
    folder.Clear();
    const std::string path = folder.File("Log.txt");
    folder.Write("Log.txt", in.ConsumeRandomLengthString(4096));

    CallLog log;
    log.Load(path);
    FUZZ_CHECK(LineEndsArePaired(log.Text()));

    for (int step = 0; step < 16 && in.remaining_bytes() > 0; ++step) {
        switch (in.ConsumeIntegralInRange(0, 4)) {
        case 0:
            // The call window shown again.
            log.LoadOrStart(path);
            break;
        case 1: {
            const std::size_t unsaved = log.UnsavedCalls().size();
            log.AddCall(in.ConsumeRandomLengthString(64));
            FUZZ_CHECK(log.UnsavedCalls().size() <= unsaved + 1);
            break;
        }
        case 2: {
            // Finishing the same call twice before a save holds it once.
            const std::string line = in.ConsumeRandomLengthString(64);
            log.AddCall(line);
            const AnsiString once = log.Text();
            const std::size_t unsaved = log.UnsavedCalls().size();
            log.AddCall(line);
            FUZZ_CHECK(log.Text() == once);
            FUZZ_CHECK(log.UnsavedCalls().size() == unsaved);
            break;
        }
        case 3:
            log.Save(path);
            FUZZ_CHECK(log.UnsavedCalls().empty());
            {
                CallLog fresh;
                fresh.Load(path);
                FUZZ_CHECK(fresh.Text() == log.Text());
            }
            break;
        default: {
            // Loading again keeps the calls not yet saved.
            const std::size_t unsaved = log.UnsavedCalls().size();
            log.Load(path);
            FUZZ_CHECK(log.UnsavedCalls().size() == unsaved);
            break;
        }
        }
        FUZZ_CHECK(LineEndsArePaired(log.Text()));
    }
    return 0;
}
