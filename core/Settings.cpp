#include "core/Settings.h"

#include "core/AtomicFile.h"
#include "core/FileSystem.h"
#include "core/TextFile.h"

#include <vector>

namespace tellaro {

namespace {

enum class CarrierFlag
{
    Set,
    Clear,
    Unknown,
};

// Only the first character counts, in either case: "t", "True" and "T" set
// the box, "f", "false" and "F" clear it.
CarrierFlag ParseCarrierFlag(const AnsiString& line)
{
    if (line.empty())
        return CarrierFlag::Unknown;
    switch (line.front()) {
    case 'T':
    case 't':
        return CarrierFlag::Set;
    case 'F':
    case 'f':
        return CarrierFlag::Clear;
    default:
        return CarrierFlag::Unknown;
    }
}

AnsiString LineAt(const std::vector<AnsiString>& lines, std::size_t index)
{
    return index < lines.size() ? lines[index] : AnsiString();
}

} // namespace

void LoadSettings(const std::string& folder, TCallData& data, ICallOptions& options, IMessageBoxes& boxes)
{
    const std::string path = folder + SettingsFileName;
    if (!FileExists(path))
        return;
    const std::vector<AnsiString> lines = ReadTextLines(path, 4);
    const AnsiString caption = LineAt(lines, 1).substr(0, MaxCarrierCaption);

    data.CarrierPrefix = LineAt(lines, 0);

    const CarrierFlag flag = ParseCarrierFlag(LineAt(lines, 2));
    if (flag == CarrierFlag::Unknown) {
        boxes.ShowMessage("PhoneCo Not Set");
    } else {
        const bool checked = flag == CarrierFlag::Set;
        // Only a change of state goes to the box: it reloads the rates.
        if (options.CarrierChecked() != checked)
            options.SetCarrierChecked(checked);
    }

    options.SetPortText(LineAt(lines, 3));
    options.SetCarrierCaption(caption);
}

bool SettingsWritable(const std::string& folder)
{
    // A link that leads nowhere cannot be mended from the window either: it
    // counts as a file that cannot be written.
    return CanWriteFile(folder + SettingsFileName);
}

bool SaveSettings(
    const std::string& folder, const TCallData& data, const ICallOptions& options, IMessageBoxes& boxes)
{
    if (!SettingsWritable(folder)) {
        boxes.ShowMessage("Settings Can Not Be Saved, File Is Read-Only");
        return true;
    }
    const std::vector<AnsiString> lines { data.CarrierPrefix, options.CarrierCaption(),
        options.CarrierChecked() ? "T" : "F", options.PortText() };
    WriteFileAtomically(folder + SettingsFileName, JoinTextLines(lines));
    return true;
}

} // namespace tellaro
