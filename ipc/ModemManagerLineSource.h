#pragma once

#include "dialer/ICallLineSource.h"
#include "dialer/MobileModemList.h"

#include <QDBusConnection>
#include <QObject>

#include <map>
#include <memory>
#include <string>

class QDBusMessage;
class QDBusServiceWatcher;
class QTimer;

namespace tellaro::ipc {

class ModemManagerLine;

// The voice modems ModemManager manages, as lines of the port box. Follows
// ModemManager's object manager (InterfacesAdded, InterfacesRemoved) and
// ModemManager itself coming and going on the bus; only modems with the
// Voice interface are listed. Every bus call is asynchronous with a time
// limit: the list is filled after start-up, never holding it up. Every
// answer and signal has its type checked before it is read: an answer of
// another type is left unread (a signal of another type is dropped; a list
// of another type counts as ModemManager absent, and a dial says why).
//
// The changed handler runs once per turn of the event loop at most, after
// the bus's news of that turn: a flood of modems announced one by one
// rebuilds the port box once, not once per modem.
//
// The bus is the system bus; TELLARO_MODEMMANAGER_BUS=session makes it the
// session bus (ModemManager's test mode runs there).
class ModemManagerLineSource : public QObject, public ICallLineSource
{
    Q_OBJECT
public:
    // How long each kind of wait may take (milliseconds).
    struct Limits
    {
        int reply = 25000; // any method call
        int enable = 60000; // Modem.Enable: a modem powers up its radio
        int ready = 30000; // an enabled modem finding its network
        int start = 100000; // Call.Start: some modems answer the dial only once the far end does
    };

    // Looks at the bus once the event loop runs.
    explicit ModemManagerLineSource(QObject* parent = nullptr);
    ModemManagerLineSource(QDBusConnection connection, Limits limits, QObject* parent = nullptr);
    ~ModemManagerLineSource() override;

    // The connection the environment names (see above); not connected when
    // that bus is not there.
    static QDBusConnection EnvironmentBus();
    // True when the environment names the session bus.
    static bool OnSessionBus();

    // ICallLineSource
    std::vector<AnsiString> LineNames() const override;
    // A listed modem's line; also a line for a text of the modems' form
    // ("Model (1234)") while its modem is not listed, so that a modem kept
    // in the settings says why it cannot dial (ModemManager absent, the
    // modem not plugged in) or dials once the list has come.
    ICallLine* FindLine(const AnsiString& name) override;
    void SetChangedHandler(std::function<void()> changed) override;
    AnsiString LineHoldingDevice(const std::string& devicePath) const override;

    // For the lines.
    QDBusConnection Connection() const { return m_connection; }
    const Limits& TimeLimits() const { return m_limits; }
    // False until the first answer about the modems came (or ModemManager
    // is known to be absent).
    bool Loaded() const { return m_loaded; }
    // True when ModemManager answered the last time it was asked.
    bool ModemManagerPresent() const { return m_present; }
    // Why ModemManager counts as absent although it answered (its list was
    // of another type than its interface defines); empty otherwise.
    const std::string& Problem() const { return m_problem; }
    // See MobileModemList::FindByLineName.
    const MobileModem* FindModem(const AnsiString& name, bool* ambiguous = nullptr) const
    {
        return m_modems.FindByLineName(name, ambiguous);
    }

signals:
    // The first answer about the modems came, or ModemManager's presence
    // changed.
    void LoadedChanged();
    // The modem at this object path left (or ModemManager did).
    void ModemRemoved(const QString& objectPath);

private slots:
    void OnInterfacesAdded(const QDBusMessage& message);
    void OnInterfacesRemoved(const QDBusMessage& message);

private:
    void MakeChangedTimer();
    void Connect();
    void LoadModems();
    void ModemManagerLeft();
    // Records what the bus says of the object at path (its interfaces and
    // their properties); true when the port box's list changed.
    bool TakeObject(const QString& path, const QMap<QString, QVariantMap>& interfaces);
    bool DropObject(const QString& path);
    // The list changed: the handler runs once the event loop has handed over
    // what else the bus sent meanwhile.
    void Changed();

    QDBusConnection m_connection;
    Limits m_limits;
    QDBusServiceWatcher* m_watcher = nullptr;
    MobileModemList m_modems;
    // What is known of modems whose Voice interface has not come (yet).
    std::map<QString, MobileModem> m_withoutVoice;
    std::map<AnsiString, std::unique_ptr<ModemManagerLine>> m_lines;
    std::function<void()> m_changed;
    QTimer* m_changedLater = nullptr;
    std::string m_problem;
    bool m_loaded = false;
    bool m_present = false;
    unsigned m_generation = 0; // drops answers to an earlier load
};

} // namespace tellaro::ipc
