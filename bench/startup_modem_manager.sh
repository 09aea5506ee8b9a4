#!/usr/bin/env bash
# Start-up with ModemManager on the bus Tellaro looks at, and with it absent.
# Run by bench/run.sh inside a session bus of its own (dbus-run-session);
# TELLARO_MODEMMANAGER_BUS=session points Tellaro at that bus. ModemManager
# runs in its test mode with one voice modem, the scripted AT responder of the
# tests on an abstract socket (nothing touches a device), for the first
# STARTUP_RUNS rounds of Tellaro and the bare window with one label; then it
# is stopped, and as many rounds again run without it. Results go to
# $WORK/startup.mm.<name> and $WORK/startup.nomm.<name>.
#
# Needs from run.sh (environment): WORK BIN STARTUP_RUNS REPO, and the
# functions timed and startup_runs.
set -euo pipefail
: "${WORK:?}" "${BIN:?}" "${STARTUP_RUNS:?}" "${REPO:?}"
# The bus's own programs write to this script's output: what it says itself
# goes to a file of its own, which run.sh shows.
log() { printf '[%s] %s\n' "$(date +%H:%M:%S)" "$*" >>"$WORK/startup-mm.status"; }

export TELLARO_MODEMMANAGER_BUS=session
MODEM_MANAGER=/usr/sbin/ModemManager
RESPONDER=$REPO/tests/support/at_modem_responder.py
PROGRAMS=$WORK/startup-mm.programs
{
    printf 'tellaro\t%s\n' "$WORK/small/tellaro"
    printf 'label\t%s\n' "$BIN/bench_bare_window --label"
} >"$PROGRAMS"

MM_PID=
RESPONDER_PID=
stop() {
    local pid
    for pid in "$MM_PID" "$RESPONDER_PID"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    MM_PID=
    RESPONDER_PID=
}
trap stop EXIT
mm() {
    dbus-send --session --print-reply --reply-timeout=30000 --dest=org.freedesktop.ModemManager1 "$@"
}
has_owner() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.ModemManager1 2>/dev/null | grep -q 'boolean true'
}

# ModemManager with one voice modem: true once the modem is listed with its
# Voice interface.
start_modem_manager() {
    [ -x "$MODEM_MANAGER" ] || { log "no ModemManager (Debian: modemmanager)"; return 1; }
    "$MODEM_MANAGER" --test-session --test-enable --test-no-udev >"$WORK/ModemManager.log" 2>&1 &
    MM_PID=$!
    local i
    for ((i = 0; i < 300; i++)); do
        has_owner && break
        kill -0 "$MM_PID" 2>/dev/null || { log "ModemManager ended: $(tail -n 3 "$WORK/ModemManager.log")"; return 1; }
        sleep 0.1
    done
    has_owner || { log "ModemManager did not come on the bus"; return 1; }
    local name=tellaro-bench-$$
    python3 "$RESPONDER" --socket "abstract:$name" --ready "$WORK/responder.ready" --scenario answer \
        --log "$WORK/responder.log" &
    RESPONDER_PID=$!
    for ((i = 0; i < 300; i++)); do [ -e "$WORK/responder.ready" ] && break; sleep 0.1; done
    mm /org/freedesktop/ModemManager1 org.freedesktop.ModemManager1.Test.SetProfile \
        string:"$name" string:generic array:string:"abstract:$name" >/dev/null || { log "SetProfile failed"; return 1; }
    for ((i = 0; i < 600; i++)); do
        mm /org/freedesktop/ModemManager1 org.freedesktop.DBus.ObjectManager.GetManagedObjects 2>/dev/null |
            grep -q 'org.freedesktop.ModemManager1.Modem.Voice' && return 0
        sleep 0.1
    done
    log "ModemManager listed no voice modem"
    return 1
}

if start_modem_manager; then
    log "start-up with ModemManager and one voice modem on the bus: $STARTUP_RUNS rounds"
    startup_runs .mm "$STARTUP_RUNS" "$PROGRAMS"
else
    log "start-up with ModemManager: left out"
fi
stop
for ((i = 0; i < 100; i++)); do has_owner || break; sleep 0.1; done
log "start-up with no ModemManager on the bus: $STARTUP_RUNS rounds"
startup_runs .nomm "$STARTUP_RUNS" "$PROGRAMS"
