/*
 * Builds messages addressed to ModemManager's service but sends none: the caller adds any further
 * arguments and picks the connection.
 */
#include "ipc/ModemManagerBus.h"

#include "dialer/ModemManagerTypes.h"

namespace tellaro::ipc {

QString Q(std::string_view text)
{
    // The length comes from the view, which need not end in a null character.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QDBusMessage ModemManagerMethod(const QString& path, std::string_view interface, const char* method)
{
    return QDBusMessage::createMethodCall(
        Q(ModemManagerService), path, Q(interface), QString::fromLatin1(method));
}

QDBusMessage ModemManagerGetAll(const QString& path, std::string_view interface)
{
    QDBusMessage message = QDBusMessage::createMethodCall(Q(ModemManagerService), path,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    message << Q(interface);
    return message;
}

} // namespace tellaro::ipc
