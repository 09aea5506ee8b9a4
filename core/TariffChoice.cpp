#include "core/TariffChoice.h"

#include "core/FileSystem.h"
#include "core/TariffError.h"
#include "core/TariffReader.h"

#include <utility>

namespace tellaro {

std::string TariffChoice::FileName(bool carrierChecked)
{
    return carrierChecked ? "rates2.tariff" : "rates.tariff";
}

TariffChoice TariffChoice::Read(const std::string& folder, bool carrierChecked)
{
    const std::string name = FileName(carrierChecked);
    const std::string path = folder + name;
    TariffChoice choice;
    choice.m_file = name;
    // Taken first: a change made while the file is read shows as a change
    // the next time.
    choice.m_stamp = FileStamp::Of(path);
    // A dangling link or a folder of that name is a file that cannot be read.
    if (!PathExists(path))
        return choice;
    TariffReading reading = TariffReader::ReadFile(path, name);
    // The file as a whole could not be read (line 0): read it again next
    // time, whatever its stamp says.
    if (!reading.Loaded && !reading.Errors.empty() && reading.Errors.front().Line == 0)
        choice.m_stamp.reset();
    choice.Take(std::move(reading));
    return choice;
}

TariffChoice TariffChoice::FromBytes(std::string_view bytes, const std::string& fileName)
{
    TariffChoice choice;
    choice.m_file = fileName;
    choice.Take(TariffReader::Read(bytes, fileName));
    return choice;
}

bool TariffChoice::ChangedOnDisk(const std::string& folder) const
{
    return !m_stamp || FileStamp::Of(folder + m_file) != *m_stamp;
}

void TariffChoice::Take(TariffReading reading)
{
    m_present = true;
    if (reading.Loaded)
        m_tariff = std::make_shared<const Tariff>(std::move(*reading.Loaded));
    m_errors = std::move(reading.Errors);
}

std::string TariffChoice::ErrorMessage() const
{
    if (!Broken() || m_errors.empty())
        return {};
    return TariffReader::Message(m_file, m_errors.front());
}

const Tariff& TariffChoice::Usable() const
{
    if (!m_present)
        throw TariffError("There is no " + m_file + ": its rate file prices the call");
    if (!m_tariff)
        throw TariffError(ErrorMessage());
    return *m_tariff;
}

TariffQuote TariffChoice::Quote(
    std::string_view number, const LocalDateTime& begins, TariffBoxes boxes, const ITimeZone& zone) const
{
    return Usable().Quote(number, begins, boxes, zone);
}

TariffPrice TariffChoice::Price(std::string_view number, const LocalDateTime& answered, std::int64_t seconds,
    TariffBoxes boxes, const ITimeZone& zone) const
{
    return Usable().Price(number, answered, seconds, boxes, zone);
}

} // namespace tellaro
