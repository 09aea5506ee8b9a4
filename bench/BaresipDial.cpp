// SIP dial: the line's Dial to the dial command read whole at a control port
// on loopback (this process's own listener standing in for baresip, so the
// figure is Tellaro's: the connection, the check of who listens there, the
// listcalls command answered as baresip answers it with no call up, the dial
// command and the socket). Each iteration is a new call over a new
// connection, as each call is; the listener then closes, which ends the call
// before the next.
#include "bench/BenchSupport.h"
#include "dialer/CallProgress.h"
#include "ipc/BaresipLine.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace tellaro::bench {

namespace {

void SipDial_Tellaro(benchmark::State& state)
{
    QTcpServer control;
    if (!control.listen(QHostAddress::LocalHost, 0)) {
        state.SkipWithError("no loopback listener");
        return;
    }
    ::setenv("TELLARO_BARESIP", ("127.0.0.1:" + std::to_string(control.serverPort())).c_str(), 1);
    ipc::BaresipLine line;
    QByteArray received;
    std::chrono::steady_clock::time_point arrived {};
    QTcpSocket* peer = nullptr;
    QObject::connect(&control, &QTcpServer::newConnection, [&] {
        peer = control.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&, socket = peer] {
            received += socket->readAll();
            // A whole command: its netstring's closing comma.
            if (!received.endsWith(','))
                return;
            if (received.contains("\"dial\"")) {
                arrived = std::chrono::steady_clock::now();
                return;
            }
            // listcalls, which comes first: baresip 1.0's answer, echoing
            // the command's token.
            const int at = received.indexOf("\"token\":\"") + 9;
            const QByteArray token = received.mid(at, received.indexOf('"', at) - at);
            const QByteArray body
                = "{\"response\":true,\"ok\":true,\"data\":\"\\n--- Active calls (0) ---\\n\\n\","
                  "\"token\":\""
                + token + "\"}";
            socket->write(QByteArray::number(body.size()) + ":" + body + ",");
            received.clear();
        });
    });
    for (auto _ : state) {
        received.clear();
        arrived = {};
        CallProgress progress;
        const auto start = std::chrono::steady_clock::now();
        line.Dial("0190 5678", progress);
        const auto limit = start + std::chrono::seconds(5);
        while (
            arrived == std::chrono::steady_clock::time_point {} && std::chrono::steady_clock::now() < limit)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        if (arrived == std::chrono::steady_clock::time_point {} || !received.contains("\"dial\"")) {
            state.SkipWithError(("no dial command arrived: " + progress.Message()).c_str());
            break;
        }
        state.SetIterationTime(Seconds(arrived - start));
        // End the call before the next: the control port goes away.
        peer->disconnectFromHost();
        while (progress.State() != CallState::Ended
            && std::chrono::steady_clock::now() < limit + std::chrono::seconds(5))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        peer->deleteLater();
        peer = nullptr;
    }
    ::unsetenv("TELLARO_BARESIP");
}

} // namespace

BENCHMARK(SipDial_Tellaro)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

} // namespace tellaro::bench
