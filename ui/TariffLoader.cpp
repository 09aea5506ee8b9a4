#include "ui/TariffLoader.h"

#include <QMetaObject>

#include <utility>

namespace tellaro::ui {

TariffLoader::~TariffLoader()
{
    if (m_thread.joinable())
        m_thread.join();
}

void TariffLoader::Start(const std::string& folder, std::function<void(const CarrierTariffs&)> loaded)
{
    if (m_thread.joinable())
        return;
    m_thread = std::thread([this, folder, loaded = std::move(loaded)] {
        try {
            CarrierTariffs read = CarrierTariffs::Read(folder);
            // Queued to this object: dropped by Qt when the object goes
            // before its event loop gets to it.
            QMetaObject::invokeMethod(
                this, [loaded, read = std::move(read)] { loaded(read); }, Qt::QueuedConnection);
        } catch (...) {
            // Nothing handed over: the next Dial reads the file itself.
        }
    });
}

} // namespace tellaro::ui
