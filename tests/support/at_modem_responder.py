#!/usr/bin/env python3
"""A mobile modem and its radio network, played over the AT protocol.

ModemManager in its test mode (--test-session --test-enable --test-no-udev)
takes a modem whose AT port is a Unix socket in the abstract namespace
(org.freedesktop.ModemManager1.Test.SetProfile with the port
"abstract:NAME"). This script listens on that socket and answers what
ModemManager sends while it probes, enables and calls: the identification,
the SIM's PIN state, the registration, and the voice commands (ATD..;,
AT+CLCC polling, AT+CHUP / AT+CHLD, the in-call result codes NO CARRIER and
NO ANSWER). The scenario says how the far end and the network behave.

Nothing here touches a device: the only port is the socket.

Usage: at_modem_responder.py --socket abstract:NAME [--scenario S] [options]
Scenarios:
  answer         the far end answers after --answer-after seconds and hangs up
                 --hang-up-after seconds later (0: never; this side hangs up)
  busy           the network says BUSY --busy-after seconds into the dial
                 (as modems do: the dial itself is answered OK); with
                 --ring-before-busy the far end rings first and then
                 rejects the call (a callee that presses "busy")
  no-answer      it rings for --answer-after seconds, then NO ANSWER
  sim-locked     the SIM asks for its PIN
  not-registered the modem finds no network
  vanish         as answer, but the modem goes away (the socket closes)
                 --vanish-after seconds after the answer
--ready FILE is written once the socket listens; --log FILE gets every
command and answer.
"""

import argparse
import selectors
import signal
import socket
import sys
import time

OK = "\r\nOK\r\n"
ERROR = "\r\nERROR\r\n"


class Call:
    def __init__(self, number, started):
        self.number = number
        self.started = started
        self.answered_at = None


class Modem:
    def __init__(self, args):
        self.args = args
        self.call = None
        self.vanished = False
        self.log_file = open(args.log, "a", buffering=1) if args.log else None
        self.clients = []
        self.pending_urcs = []

    def log(self, text):
        if self.log_file:
            self.log_file.write("%.2f %s\n" % (time.monotonic(), text))

    def fixed_answers(self):
        a = self.args
        registered = "1" if a.scenario != "not-registered" else "0"
        pin = "SIM PIN" if a.scenario == "sim-locked" else "READY"
        return {
            "AT": OK, "ATE0": OK, "ATE1": OK, "ATV1": OK, "AT+CMEE=1": OK, "ATX4": OK, "AT&C1": OK,
            "AT+IFC=1,1": OK, "ATZ": OK,
            "AT+GCAP": "\r\n+GCAP: +CGSM +DS +ES\r\n" + OK,
            "ATI": "\r\nManufacturer: %s\r\nModel: %s\r\nRevision: 1.0\r\nIMEI: %s\r\n" % (
                a.manufacturer, a.model, a.imei) + OK,
            "AT+CGMI": "\r\n%s\r\n" % a.manufacturer + OK,
            "AT+GMI": "\r\n%s\r\n" % a.manufacturer + OK,
            "AT+CGMM": "\r\n%s\r\n" % a.model + OK,
            "AT+GMM": "\r\n%s\r\n" % a.model + OK,
            "AT+CGMR": "\r\n1.0\r\n" + OK,
            "AT+CGSN": "\r\n%s\r\n" % a.imei + OK,
            "AT+CIMI": "\r\n998899889988997\r\n" + OK,
            "AT+WS46=?": "\r\n+WS46: (12,22)\r\n" + OK,
            "AT+CGDCONT=?": '\r\n+CGDCONT: (1-11),"IP",,,(0-2),(0-3)\r\n' + OK,
            "AT+CLCK=?": '\r\n+CLCK: ("SC","FD")\r\n' + OK,
            'AT+CLCK="SC",2': "\r\n+CLCK: 1\r\n" + OK,
            "AT+CFUN?": "\r\n+CFUN: 1\r\n" + OK,
            "AT+CFUN=1": OK,
            "AT+CSCS=?": '\r\n+CSCS: ("IRA","GSM")\r\n' + OK,
            'AT+CSCS="IRA"': OK, 'AT+CSCS="GSM"': OK,
            "AT+CSCS?": '\r\n+CSCS: "IRA"\r\n' + OK,
            "AT+CPIN?": "\r\n+CPIN: %s\r\n" % pin + OK,
            "AT+CREG=2": OK, "AT+CGREG=2": OK, "AT+CREG=0": OK, "AT+CGREG=0": OK,
            "AT+CREG?": '\r\n+CREG: 2,%s,"1234","001122BB"\r\n' % registered + OK,
            "AT+CGREG?": '\r\n+CGREG: 2,%s,"31C5","0083F7CD"\r\n' % registered + OK,
            "AT+COPS=3,2;+COPS?": '\r\n+COPS: 0,2,"21401",2\r\n' + OK,
            "AT+COPS=3,0;+COPS?": '\r\n+COPS: 0,0,"Test Net"\r\n' + OK,
            "AT+COPS=3,2": OK, "AT+COPS=3,0": OK,
            "AT+COPS?": '\r\n+COPS: 0,0,"Test Net",2\r\n' + OK,
            "AT+CSQ": "\r\n+CSQ: 17,99\r\n" + OK,
            # Voice: ATH tells ModemManager the modem carries voice, +CLCC
            # that it can poll the call list.
            "ATH": OK, "AT+CLCC=?": OK,
            "AT+CLIP=1": OK, "AT+CLIP=0": OK, "AT+CRC=1": OK, "AT+CRC=0": OK,
            "AT+CCWA=1": OK, "AT+CCWA=0": OK,
        }

    # The call as the network sees it now: None (no call), "dialing",
    # "alerting", "active".
    def call_stage(self, now):
        c = self.call
        if c is None:
            return None
        a = self.args
        if c.answered_at is not None:
            return "active"
        if now - c.started < 1.0 or (a.scenario == "busy" and not a.ring_before_busy):
            return "dialing"
        return "alerting"

    def advance(self, now):
        """The network's side: answers, rings out, hangs up, vanishes."""
        c = self.call
        a = self.args
        if c is None:
            return
        if c.answered_at is None:
            if a.scenario in ("answer", "vanish") and now - c.started >= a.answer_after:
                c.answered_at = now
                self.log("far end answers")
            elif a.scenario == "busy" and now - c.started >= a.busy_after:
                self.log("far end is busy")
                self.call = None
                self.urc("\r\nBUSY\r\n")
            elif a.scenario == "no-answer" and now - c.started >= a.answer_after:
                self.log("far end does not answer")
                self.call = None
                self.urc("\r\nNO ANSWER\r\n")
            return
        if a.scenario == "vanish" and now - c.answered_at >= a.vanish_after:
            self.log("modem vanishes")
            self.vanished = True
            return
        if a.scenario == "answer" and a.hang_up_after > 0 and now - c.answered_at >= a.hang_up_after:
            self.log("far end hangs up")
            self.call = None
            self.urc("\r\nNO CARRIER\r\n")

    def urc(self, text):
        self.pending_urcs.append(text)

    def answer(self, command, now):
        upper = command.upper()
        if upper.startswith("ATD") and upper.endswith(";"):
            if self.call is not None:
                return ERROR
            if self.args.scenario in ("sim-locked", "not-registered"):
                return "\r\nNO CARRIER\r\n"
            self.call = Call(command[3:-1], now)
            self.log("dialling " + self.call.number)
            return OK
        if upper == "AT+CLCC":
            stage = self.call_stage(now)
            if stage is None:
                return OK
            stat = {"active": 0, "dialing": 2, "alerting": 3}[stage]
            return '\r\n+CLCC: 1,0,%d,0,0,"%s",129\r\n' % (stat, self.call.number) + OK
        if upper in ("AT+CHUP", "ATH") or upper.startswith("AT+CHLD=1"):
            if self.call is not None:
                self.log("this side hangs up")
            self.call = None
            return OK
        return self.fixed_answers().get(upper, ERROR)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--socket", required=True, help="abstract:NAME, as given to SetProfile")
    p.add_argument("--scenario", default="answer",
                   choices=["answer", "busy", "no-answer", "sim-locked", "not-registered", "vanish"])
    p.add_argument("--answer-after", type=float, default=3.0)
    p.add_argument("--hang-up-after", type=float, default=3.0)
    p.add_argument("--vanish-after", type=float, default=2.0)
    p.add_argument("--busy-after", type=float, default=1.5)
    p.add_argument("--ring-before-busy", action="store_true")
    p.add_argument("--model", default="Acme Voice 4G")
    p.add_argument("--manufacturer", default="Acme")
    p.add_argument("--imei", default="356938035647518")
    p.add_argument("--ready")
    p.add_argument("--log")
    args = p.parse_args()
    if not args.socket.startswith("abstract:"):
        p.error("the socket must be abstract:NAME")

    modem = Modem(args)
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    # ModemManager connects to the abstract name spelt with its prefix.
    listener.bind("\0" + args.socket)
    listener.listen(4)
    listener.setblocking(False)
    sel = selectors.DefaultSelector()
    sel.register(listener, selectors.EVENT_READ, None)
    buffers = {}

    stopping = []
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(True))
    signal.signal(signal.SIGINT, lambda *_: stopping.append(True))
    if args.ready:
        with open(args.ready, "w") as f:
            f.write("listening\n")
    modem.log("listening on " + args.socket)

    def close(conn):
        sel.unregister(conn)
        buffers.pop(conn, None)
        conn.close()

    while not stopping:
        for key, _ in sel.select(timeout=0.1):
            if key.fileobj is listener:
                conn, _ = listener.accept()
                conn.setblocking(False)
                sel.register(conn, selectors.EVENT_READ, None)
                buffers[conn] = b""
                modem.log("connected")
                continue
            conn = key.fileobj
            try:
                data = conn.recv(4096)
            except OSError:
                data = b""
            if not data:
                modem.log("disconnected")
                close(conn)
                continue
            buffers[conn] += data
            while True:
                buf = buffers[conn]
                ends = [i for i in (buf.find(b"\r"), buf.find(b"\n")) if i >= 0]
                if not ends:
                    break
                end = min(ends)
                line = buf[:end].decode("latin-1").strip()
                buffers[conn] = buf[end + 1:]
                if not line:
                    continue
                reply = modem.answer(line, time.monotonic())
                modem.log("<- %r -> %r" % (line, reply))
                try:
                    conn.sendall(reply.encode("latin-1"))
                except OSError:
                    pass
        modem.advance(time.monotonic())
        if modem.vanished:
            break
        while modem.pending_urcs:
            urc = modem.pending_urcs.pop(0)
            modem.log("URC %r" % urc)
            for conn in list(buffers):
                try:
                    conn.sendall(urc.encode("latin-1"))
                except OSError:
                    pass

    for conn in list(buffers):
        close(conn)
    listener.close()
    modem.log("stopped")
    return 0


if __name__ == "__main__":
    sys.exit(main())
