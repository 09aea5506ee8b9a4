#pragma once

#include "dialer/ISerialPortOpener.h"
#include "dialer/ListeningSockets.h"
#include "dialer/MobileModem.h"
#include "dialer/MobileModemReadiness.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tellaro {

// Whether a line of the port box could place a call now, as
// `tellaro --check-lines` reports it.
enum class LineReadiness
{
    Ready,
    NotReady,
    CannotTell, // this system does not show it, or the check failed (failed)
};

// One entry of the report: a port-box item, or ModemManager before its
// modems.
struct LineCheck
{
    std::string item; // the port-box text (UTF-8), or "ModemManager"
    LineReadiness readiness = LineReadiness::CannotTell;
    // Shown after the item instead of the readiness's word ("running on the
    // system bus").
    std::string status;
    // What was found and, when not ready, why and what to do: each a
    // paragraph, possibly of several lines.
    std::vector<std::string> details;
    // A line that is ready but should not be left so (a control port open
    // to other computers).
    std::string warning;
    // The check itself went wrong (an answer that did not come in time, or
    // could not be read): the report ends with exit status 1.
    bool failed = false;
};

// The desktop's program for tel: links, as far as this system tells.
struct TelHandler
{
    bool known = false; // false: this system names none before a call is handed over
    // known: the program, as the desktop names it (a desktop file ID, or on
    // Windows the command line the registry holds); empty when none.
    std::string program;
    bool isTellaro = false; // the program is Tellaro itself
};

// What ModemManager's bus said of its modems.
struct ModemManagerFindings
{
    std::string bus; // "system bus", "session bus"
    bool busReached = false; // false: the bus itself is not there
    // The bus answered with an error instead of the modems.
    std::string errorName;
    std::string errorMessage;
    int limitSeconds = 0; // of the question, for an answer that did not come
    // An answer that came but could not be read (UnexpectedReplyMessage).
    std::string problem;
    // Otherwise the voice modems and the state of each.
    struct Modem
    {
        MobileModem modem;
        MobileModemStatus status;
    };
    std::vector<Modem> modems;
};

// Reads the socket tables for a control port (ListeningSockets'
// ServingOnThisComputer on the real system).
using ListenerTables
    = std::function<std::optional<ListeningSockets>(std::string_view host, std::uint16_t port)>;

struct LineCheckInputs
{
    std::string programFolder; // ends with a separator
    const ISerialPortOpener* ports = nullptr; // COM1 to COM4 are looked at through it
    TelHandler telHandler;
    // The SIP line's port-box text, the value of TELLARO_BARESIP (nullptr:
    // unset) and the listening sockets.
    std::string baresipItem;
    const char* baresipVariable = nullptr;
    ListenerTables tables;
    // Nothing where this system has no ModemManager: no such entry then.
    std::optional<ModemManagerFindings> modemManager;
};

// Every line of the port box in the box's order (COM1 to COM4, "Phone app",
// "SIP (baresip)", then ModemManager and its voice modems by their
// port-box texts), each with its readiness and why. A COM port whose device
// is one of a modem's ports counts as that modem's, as a dial refuses it.
// Nothing is dialled, sent or kept: serial ports are opened and closed again
// (ISerialPortOpener::Check), baresip's control port is only looked up in
// the socket tables (a connection would take it from a call under way).
std::vector<LineCheck> CheckLines(const LineCheckInputs& inputs);

// The report as printed (UTF-8, lines ending in a line feed): per entry its
// item and readiness ("COM3: ready"), then each detail and the warning,
// every line indented by two blanks.
std::string LineCheckText(std::span<const LineCheck> checks);

// 0 when every check could be made, whatever the lines' readiness; 1 when
// one failed.
int LineCheckExitStatus(std::span<const LineCheck> checks);

} // namespace tellaro
