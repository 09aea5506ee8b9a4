#include "ipc/DesktopTelephony.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#ifdef _WIN32
#include "dialer/Win32RegistryReader.h"
#endif

#include <memory>
#include <utility>

namespace tellaro::ipc {

namespace {

// Tellaro itself taking tel: links is no phone app: the link would only come
// back to it as a new number to dial.
bool PhoneAppInRegistry(const IRegistryReader& registry)
{
    const auto command = UrlAssociationLookup(registry).OpenCommand("tel");
    return command && !UrlAssociationLookup::StartsTellaro(*command);
}

} // namespace

#ifdef _WIN32
DesktopTelephony::DesktopTelephony()
    : m_phoneAppThere(
        [registry = std::make_shared<Win32RegistryReader>()] { return PhoneAppInRegistry(*registry); })
{ }
#else
DesktopTelephony::DesktopTelephony()
    : DesktopTelephony(MimeAppsLookup(MimeAppsLookup::FromEnvironment()))
{ }

DesktopTelephony::DesktopTelephony(MimeAppsLookup lookup)
    : m_phoneAppThere([lookup = std::move(lookup)] {
        const auto handler = lookup.DefaultApplication(TelLinkMimeType);
        return handler && *handler != std::string(TellaroDesktopEntryName) + ".desktop";
    })
{ }
#endif

DesktopTelephony::DesktopTelephony(const IRegistryReader& registry)
    : m_phoneAppThere([&registry] { return PhoneAppInRegistry(registry); })
{ }

DesktopTelephony::~DesktopTelephony() = default;

bool DesktopTelephony::OpenTelUri(const std::string& uri)
{
    // The text is already percent-encoded: parse it strictly so that nothing
    // is re-encoded or decoded on the way.
    const QUrl url(QString::fromUtf8(uri.data(), static_cast<qsizetype>(uri.size())), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("tel"))
        return false;
    if (m_phoneAppThere && !m_phoneAppThere())
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace tellaro::ipc
