#pragma once

// A stand-in for ModemManager on a private bus, for the mobile-modem dial
// figure: one registered voice modem, answering exactly what Tellaro asks on
// the way to a call (ObjectManager.GetManagedObjects, Properties.GetAll of
// the modem and of the call, Modem.Voice.CreateCall and DeleteCall, Call.Start
// and Hangup) with ModemManager's own names, signatures and values. It runs
// on a thread of its own, so the time a CreateCall arrives is taken when the
// bus hands the message over, whatever the window's thread is doing.

#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <memory>
#include <mutex>

class QThread;

namespace tellaro::bench {

class FakeModemManager
{
public:
    // Owns org.freedesktop.ModemManager1 on the bus at address (its own
    // connection). Ready() is false when the bus or the name could not be had.
    explicit FakeModemManager(const QString& address);
    ~FakeModemManager();
    FakeModemManager(const FakeModemManager&) = delete;
    FakeModemManager& operator=(const FakeModemManager&) = delete;

    bool Ready() const { return m_ready; }

    struct Calls
    {
        int created = 0; // CreateCall received
        int deleted = 0; // DeleteCall received
        std::chrono::steady_clock::time_point lastCreated {};
        QString lastNumber;
    };
    Calls Received() const;

    // From the stand-in's thread, one signal after the other as
    // ModemManager announces modems it finds: InterfacesAdded for count
    // voice modems more (their paths after the first modem's), or
    // InterfacesRemoved for all of those. Returns at once.
    void Announce(int count);
    void Withdraw();

private:
    class Object;

    QString m_connectionName;
    std::unique_ptr<QThread> m_thread;
    Object* m_object = nullptr;
    bool m_ready = false;
    mutable std::mutex m_mutex;
    Calls m_calls;
    int m_announced = 0; // on the stand-in's thread
};

} // namespace tellaro::bench
