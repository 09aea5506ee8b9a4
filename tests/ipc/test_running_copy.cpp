// The channel between copies against clients that do not play by its rules:
// a storm of connections, connections held open, a process out of
// descriptors, and a runtime folder another user made first.
#include "ipc/LocalSocketServer.h"
#include "ipc/RunningCopy.h"
#include "support/Environment.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace tellaro;
using tellaro::ipc::RunningCopy;
using tellaro::test::TempFolder;

namespace {

class RunningCopyStorm : public ::testing::Test
{
protected:
    // A path in the test's folder; on Windows a pipe's name, which holds no
    // backslash.
    QString Channel() const
    {
#ifdef _WIN32
        return QStringLiteral("tellaro-storm-%1").arg(qHash(QString::fromStdString(folder.Path())));
#else
        return QString::fromStdString(folder.Path() + "channel");
#endif
    }

    // Hands a link over from another thread (as another process would,
    // blocking), while this one serves.
    bool HandOver(const QString& link)
    {
        auto handed = std::async(std::launch::async, [&] { return RunningCopy::HandOver(Channel(), link); });
        while (handed.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        return handed.get();
    }

    TempFolder folder;
};

// One process opening many connections and saying nothing: the copy serves
// a few of them (until their time is up) and closes the others at once,
// rather than holding a descriptor and a timer for each.
TEST_F(RunningCopyStorm, ConnectionsBeyondTheLimitAreClosedAtOnce)
{
    RunningCopy copy;
    ASSERT_TRUE(copy.Listen(Channel()));
    constexpr int Clients = 24;
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    for (int i = 0; i < Clients; ++i) {
        clients.push_back(std::make_unique<QLocalSocket>());
        QLocalSocket* client = clients.back().get();
        client->connectToServer(Channel());
        // The copy takes them as they come (the event loop runs).
        ASSERT_TRUE(
            QTest::qWaitFor([client] { return client->state() != QLocalSocket::ConnectingState; }, 5000));
        ASSERT_NE(client->state(), QLocalSocket::ConnectingState) << i;
    }
    const auto closedByTheCopy = [&] {
        int closed = 0;
        for (const auto& client : clients)
            closed += client->state() == QLocalSocket::UnconnectedState;
        return closed;
    };
    // Well before the served ones' two seconds are up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return closedByTheCopy() == Clients - RunningCopy::MaxClients; }, 1500))
        << closedByTheCopy() << " of " << Clients << " closed";
    QTest::qWait(100);
    EXPECT_EQ(closedByTheCopy(), Clients - RunningCopy::MaxClients) << "the copy serves MaxClients at once";

    // Once the served ones are gone (their ends seen), a link is taken again.
    clients.clear();
    QTest::qWait(200);
    EXPECT_TRUE(HandOver(QStringLiteral("tel:555")));
}

// A process connecting and closing in a loop: the window's event loop keeps
// its turn (a timer goes on ticking, loosely bounded), and the channel
// still takes links afterwards.
TEST_F(RunningCopyStorm, AStormOfConnectionsLeavesTheEventLoopItsTurn)
{
#ifdef _WIN32
    // Under Wine every pipe call of the storm and every wait of the event
    // loop go through the one Wine server: alone, the loop waited 0.4 s and
    // the copy took the link afterwards; beside the other tests it waited up
    // to 18 s and took none within 20 s. Not a check Wine gives reliably.
    if (!std::getenv("TELLARO_WINE_STORM"))
        GTEST_SKIP() << "under Wine a storm on a named pipe measures the Wine server's load more than the "
                        "program: run it alone with TELLARO_WINE_STORM=1";
#endif
    RunningCopy copy;
    ASSERT_TRUE(copy.Listen(Channel()));
    QSignalSpy received(&copy, &RunningCopy::LinkReceived);
    std::atomic<bool> stop { false };
    std::atomic<int> made { 0 };
    const QString channel = Channel();
    // Qt's sockets want threads of Qt's own.
    std::vector<std::unique_ptr<QThread>> storm;
    for (int t = 0; t < 2; ++t) {
        storm.emplace_back(QThread::create([&] {
            while (!stop) {
                QLocalSocket client;
                client.connectToServer(channel);
                if (client.waitForConnected(1000))
                    ++made;
                client.abort();
            }
        }));
        storm.back()->start();
    }
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longestGap = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - last);
        last = now;
    });
    tick.start(10);
    QTest::qWait(1500);
    stop = true;
    for (const auto& thread : storm)
        thread->wait();
    tick.stop();
#ifdef _WIN32
    // Under Wine every pipe call of the storm and every wait of the event
    // loop go through the one Wine server, which makes the loop wait for it
    // (seconds, as much as the machine's load): the gap is shown, not held
    // to a bound, and the copy must still take links afterwards.
    EXPECT_GT(made.load(), 10) << "the storm reached the copy";
    std::printf("[ storm ] %d connections; the event loop waited at most %lld ms\n", made.load(),
        static_cast<long long>(longestGap));
#else
    EXPECT_GT(made.load(), 100) << "the storm reached the copy";
    // A frozen loop would miss its ticks for seconds; a loaded machine
    // delays them by far less than this.
    EXPECT_LT(longestGap, 1000) << "the event loop waited " << longestGap << " ms for its turn";
#endif
    // Taken again at the latest once the storm's last connections have had
    // their time.
    QElapsedTimer since;
    since.start();
    bool handed = false;
    while (!handed && since.elapsed() < 20000)
        handed = HandOver(QStringLiteral("tel:556"));
    EXPECT_TRUE(handed);
    ASSERT_TRUE(received.count() == 1 || received.wait(1000));
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("tel:556"));
}

#ifndef _WIN32
// The process out of descriptors (another part of it holding them all): the
// server stops asking for a while instead of being woken at once for nothing,
// and the client waiting is served once descriptors are free again.
TEST_F(RunningCopyStorm, OutOfDescriptorsTheServerPausesAndServesTheWaitingClientLater)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP()
        << "the sanitizers' runtime opens files of its own to check a call (the process's memory map): "
           "out of descriptors, it takes every checked call for a broken one";
#endif
    RunningCopy copy;
    ASSERT_TRUE(copy.Listen(Channel()));
    QSignalSpy received(&copy, &RunningCopy::LinkReceived);
    QLocalSocket client;
    client.connectToServer(Channel());
    ASSERT_TRUE(client.waitForConnected(5000));
    client.write("tel:557\n");
    ASSERT_TRUE(client.waitForBytesWritten(5000));

    rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    // No descriptor free: the lowest free one is above the limit.
    const int probe = ::dup(0);
    ASSERT_GE(probe, 0);
    ::close(probe);
    rlimit none = before;
    none.rlim_cur = static_cast<rlim_t>(probe);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    rusage start {};
    ::getrusage(RUSAGE_SELF, &start);
    QTest::qWait(500);
    rusage end {};
    ::getrusage(RUSAGE_SELF, &end);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    const auto cpuMs = [](const rusage& u) {
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000
            + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
    };
    // Woken at once for every turn, the loop would use the processor the
    // whole time.
    EXPECT_LT(cpuMs(end) - cpuMs(start), 250) << "the server kept trying while out of descriptors";
    EXPECT_EQ(received.count(), 0);

    ASSERT_TRUE(received.wait(3000)) << "the waiting client was never served";
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("tel:557"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.bytesAvailable() >= 6; }, 3000));
    EXPECT_EQ(client.readAll(), QByteArray("taken\n"));
}

// Another user made the runtime folder Qt would use first (in a shared
// /tmp): Qt refuses it, and the channel lives in a folder of the user's home
// that only the user may enter, so links still reach the running copy.
TEST(RunningCopyChannel, AnotherUsersRuntimeFolderIsNotUsedAndTheChannelLivesInTheHome)
{
    TempFolder temp;
    TempFolder home;
    TempFolder program;
    // Where Qt puts the runtime folder without XDG_RUNTIME_DIR.
    const passwd* me = ::getpwuid(::getuid());
    ASSERT_NE(me, nullptr);
    const std::string planted = temp.Path() + "runtime-" + me->pw_name;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(planted)));
    if (::chown(planted.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "another user's folder can only be made by root here";
    QFile::setPermissions(QString::fromStdString(planted),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::WriteOther
            | QFile::ExeOther);
    const test::ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    const test::ScopedEnvironment tmp("TMPDIR", temp.Path());
    const test::ScopedEnvironment user("HOME", home.Path());

    const QString channel = RunningCopy::ChannelName(program.Path());
    ASSERT_FALSE(channel.isEmpty()) << "no channel: every link would open another window";
    EXPECT_TRUE(channel.startsWith(QString::fromStdString(home.Path()))) << channel.toStdString();
    const QFileInfo folder(QFileInfo(channel).path());
    EXPECT_EQ(folder.ownerId(), ::getuid());
    EXPECT_EQ(folder.permissions()
            & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther | QFile::ReadGroup | QFile::WriteGroup
                | QFile::ExeGroup),
        QFile::Permissions());
    EXPECT_EQ(RunningCopy::ChannelName(program.Path()), channel) << "the same channel for every copy";

    RunningCopy copy;
    ASSERT_TRUE(copy.Listen(channel));
    QSignalSpy received(&copy, &RunningCopy::LinkReceived);
    auto handed = std::async(std::launch::async, [&] { return RunningCopy::HandOver(channel, "tel:558"); });
    while (handed.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    EXPECT_TRUE(handed.get());
}
#endif

} // namespace
