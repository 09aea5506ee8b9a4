#include "ui/FontConfigWarmUp.h"

#include <system_error>

#if defined(TELLARO_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

namespace tellaro::ui {

FontConfigWarmUp::FontConfigWarmUp()
{
#if defined(TELLARO_HAVE_FONTCONFIG)
    try {
        // FcInit loads the default configuration once per process, safely
        // from any thread; Qt's own call later finds it loaded.
        m_thread = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread: Qt reads the configuration itself when it needs it.
    }
#endif
}

FontConfigWarmUp::~FontConfigWarmUp()
{
    Finish();
}

void FontConfigWarmUp::Finish()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace tellaro::ui
