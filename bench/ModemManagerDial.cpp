// Mobile-modem dial: a ModemManager line's Dial to the CreateCall of
// org.freedesktop.ModemManager1.Modem.Voice received by the bus peer. The
// bus is a private dbus-daemon this benchmark starts; the peer a stand-in for
// ModemManager on a thread of this process, so the figure is Tellaro's: its
// reading of the modem's state (one round trip), the CreateCall and the two
// passes through the bus daemon. Each iteration is a new call on a registered
// modem; it is hung up and its call object deleted before the next.
#include "bench/BenchSupport.h"
#include "bench/FakeModemManager.h"
#include "dialer/CallProgress.h"
#include "ipc/ModemManagerLineSource.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace tellaro::bench {

namespace {

// Runs the event loop until done() holds or the time is up; done()'s answer.
bool RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return done();
}

// Starts a session-configured dbus-daemon; its address, or empty.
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

void MobileModemDial_Tellaro(benchmark::State& state)
{
    QProcess daemon;
    const QString address = StartBus(daemon);
    if (address.isEmpty()) {
        state.SkipWithError("no private bus (dbus-daemon, Debian: dbus-daemon)");
        return;
    }
    {
        FakeModemManager modemManager(address);
        const QString connectionName = QStringLiteral("bench-tellaro");
        {
            std::optional<ipc::ModemManagerLineSource> source;
            if (modemManager.Ready())
                source.emplace(QDBusConnection::connectToBus(address, connectionName),
                    ipc::ModemManagerLineSource::Limits {});
            ICallLine* line = nullptr;
            if (!source)
                state.SkipWithError("the stand-in could not take ModemManager's name on the bus");
            else if (!RunUntil([&] { return source->Loaded(); }, 10000) || source->LineNames().empty())
                state.SkipWithError("the line source listed no modem");
            else
                line = source->FindLine(source->LineNames().front());
            for (auto _ : state) {
                if (!line)
                    break;
                const int before = modemManager.Received().created;
                CallProgress progress;
                const auto start = std::chrono::steady_clock::now();
                line->Dial("0190 5678", progress);
                if (!RunUntil([&] { return modemManager.Received().created > before; }, 5000)) {
                    state.SkipWithError(("no CreateCall arrived: " + progress.Message()).c_str());
                    break;
                }
                const FakeModemManager::Calls received = modemManager.Received();
                if (received.lastNumber != QLatin1String("01905678")) {
                    state.SkipWithError(
                        ("CreateCall for another number: " + received.lastNumber.toStdString()).c_str());
                    break;
                }
                state.SetIterationTime(Seconds(received.lastCreated - start));
                // The call comes up (started, ringing), is hung up and its
                // object deleted before the next call.
                RunUntil([&] { return progress.State() == CallState::Ringing; }, 5000);
                line->HangUp();
                if (!RunUntil([&] { return modemManager.Received().deleted >= received.created; }, 5000)) {
                    state.SkipWithError("the call object was not deleted");
                    break;
                }
            }
        }
        QDBusConnection::disconnectFromBus(connectionName);
    }
    daemon.terminate();
    daemon.waitForFinished(5000);
}

} // namespace

BENCHMARK(MobileModemDial_Tellaro)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

} // namespace tellaro::bench
