#pragma once

#include "dialer/MobileModem.h"
#include "dialer/MobileModemReadiness.h"

#include <QDBusMessage>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <string>
#include <string_view>

namespace tellaro::ipc {

// The readers of what ModemManager sends: each looks at the D-Bus type of
// the message's arguments (its signature) first and reads them only when it
// is the type ModemManager's interface defines. Any other type (a peer on
// the session bus may send anything, of any size) is left unread: the
// reader returns false with `error` saying what came (UnexpectedReplyMessage).
// Values inside the properties' variants are read only when they have the
// type of ModemManager's interface; a value of another type counts as
// absent. No reader can crash on what it is given.

// An object's interfaces, each with its properties.
using InterfaceProperties = QMap<QString, QVariantMap>;

inline constexpr std::string_view ManagedObjectsType = "a{oa{sa{sv}}}";
inline constexpr std::string_view InterfacesAddedType = "oa{sa{sv}}";
inline constexpr std::string_view InterfacesRemovedType = "oas";
inline constexpr std::string_view PropertiesType = "a{sv}";
inline constexpr std::string_view ObjectPathType = "o";

// ObjectManager.GetManagedObjects' answer: every object and its interfaces.
bool ReadManagedObjects(
    const QDBusMessage& message, std::map<QString, InterfaceProperties>& objects, std::string& error);
// ObjectManager.InterfacesAdded: the object and the interfaces it gained.
bool ReadInterfacesAdded(
    const QDBusMessage& message, QString& path, InterfaceProperties& interfaces, std::string& error);
// ObjectManager.InterfacesRemoved: the object and the interfaces it lost.
bool ReadInterfacesRemoved(
    const QDBusMessage& message, QString& path, QStringList& interfaces, std::string& error);
// Properties.GetAll's answer; what names the call in the message.
bool ReadProperties(
    const QDBusMessage& message, std::string_view what, QVariantMap& properties, std::string& error);
// An answer that is one object path (Voice.CreateCall's).
bool ReadObjectPath(const QDBusMessage& message, std::string_view what, QString& path, std::string& error);

// True for the object path of one of ModemManager's modems
// ("/org/freedesktop/ModemManager1/Modem/0").
bool IsModemObjectPath(const QString& path);

// The Modem interface's properties as the port box and the dial use them.
MobileModem ModemFromProperties(const QString& path, const QVariantMap& modem);
MobileModemStatus ModemStatusFromProperties(const QVariantMap& modem);

// The Call interface's State and StateReason (MMCallState,
// MMCallStateReason); 0 (unknown) when absent.
struct MobileCallStatus
{
    int state = 0;
    int reason = 0;
};
MobileCallStatus CallStatusFromProperties(const QVariantMap& call);

} // namespace tellaro::ipc
