#pragma once

#include <QDBusMessage>
#include <QString>

#include <string_view>

namespace tellaro::ipc {

// ModemManager's names (dialer/ModemManagerTypes.h) as QtDBus takes them,
// and the method calls the line and the source send to ModemManager.

// A name of ModemManager's API (ASCII) as a QString.
QString Q(std::string_view text);

// A call of interface.method on ModemManager's object at path.
QDBusMessage ModemManagerMethod(const QString& path, std::string_view interface, const char* method);

// org.freedesktop.DBus.Properties.GetAll of interface on ModemManager's
// object at path.
QDBusMessage ModemManagerGetAll(const QString& path, std::string_view interface);

} // namespace tellaro::ipc
