#pragma once

#include "core/CarrierTariffs.h"

#include <QObject>

#include <functional>
#include <string>
#include <thread>

namespace tellaro::ui {

// Reads the tariff files of both carrier choices on a thread of its own, so
// that a large tariff (a whole international deck) never holds up the
// window, and hands what it read over on the thread this object lives on
// (the window's).
class TariffLoader : public QObject
{
public:
    TariffLoader() = default;
    // Waits for a read under way: the thread never outlives the loader, and
    // what it read is then not handed over.
    ~TariffLoader() override;
    TariffLoader(const TariffLoader&) = delete;
    TariffLoader& operator=(const TariffLoader&) = delete;

    // Starts reading both files of the program folder (ending with a
    // separator); `loaded` runs once with them on this object's thread, from
    // its event loop. A read that fails as a whole (memory) hands nothing
    // over: whoever needs a file reads it then. It reads once: a later
    // Start does nothing.
    void Start(const std::string& folder, std::function<void(const CarrierTariffs&)> loaded);

private:
    std::thread m_thread;
};

} // namespace tellaro::ui
