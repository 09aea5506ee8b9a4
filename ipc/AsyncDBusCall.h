#pragma once

#include <QDBusConnection>
#include <QDBusMessage>

#include <functional>

class QObject;

namespace tellaro::ipc {

// Sends message without waiting and hands the reply (a method return or an
// error) to done on the window's thread. A reply that does not come within
// timeoutMs ends as the error org.freedesktop.DBus.Error.NoReply, so done is
// always called, exactly once, unless context is destroyed first (then
// never).
void AsyncDBusCall(QDBusConnection connection, const QDBusMessage& message, int timeoutMs, QObject* context,
    std::function<void(const QDBusMessage& reply)> done);

} // namespace tellaro::ipc
