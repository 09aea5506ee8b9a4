// Many modems: 2,000 voice modems announced one by one on the bus (one
// InterfacesAdded each, as ModemManager sends them), from the first signal
// sent to the main window's port box listing them all; and the longest time
// the window's event loop was kept from its next turn meanwhile (a freeze
// over 100 ms is one a user feels). The bus is a private dbus-daemon; the
// announcing peer is the stand-in for ModemManager on a thread of this
// process. Each iteration withdraws the modems again before the next, untimed.
#include "bench/BenchSupport.h"
#include "bench/FakeModemManager.h"
#include "ipc/ModemManagerLineSource.h"
#include "support/ProgramWindowsWithFakes.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

namespace tellaro::bench {

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr int Modems = 2000;

bool RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return done();
}

QString StartBus(QProcess& daemon)
{
    daemon.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
            QStringLiteral("--print-address=1") });
    if (!daemon.waitForStarted(10000))
        return {};
    QDeadlineTimer deadline(10000);
    while (!daemon.canReadLine() && !deadline.hasExpired())
        daemon.waitForReadyRead(100);
    return QString::fromUtf8(daemon.readLine()).trimmed();
}

void ManyModems_Tellaro(benchmark::State& state)
{
    QProcess daemon;
    const QString address = StartBus(daemon);
    if (address.isEmpty()) {
        state.SkipWithError("no private bus (dbus-daemon, Debian: dbus-daemon)");
        return;
    }
    double longestPass = 0;
    {
        FakeModemManager modemManager(address);
        const QString connectionName = QStringLiteral("bench-many-modems");
        {
            std::optional<ipc::ModemManagerLineSource> source;
            if (modemManager.Ready())
                source.emplace(QDBusConnection::connectToBus(address, connectionName),
                    ipc::ModemManagerLineSource::Limits {});
            test::ProgramWindowsWithFakes windows;
            QComboBox* box = nullptr;
            if (!source) {
                state.SkipWithError("the stand-in could not take ModemManager's name on the bus");
            } else {
                windows.lineSources = { &*source };
                windows.Create(Folder("small"));
                windows.Start();
                box = windows.main->findChild<QComboBox*>(QStringLiteral("MyComPortCb"));
                // The stand-in's own modem listed: the box's items before the flood.
                if (!RunUntil([&] { return source->Loaded() && !source->LineNames().empty(); }, 10000))
                    state.SkipWithError("the line source listed no modem");
                QCoreApplication::processEvents();
            }
            const int before = box ? box->count() : 0;
            // Each turn of the event loop passes this timer; the longest gap
            // between two is the longest the window could not react.
            QTimer turn;
            turn.setInterval(0);
            SteadyClock::time_point lastTurn = SteadyClock::now();
            double longest = 0;
            QObject::connect(&turn, &QTimer::timeout, [&] {
                const auto now = SteadyClock::now();
                longest = std::max(longest, Seconds(now - lastTurn));
                lastTurn = now;
            });
            for (auto _ : state) {
                if (!box)
                    break;
                longest = 0;
                lastTurn = SteadyClock::now();
                turn.start();
                const auto start = SteadyClock::now();
                modemManager.Announce(Modems);
                if (!RunUntil([&] { return box->count() >= before + Modems; }, 120000)) {
                    state.SkipWithError("the port box did not list every modem");
                    break;
                }
                state.SetIterationTime(Seconds(SteadyClock::now() - start));
                turn.stop();
                longestPass = std::max(longestPass, longest);
                modemManager.Withdraw();
                if (!RunUntil([&] { return box->count() == before; }, 120000)) {
                    state.SkipWithError("the modems did not leave the port box");
                    break;
                }
            }
        }
        QDBusConnection::disconnectFromBus(connectionName);
    }
    state.counters["longest_pass_ms"] = longestPass * 1000;
    daemon.terminate();
    daemon.waitForFinished(5000);
}

} // namespace

BENCHMARK(ManyModems_Tellaro)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace tellaro::bench
