#include "ipc/DesktopTelephony.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <utility>

namespace tellaro::ipc {

DesktopTelephony::DesktopTelephony()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    m_lookup.emplace(MimeAppsLookup::FromEnvironment());
#endif
}

DesktopTelephony::DesktopTelephony(MimeAppsLookup lookup)
    : m_lookup(std::move(lookup))
{ }

bool DesktopTelephony::OpenTelUri(const std::string& uri)
{
    // The text is already percent-encoded: parse it strictly so that nothing
    // is re-encoded or decoded on the way.
    const QUrl url(QString::fromUtf8(uri.data(), static_cast<qsizetype>(uri.size())), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("tel"))
        return false;
    if (m_lookup) {
        // Tellaro itself taking tel: links is no phone app: the link would
        // only come back to it as a new number to dial.
        const auto handler = m_lookup->DefaultApplication(TelLinkMimeType);
        if (!handler || *handler == std::string(TellaroDesktopEntryName) + ".desktop")
            return false;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace tellaro::ipc
