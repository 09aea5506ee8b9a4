#pragma once

#include "dialer/ICallLine.h"
#include "dialer/MobileCallCourse.h"
#include "dialer/MobileModemReadiness.h"
#include "dialer/ModemManagerMessages.h"

#include <QObject>
#include <QString>

#include <optional>
#include <string>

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
// Modem.Voice.CreateCall and starts it with Call.Start at once. The call is
// reported placed (Dialling) as soon as CreateCall returned it, whether or
// not Start is answered (some modems answer it only once the far end does),
// so the call window and its Stop show while the call is dialled. The call's
// StateChanged signal, its State property (read once the call started) and
// the answer to Start drive the progress (dialer/MobileCallCourse). HangUp
// sends Call.Hangup while the call is up; the call object is deleted
// (Voice.DeleteCall) once the call is over. The modem leaving ends the call
// as LineGone. Every answer's type is checked before it is read.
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
    // Where the dial stands; Idle between calls.
    enum class Stage
    {
        Idle,
        AwaitingList, // the source has not heard from ModemManager yet
        ReadingModem, // the modem's state is read; it was not enabled by this dial
        Enabling, // Modem.Enable sent, or answered and the state read again
        AwaitingModem, // watching the modem's StateChanged, within the ready limit
        AwaitingEnabledModem, // the same after this dial enabled it: it is not enabled again
        Creating, // Voice.CreateCall sent
        Calling, // the call exists (m_callPath): its course follows it
    };

    void MoveTo(Stage stage);
    void Begin();
    void ReadModemState();
    void Consider(const MobileModemStatus& status);
    void EnableModem();
    void WaitForModem();
    void CreateCall();
    void StartCall();
    void ReadCallState();
    void OnModemRemoved(const QString& objectPath);
    // A bus call failed: says why (ModemManager's own words when it
    // refused), and ends the call.
    void Failed(
        const QDBusMessage& error, int timeoutMs, ModemManagerRequest request = ModemManagerRequest::Call);
    void Fail(std::string message);
    // After every report: tidies up once the progress ended.
    void AfterReport();
    enum class CallObject
    {
        Delete, // the call is over: its object goes
        Keep, // hung up here (deleted once hung up), or gone with the modem
    };
    // Back to Idle: the watches end, answers still on their way are dropped.
    void Finish(CallObject callObject);
    void WatchCall(bool watch);
    void DeleteCallObject(const QString& modemPath, const QString& callPath);
    // True when a reply for attempt still belongs to the current dial.
    bool Current(unsigned attempt) const { return attempt == m_attempt && m_stage != Stage::Idle; }

    ModemManagerLineSource& m_source;
    AnsiString m_name;
    Stage m_stage = Stage::Idle;
    CallProgress* m_progress = nullptr; // the call's, while not Idle
    std::optional<MobileCallCourse> m_course; // Calling only
    std::string m_number; // as the modem dials it
    QString m_modemPath;
    QString m_callPath; // Calling: the call, to watch, hang up and delete
    MobileModemStatus m_status;
    QTimer* m_wait = nullptr;
    unsigned m_attempt = 0;
};

} // namespace tellaro::ipc
