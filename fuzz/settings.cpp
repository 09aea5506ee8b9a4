// The settings file: LoadSettings on any "settings.dat" bytes, with the
// window's call options faked. Invariants: the values taken are the file's
// lines as the line reader gives them, the caption is cut to 26 characters,
// no box but "PhoneCo Not Set" is shown, and saving what was loaded and
// loading it again gives the same values.

#include "core/Settings.h"
#include "FuzzSupport.h"
#include "core/CallData.h"
#include "core/Errors.h"
#include "core/TextFile.h"
#include "support/FakeCallOptions.h"
#include "support/FakeMessageBoxes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace tellaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto& folder = fuzz::Folder();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    folder.Clear();
    folder.Write(SettingsFileName, bytes);

    TCallData call;
    test::FakeCallOptions options;
    test::FakeMessageBoxes boxes;
    int clicks = 0;
    options.onCarrierClick = [&] { ++clicks; };
    const bool wasChecked = options.carrierChecked;

    LoadSettings(folder.Path(), call, options, boxes);

    const std::vector<AnsiString> lines = SplitTextLines(bytes, 4);
    FUZZ_CHECK(call.CarrierPrefix == lines[0]);
    FUZZ_CHECK(options.carrierCaption == lines[1].substr(0, MaxCarrierCaption));
    FUZZ_CHECK(options.portText == lines[3]);
    const char flag = lines[2].empty() ? '\0' : lines[2].front();
    if (flag == 'T' || flag == 't' || flag == 'F' || flag == 'f') {
        FUZZ_CHECK(boxes.shown.empty());
        FUZZ_CHECK(options.carrierChecked == (flag == 'T' || flag == 't'));
        FUZZ_CHECK(clicks == (options.carrierChecked != wasChecked ? 1 : 0));
    } else {
        FUZZ_CHECK(boxes.Texts() == std::vector<std::string> { "PhoneCo Not Set" });
        FUZZ_CHECK(options.carrierChecked == wasChecked && clicks == 0);
    }

    // What was loaded survives a save and a load.
    FUZZ_CHECK(SaveSettings(folder.Path(), call, options, boxes));
    TCallData again;
    test::FakeCallOptions reloaded;
    reloaded.carrierChecked = !options.carrierChecked;
    test::FakeMessageBoxes quiet;
    LoadSettings(folder.Path(), again, reloaded, quiet);
    FUZZ_CHECK(quiet.shown.empty());
    FUZZ_CHECK(again.CarrierPrefix == call.CarrierPrefix);
    FUZZ_CHECK(reloaded.carrierCaption == options.carrierCaption);
    FUZZ_CHECK(reloaded.carrierChecked == options.carrierChecked);
    FUZZ_CHECK(reloaded.portText == options.portText);
    return 0;
}
