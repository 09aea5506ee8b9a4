#pragma once

#include "core/RegionalSettings.h"

#include <QLocale>

namespace tellaro::ui {

// The regional settings as Qt's locale gives them. The C locale (and any
// setting the locale leaves empty) gives the fallback values.
RegionalSettings ReadRegionalSettings(const QLocale& locale);

// The regional settings of this system: on Windows its user locale as the
// system gives it (GetLocaleInfoEx, core's WindowsLocale), elsewhere Qt's
// system locale.
RegionalSettings ReadSystemRegionalSettings();

} // namespace tellaro::ui
