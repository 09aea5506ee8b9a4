#pragma once

#include "core/RegionalSettings.h"

#include <QLocale>

namespace tellaro::ui {

// The regional settings as Qt's locale gives them. The C locale (and any
// setting the locale leaves empty) gives the fallback values.
RegionalSettings ReadRegionalSettings(const QLocale& locale);

} // namespace tellaro::ui
