#pragma once

#include "dialer/ICallLine.h"
#include "dialer/MobileModemReadiness.h"
#include "dialer/ModemManagerMessages.h"

#include <QObject>
#include <QString>

#include <string>
#include <string_view>

class QDBusMessage;
class QTimer;

namespace tellaro::ipc {

class ModemManagerLineSource;

// One voice modem of ModemManager as a line, known by its port-box text (its
// model and equipment identifier), so that it finds the same device again
// whatever object path it has now.
//
// A dial reads the modem's state, enables it when it is disabled and waits
// (within a limit) for it to find its network, then creates the call with
// Modem.Voice.CreateCall and starts it with Call.Start. The call's
// StateChanged signal (and its State property, read once the call started)
// drive the progress. HangUp sends Call.Hangup while the call is up; the call
// object is deleted (Voice.DeleteCall) once the call is over. The modem
// leaving ends the call as LineGone.
class ModemManagerLine : public QObject, public ICallLine
{
    Q_OBJECT
public:
    ModemManagerLine(ModemManagerLineSource& source, AnsiString name);
    ~ModemManagerLine() override;

    void Dial(const AnsiString& number, CallProgress& progress) override;
    void HangUp() override;

private slots:
    void OnCallStateChanged(int oldState, int newState, uint reason);
    void OnModemStateChanged(int oldState, int newState, uint reason);

private:
    void Begin();
    void ReadModemState();
    void Consider(const MobileModemStatus& status);
    void EnableModem();
    void WaitForModem();
    void CreateCall();
    void StartCall();
    void ReadCallState();
    void OnModemRemoved(const QString& objectPath);
    using RefusalMessage = std::string (*)(const AnsiString& lineName, std::string_view detail);
    // A bus call failed: says why (refusal words ModemManager's own error),
    // and ends the call.
    void Failed(const QDBusMessage& error, int timeoutMs, RefusalMessage refusal = CallRefusedMessage);
    void Fail(std::string message);
    // After every report: tidies up once the progress ended.
    void AfterReport();
    void StopWatchingModem();
    void DeleteCallObject(const QString& modemPath, const QString& callPath);
    // True when a reply for attempt still belongs to the current dial.
    bool Current(unsigned attempt) const { return attempt == m_attempt && m_progress; }

    ModemManagerLineSource& m_source;
    AnsiString m_name;
    CallProgress* m_progress = nullptr;
    std::string m_number; // as the modem dials it
    QString m_modemPath;
    QString m_callPath; // the call while it is to be hung up or deleted
    QString m_watchedCall; // the call whose StateChanged is connected
    MobileModemStatus m_status;
    bool m_enableTried = false;
    bool m_callRequested = false; // CreateCall sent for this dial
    bool m_watchingModem = false;
    bool m_startSent = false;
    QTimer* m_wait = nullptr;
    unsigned m_attempt = 0;
};

} // namespace tellaro::ipc
