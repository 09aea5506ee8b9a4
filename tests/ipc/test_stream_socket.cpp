#include "ipc/LocalSocketServer.h"
#include "ipc/RunningCopy.h"
#include "ipc/StreamSocket.h"
#include "support/TempFolder.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#ifdef _WIN32
#include <winsock2.h>
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <functional>
#include <future>
#include <memory>
#include <string>

using namespace tellaro;
using tellaro::ipc::LocalSocketServer;
using tellaro::ipc::StreamSocket;
using tellaro::test::TempFolder;

namespace {

// What a socket driven by events signalled, in order.
struct Signals
{
    explicit Signals(StreamSocket& socket)
    {
        QObject::connect(&socket, &StreamSocket::Connected, [this] { said += "connected "; });
        QObject::connect(&socket, &StreamSocket::ConnectFailed, [this] { said += "failed "; });
        QObject::connect(
            &socket, &StreamSocket::ReadyRead, [this, &socket] { received += socket.ReadAll(); });
        QObject::connect(&socket, &StreamSocket::Disconnected, [this] { said += "disconnected "; });
    }
    bool WaitFor(const std::string& what)
    {
        return QTest::qWaitFor([&] { return said.find(what) != std::string::npos; }, 5000);
    }

    std::string said;
    QByteArray received;
};

// The name of a local socket of the test's own: a path in its folder, or on
// Windows a pipe's name (which holds no backslash) made from it.
std::string LocalName(const TempFolder& folder, const std::string& name)
{
#ifdef _WIN32
    return "tellaro-test-" + std::to_string(std::hash<std::string> {}(folder.Path())) + "-" + name;
#else
    return folder.Path() + name;
#endif
}

#ifndef _WIN32
// A socket bound at a path and closed again: what a copy that was killed
// leaves behind. Nothing listens on it.
void LeaveStaleSocket(const std::string& path)
{
    const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(left, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(left);
}
#endif

// A free loopback port: listened on, then let go.
quint16 FreePort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

// The next connection the peer server takes, the event loop running (it
// may have taken it already).
template <typename Server> auto* NextConnection(Server& server)
{
    const bool came = QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 5000);
    return came ? server.nextPendingConnection() : nullptr;
}

} // namespace

// Every way a connection cannot be made ends in ConnectFailed, from the
// event loop (never inside the call, where the caller is not ready for it).
TEST(StreamSocket, AConnectionThatCannotBeMadeFailsLater)
{
    TempFolder folder;
    const quint16 closedPort = FreePort();
    ASSERT_NE(closedPort, 0);
    struct Case
    {
        const char* what;
        std::function<void(StreamSocket&)> connect;
    };
    std::vector<Case> cases = {
        { "nothing listens on the port", [&](StreamSocket& s) { s.ConnectToHost("127.0.0.1", closedPort); } },
        { "nothing listens on the IPv6 port", [&](StreamSocket& s) { s.ConnectToHost("::1", closedPort); } },
        { "a name, not an address", [](StreamSocket& s) { s.ConnectToHost("localhost", 4444); } },
        { "no socket at the path", [&](StreamSocket& s) { s.ConnectToPath(LocalName(folder, "none")); } },
        { "no path", [&](StreamSocket& s) { s.ConnectToPath(""); } },
    };
#ifndef _WIN32
    const std::string stale = folder.Path() + "stale";
    LeaveStaleSocket(stale);
    cases.push_back({ "a stale socket at the path", [&](StreamSocket& s) { s.ConnectToPath(stale); } });
    cases.push_back({ "a regular file at the path", [&](StreamSocket& s) {
                         folder.Write("file", "x");
                         s.ConnectToPath(folder.Path() + "file");
                     } });
    cases.push_back({ "a path too long for a socket",
        [&](StreamSocket& s) { s.ConnectToPath(folder.Path() + std::string(200, 'a')); } });
#endif
    for (const Case& c : cases) {
        StreamSocket socket;
        Signals watched(socket);
        c.connect(socket);
        EXPECT_EQ(watched.said, "") << c.what << ": signalled inside the call";
        EXPECT_TRUE(watched.WaitFor("failed")) << c.what;
        QTest::qWait(20);
        EXPECT_EQ(watched.said, "failed ") << c.what;
        EXPECT_FALSE(socket.IsConnected()) << c.what;
    }
}

// A peer that ends the connection in the middle of a message, by closing or
// by a reset: what it sent is read, then the end is signalled once.
TEST(StreamSocket, APeerEndingMidMessageIsReadThenReported)
{
    for (bool reset : { false, true }) {
        QTcpServer peer;
        ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
        StreamSocket socket;
        Signals watched(socket);
        socket.ConnectToHost("127.0.0.1", peer.serverPort());
        ASSERT_TRUE(watched.WaitFor("connected"));
        QTcpSocket* client = NextConnection(peer);
        ASSERT_NE(client, nullptr);
        client->write("12:{\"event\":tr");
        ASSERT_TRUE(client->waitForBytesWritten(5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return watched.received.size() == 14; }, 5000));
        if (reset) {
            // Linger 0: the close is a reset (RST), not an orderly end.
            ::linger hard { 1, 0 };
#ifdef _WIN32
            ASSERT_EQ(::setsockopt(static_cast<SOCKET>(client->socketDescriptor()), SOL_SOCKET, SO_LINGER,
                          reinterpret_cast<const char*>(&hard), sizeof hard),
                0);
#else
            ASSERT_EQ(::setsockopt(static_cast<int>(client->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard,
                          sizeof hard),
                0);
#endif
            client->abort();
        } else {
            client->disconnectFromHost();
        }
        EXPECT_TRUE(watched.WaitFor("disconnected")) << "reset: " << reset;
        QTest::qWait(20);
        EXPECT_EQ(watched.said, "connected disconnected ") << "reset: " << reset;
        EXPECT_EQ(watched.received, "12:{\"event\":tr") << "reset: " << reset;
        EXPECT_FALSE(socket.IsConnected());
    }
}

// Writing to a peer that has gone ends the connection; SIGPIPE would have
// ended this whole test program. (Qt Network, which the peer here is, ignores
// SIGPIPE for the whole process; the program, without it, does not.)
TEST(StreamSocket, WritingToAPeerThatHasGoneIsADisconnectionNotASignal)
{
    for (StreamSocket::Driven driven : { StreamSocket::Driven::ByEvents, StreamSocket::Driven::ByWaits }) {
        TempFolder folder;
        QLocalServer peer;
        ASSERT_TRUE(peer.listen(QString::fromStdString(LocalName(folder, "peer"))));
#ifndef _WIN32
        struct SigPipeAsInTheProgram
        {
            void (*before)(int) = ::signal(SIGPIPE, SIG_DFL);
            ~SigPipeAsInTheProgram() { ::signal(SIGPIPE, before); }
        } asInTheProgram;
#endif
        StreamSocket socket(driven);
        Signals watched(socket);
        socket.ConnectToPath(LocalName(folder, "peer"));
        delete NextConnection(peer);
        if (driven == StreamSocket::Driven::ByWaits) {
            ASSERT_TRUE(socket.WaitForConnected(QDeadlineTimer(5000)));
            socket.Write(QByteArray(1024 * 1024, 'x'));
            EXPECT_FALSE(socket.WaitForBytesWritten(QDeadlineTimer(5000)));
            EXPECT_FALSE(socket.IsConnected());
        } else {
            socket.Write(QByteArray(1024 * 1024, 'x'));
            EXPECT_TRUE(watched.WaitFor("disconnected"));
        }
    }
}

// The socket may be done away with from inside its own signals (the call
// that ends on a message it read).
TEST(StreamSocket, AReceiverMayEndTheSocketInsideASignal)
{
    for (bool abort : { false, true }) {
        QTcpServer peer;
        ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
        auto* socket = new StreamSocket;
        QPointer<StreamSocket> alive(socket);
        QObject::connect(socket, &StreamSocket::ReadyRead, [socket, abort] {
            if (abort)
                socket->Abort();
            socket->deleteLater();
        });
        bool endSignalled = false;
        QObject::connect(socket, &StreamSocket::Disconnected, [&endSignalled] { endSignalled = true; });
        socket->ConnectToHost("127.0.0.1", peer.serverPort());
        QTcpSocket* client = NextConnection(peer);
        ASSERT_NE(client, nullptr);
        client->write("bye");
        client->disconnectFromHost(); // the close comes with the bytes
        EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000)) << "abort: " << abort;
        if (abort) {
            EXPECT_FALSE(endSignalled) << "signalled after Abort";
        }
    }
}

// Bytes queued before the connection is up, and more than one write takes,
// all reach the peer, in order, before the orderly end.
TEST(StreamSocket, WhatIsQueuedIsSentInFull)
{
    struct Case
    {
        const char* how;
        bool events;
    };
    const QByteArray bytes = [] {
        QByteArray b;
        for (int i = 0; b.size() < 4 * 1024 * 1024; ++i)
            b += QByteArray::number(i) + ',';
        return b;
    }();
    std::vector<Case> cases = { { "CloseAfterWriting", true } };
#ifndef _WIN32
    // The reader below is a plain blocking socket.
    cases.push_back({ "FlushAndClose", false });
#endif
    for (const Case& c : cases) {
        QTcpServer peer;
        ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
        StreamSocket socket;
        Signals watched(socket);
        socket.ConnectToHost("127.0.0.1", peer.serverPort());
        socket.Write(bytes.left(10));
        socket.Write(bytes.mid(10));
        QByteArray got;
        std::future<void> reading;
        if (c.events) {
            socket.CloseAfterWriting();
            QTcpSocket* client = NextConnection(peer);
            ASSERT_NE(client, nullptr) << c.how;
            QObject::connect(client, &QTcpSocket::readyRead, [&got, client] { got += client->readAll(); });
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return client->state() != QAbstractSocket::ConnectedState; }, 10000))
                << c.how;
            got += client->readAll();
            EXPECT_TRUE(watched.WaitFor("disconnected")) << c.how;
            EXPECT_EQ(watched.said, "connected disconnected ") << c.how;
        } else {
#ifndef _WIN32
            // The program ending: no event loop to come, the peer reads in
            // another thread.
            // Taken without the event loop: the socket is still connecting.
            ASSERT_TRUE(peer.waitForNewConnection(5000)) << c.how;
            const int client = static_cast<int>(peer.nextPendingConnection()->socketDescriptor());
            // Qt made it non-blocking; this reader waits for each byte.
            ASSERT_EQ(::fcntl(client, F_SETFL, ::fcntl(client, F_GETFL) & ~O_NONBLOCK), 0);
            reading = std::async(std::launch::async, [&got, client] {
                char buffer[65536];
                for (;;) {
                    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0)
                        return;
                    got.append(buffer, n);
                }
            });
            socket.FlushAndClose(QDeadlineTimer(10000));
            reading.wait();
#endif
        }
        EXPECT_EQ(got.size(), bytes.size()) << c.how;
        EXPECT_TRUE(got == bytes) << c.how;
    }
}

// Waiting on a peer that takes the connection and never answers ends at the
// deadline, with the answer missing.
TEST(StreamSocket, APeerThatNeverAnswersEndsTheWaitAtItsDeadline)
{
    TempFolder folder;
    LocalSocketServer silent;
    ASSERT_EQ(silent.Listen(LocalName(folder, "silent")), LocalSocketServer::Outcome::Listening);
    std::vector<std::unique_ptr<StreamSocket>> taken;
    QObject::connect(&silent, &LocalSocketServer::Accepted,
        [&taken](StreamSocket* connection) { taken.emplace_back(connection); });

    // The wait itself, in another thread, while this one accepts.
    auto waited = std::async(std::launch::async, [&] {
        StreamSocket socket(StreamSocket::Driven::ByWaits);
        socket.ConnectToPath(LocalName(folder, "silent"));
        const QDeadlineTimer deadline(300);
        bool connected = socket.WaitForConnected(deadline);
        socket.Write("tel:1\n");
        bool written = socket.WaitForBytesWritten(deadline);
        bool answered = socket.WaitForReadyRead(deadline);
        return std::string(connected ? "connected " : "") + (written ? "written " : "")
            + (answered ? "answered " : "") + (deadline.hasExpired() ? "expired" : "");
    });
    while (waited.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    EXPECT_EQ(waited.get(), "connected written expired");

    // A running copy that hangs so: the link is not taken, and the copy
    // started with it goes on by itself.
    auto handed = std::async(std::launch::async, [&] {
        return ipc::RunningCopy::HandOver(QString::fromStdString(LocalName(folder, "silent")), "tel:1");
    });
    while (handed.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    EXPECT_FALSE(handed.get());
}

#ifndef _WIN32
// The listening socket: reachable by this user only whatever the umask, a
// path already taken is told apart, and only its own socket file is removed.
TEST(LocalSocketServer, ListensForThisUserOnly)
{
    TempFolder folder;
    const std::string path = folder.Path() + "channel";
    const mode_t umask = ::umask(0);
    LocalSocketServer server;
    const LocalSocketServer::Outcome outcome = server.Listen(path);
    ::umask(umask);
    ASSERT_EQ(outcome, LocalSocketServer::Outcome::Listening);
    struct stat made
    {
    };
    ASSERT_EQ(::lstat(path.c_str(), &made), 0);
    EXPECT_TRUE(S_ISSOCK(made.st_mode));
    EXPECT_EQ(made.st_mode & (S_IRWXG | S_IRWXO), 0u) << std::oct << made.st_mode;
    EXPECT_EQ(made.st_uid, ::getuid());

    LocalSocketServer second;
    EXPECT_EQ(second.Listen(path), LocalSocketServer::Outcome::InUse);
    EXPECT_EQ(second.Listen(path + std::string(200, 'a')), LocalSocketServer::Outcome::Failed);
    EXPECT_EQ(::lstat(path.c_str(), &made), 0) << "the second server removed the first one's socket";
}

TEST(LocalSocketServer, AStaleSocketIsInUseUntilRemoved)
{
    TempFolder folder;
    const std::string path = folder.Path() + "channel";
    LeaveStaleSocket(path);
    LocalSocketServer server;
    EXPECT_EQ(server.Listen(path), LocalSocketServer::Outcome::InUse);
    EXPECT_TRUE(LocalSocketServer::Remove(path));
    ASSERT_EQ(server.Listen(path), LocalSocketServer::Outcome::Listening);
    QSignalSpy accepted(&server, &LocalSocketServer::Accepted);
    QLocalSocket client;
    client.connectToServer(QString::fromStdString(path));
    EXPECT_TRUE(client.waitForConnected(5000));
    EXPECT_TRUE(accepted.count() == 1 || accepted.wait(5000));
}

TEST(LocalSocketServer, RemovesOnlyItsOwnSocketFile)
{
    TempFolder folder;
    const std::string path = folder.Path() + "channel";
    struct stat there
    {
    };
    {
        LocalSocketServer server;
        ASSERT_EQ(server.Listen(path), LocalSocketServer::Outcome::Listening);
    }
    EXPECT_NE(::lstat(path.c_str(), &there), 0) << "its own socket stays behind";
    {
        LocalSocketServer server;
        ASSERT_EQ(server.Listen(path), LocalSocketServer::Outcome::Listening);
        // Another copy found the channel gone and took the path.
        ASSERT_TRUE(LocalSocketServer::Remove(path));
        LeaveStaleSocket(path);
    }
    EXPECT_EQ(::lstat(path.c_str(), &there), 0) << "another's socket was removed";
}
#endif
