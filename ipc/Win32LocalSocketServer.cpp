#include "ipc/LocalSocketServer.h"

#include "ipc/StreamSocket.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

namespace tellaro::ipc {

// A named pipe through QLocalServer: its security descriptor, with
// UserAccessOption, lets this user alone open the pipe or make another
// instance of it. A pipe has no file to remove or to take the place of.
struct LocalSocketServer::Listener
{
    QLocalServer* server = nullptr;
    bool taking = false; // a round of taking connections is queued
};

LocalSocketServer::LocalSocketServer(QObject* parent)
    : QObject(parent)
    , m_listener(std::make_unique<Listener>())
{ }

LocalSocketServer::~LocalSocketServer()
{
    Close();
}

LocalSocketServer::Outcome LocalSocketServer::Listen(const std::string& path)
{
    Close();
    if (path.empty())
        return Outcome::Failed;
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Qt stops waiting for new clients while more than this many wait to be
    // taken, and waits again once they are: a storm of connections fills
    // these few places, not the event loop.
    server->setMaxPendingConnections(AcceptedAtOnce - 1);
    server->setListenBacklogSize(WaitingAtMost);
    if (!server->listen(QString::fromStdString(path))) {
        const bool inUse = server->serverError() == QAbstractSocket::AddressInUseError;
        delete server;
        return inUse ? Outcome::InUse : Outcome::Failed;
    }
    m_listener->server = server;
    connect(server, &QLocalServer::newConnection, this, [this] {
        // Taken from the event loop, not inside Qt's round of the pipe's
        // instances, so that its limit on waiting clients holds.
        if (m_listener->taking)
            return;
        m_listener->taking = true;
        QTimer::singleShot(0, this, &LocalSocketServer::Accept);
    });
    return Outcome::Listening;
}

bool LocalSocketServer::Remove(const std::string& /*path*/)
{
    return true;
}

void LocalSocketServer::Accept()
{
    m_listener->taking = false;
    QPointer<LocalSocketServer> alive(this);
    for (int taken = 0; alive && m_listener->server && taken < AcceptedAtOnce; ++taken) {
        QLocalSocket* client = m_listener->server->nextPendingConnection();
        if (!client)
            return;
        emit Accepted(new StreamSocket(client, this));
    }
    if (alive && m_listener->server && m_listener->server->hasPendingConnections()) {
        m_listener->taking = true;
        QTimer::singleShot(0, this, &LocalSocketServer::Accept);
    }
}

void LocalSocketServer::Close()
{
    if (!m_listener->server)
        return;
    m_listener->server->disconnect(this);
    m_listener->server->close();
    m_listener->server->deleteLater();
    m_listener->server = nullptr;
}

} // namespace tellaro::ipc
