/*
 * Waits for a D-Bus reply through a watcher that belongs to context, so destroying context drops
 * the watcher and the callback together.
 */
#include "ipc/AsyncDBusCall.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace tellaro::ipc {

void AsyncDBusCall(QDBusConnection connection, const QDBusMessage& message, int timeoutMs, QObject* context,
    std::function<void(const QDBusMessage& reply)> done)
{
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(message, timeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
        [watcher, done = std::move(done)](QDBusPendingCallWatcher*) {
            // Deferred, because the watcher is still emitting finished at this point.
            watcher->deleteLater();
            done(watcher->reply());
        });
}

} // namespace tellaro::ipc
