#pragma once

#include "core/FileStamp.h"
#include "core/ITimeZone.h"
#include "core/LocalDateTime.h"
#include "core/Tariff.h"
#include "core/TariffBoxes.h"
#include "core/TariffLoadError.h"
#include "core/TariffPrice.h"
#include "core/TariffReader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellaro {

// The tariff file of one carrier choice, read once: "rates.tariff" while the
// carrier box is clear, "rates2.tariff" while it is set. Absent, the choice
// is priced from its five-line rate file as before; present, it prices every
// call of the choice, and when it is broken every such call is refused with
// its first error until the file is mended and read again: the program never
// falls back to another price. Asking it reads no file. Copies share the
// tariff; a copy may be read from another thread.
class TariffChoice
{
public:
    static std::string FileName(bool carrierChecked);

    // Reads the file of a carrier choice from the program folder (ending with
    // a separator) through the file layer.
    static TariffChoice Read(const std::string& folder, bool carrierChecked);

    // From bytes already read: `fileName` names them in messages.
    static TariffChoice FromBytes(std::string_view bytes, const std::string& fileName);

    // True when the choice's file in the folder may no longer be what Read
    // read (FileStamp: another file, size or modification time, or a file
    // now there or gone), and always for a file that could not be read at
    // all (a permission mended leaves its stamp as it was) and for a choice
    // not read from a folder. Reads nothing.
    bool ChangedOnDisk(const std::string& folder) const;

    // No file.
    TariffChoice() = default;

    bool Present() const { return m_present; }
    bool Broken() const { return m_present && !m_tariff; }
    // The tariff while the file is present and sound, otherwise null.
    const Tariff* Loaded() const { return m_tariff.get(); }
    const std::string& File() const { return m_file; }
    // Every error of a broken file, by line (TariffReader::KeptErrors at most).
    const std::vector<TariffLoadError>& Errors() const { return m_errors; }
    // A broken file's first error as the program shows it: "rates.tariff,
    // line 12: "Mon-Fry" is not a day". Empty while it is sound or absent.
    std::string ErrorMessage() const;

    // Tariff::Quote and Tariff::Price of the choice's tariff. Throw
    // TariffError with ErrorMessage() while the file is broken, and with a
    // message of their own when it is absent (the five-line file prices it).
    TariffQuote Quote(
        std::string_view number, const LocalDateTime& begins, TariffBoxes boxes, const ITimeZone& zone) const;
    TariffPrice Price(std::string_view number, const LocalDateTime& answered, std::int64_t seconds,
        TariffBoxes boxes, const ITimeZone& zone) const;

private:
    const Tariff& Usable() const;
    void Take(TariffReading reading);

    bool m_present = false;
    std::string m_file;
    std::shared_ptr<const Tariff> m_tariff;
    std::vector<TariffLoadError> m_errors;
    // The file as it was just before it was read; none when it could not be
    // read, or the bytes came from elsewhere.
    std::optional<FileStamp> m_stamp;
};

} // namespace tellaro
