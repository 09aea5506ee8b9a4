#include "ui/DesktopTelephony.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace tellaro {

bool DesktopTelephony::OpenTelUri(const std::string& uri)
{
    // The text is already percent-encoded: parse it strictly so that nothing
    // is re-encoded or decoded on the way.
    const QUrl url(QString::fromUtf8(uri.data(), static_cast<qsizetype>(uri.size())), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("tel"))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace tellaro
