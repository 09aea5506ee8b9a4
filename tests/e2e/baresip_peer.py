#!/usr/bin/env python3
"""A real baresip on loopback for the end-to-end tests, and the test's hand on
its control port (ctrl_tcp), independent of Tellaro's own reader.

  baresip_peer.py config DIR SIP_PORT CONTROL_PORT ACCOUNT
      writes DIR/config and DIR/accounts: SIP and the control port on
      127.0.0.1, no sound device (baresip's sine source, its bridge device as
      player, what it hears dumped into DIR by sndfile).
  baresip_peer.py wait CONTROL_PORT SECONDS
      waits until the control port accepts a connection.
  baresip_peer.py callee CONTROL_PORT ACTION...
      takes one incoming call per ACTION, in order, over one connection (the
      control port serves one at a time): answer:RING:TALK lets it ring RING
      seconds, answers, and hangs up after TALK seconds; reject:RING lets it
      ring, then rejects it. Prints "ready" once connected, then each
      event's type as it comes.
  baresip_peer.py free-port
      prints a port on 127.0.0.1 free for TCP and UDP whose next port is free
      for TCP too (baresip's SIP listens on both, and on the next for TLS).
  baresip_peer.py listener PORT PID
      prints who listens on 127.0.0.1:PORT (TCP): "ours" when it is the
      process PID, "theirs" when another, "none" when nobody.
  baresip_peer.py closed-port FILE
      holds a port on 127.0.0.1 that refuses every connection (bound, never
      listening, so nothing else can listen there), writes it to FILE, and
      keeps it until it is ended.
"""
import json
import os
import random
import signal
import socket
import sys
import time


def config(folder, sip_port, control_port, account):
    with open(f"{folder}/config", "w") as f:
        f.write(f"""poll_method\tepoll
sip_listen\t127.0.0.1:{sip_port}
call_local_timeout\t120
audio_player\taubridge,{folder}
audio_alert\taubridge,{folder}
audio_source\tausine,440
ausrc_srate\t48000
ausrc_channels\t2
module_path\t/usr/lib/baresip/modules
module\tg711.so
module\tausine.so
module\taubridge.so
module\tsndfile.so
snd_path\t{folder}/
module_tmp\taccount.so
module_app\tmenu.so
module_app\tctrl_tcp.so
ctrl_tcp_listen\t127.0.0.1:{control_port}
""")
    with open(f"{folder}/accounts", "w") as f:
        f.write(account + "\n")
    open(f"{folder}/contacts", "w").close()


def wait(port, seconds):
    end = time.time() + seconds
    while time.time() < end:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.5).close()
            return 0
        except OSError:
            time.sleep(0.1)
    print(f"nothing listens at 127.0.0.1:{port}", file=sys.stderr)
    return 1


class Control:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
        self.buf = b""

    def command(self, command):
        body = json.dumps({"command": command, "token": "e2e"}).encode()
        self.sock.sendall(str(len(body)).encode() + b":" + body + b",")

    def next_event(self, timeout):
        """The next event's type, or None when the time is up."""
        end = time.time() + timeout
        while True:
            while b":" in self.buf:
                length, rest = self.buf.split(b":", 1)
                n = int(length)
                if len(rest) < n + 1:
                    break
                message = json.loads(rest[:n])
                self.buf = rest[n + 1:]
                if message.get("event"):
                    print(message.get("type"), message.get("param", ""), flush=True)
                    return message.get("type")
            left = end - time.time()
            if left <= 0:
                return None
            self.sock.settimeout(left)
            try:
                data = self.sock.recv(4096)
            except socket.timeout:
                return None
            if not data:
                raise SystemExit("baresip closed its control port")
            self.buf += data

    def wait_for(self, wanted, timeout=60):
        end = time.time() + timeout
        while time.time() < end:
            if self.next_event(end - time.time()) == wanted:
                return True
        raise SystemExit(f"no {wanted} within {timeout}s")

    def pause(self, seconds):
        end = time.time() + seconds
        while time.time() < end:
            self.next_event(end - time.time())


def callee(port, actions):
    control = Control(port)
    # baresip tells only the connections it has of an incoming call: the
    # test dials once this is printed, never before.
    print("ready", flush=True)
    for action in actions:
        how, ring, *talk = action.split(":")
        control.wait_for("CALL_INCOMING")
        control.pause(float(ring))
        if how == "answer":
            control.command("accept")
            control.wait_for("CALL_ESTABLISHED")
            control.pause(float(talk[0]))
        control.command("hangup")
        control.wait_for("CALL_CLOSED")
        print("done", action, flush=True)
    return 0


def free_port():
    # Below the range the system hands out to outgoing connections (and to
    # a bind to port 0), so that no connection takes the port before baresip
    # binds it; a bind here shows the port and the next are free.
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            low = int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        low = 32768
    for _ in range(1000):
        port = random.randrange(10000, max(low - 1, 10001))
        try:
            with socket.socket() as tcp, socket.socket(type=socket.SOCK_DGRAM) as udp, socket.socket() as tls:
                tcp.bind(("127.0.0.1", port))
                udp.bind(("127.0.0.1", port))
                tls.bind(("127.0.0.1", port + 1))
            return port
        except OSError:
            continue
    raise SystemExit("no free port below the ephemeral range")


def listener(port, pid):
    """Who holds the listening TCP socket on 127.0.0.1:port, by its inode."""
    inodes = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                rows = f.read().splitlines()[1:]
        except OSError:
            continue
        for row in rows:
            fields = row.split()
            local, state, inode = fields[1], fields[3], fields[9]
            if state == "0A" and int(local.rsplit(":", 1)[1], 16) == port:
                inodes.add(f"socket:[{inode}]")
    if not inodes:
        return "none"
    try:
        fds = os.listdir(f"/proc/{pid}/fd")
    except OSError:
        return "theirs"
    for fd in fds:
        try:
            if os.readlink(f"/proc/{pid}/fd/{fd}") in inodes:
                return "ours"
        except OSError:
            pass
    return "theirs"


def main(argv):
    if argv[:1] == ["config"] and len(argv) == 5:
        config(argv[1], int(argv[2]), int(argv[3]), argv[4])
        return 0
    if argv[:1] == ["wait"] and len(argv) == 3:
        return wait(int(argv[1]), float(argv[2]))
    if argv[:1] == ["free-port"]:
        print(free_port())
        return 0
    if argv[:1] == ["listener"] and len(argv) == 3:
        print(listener(int(argv[1]), int(argv[2])))
        return 0
    if argv[:1] == ["closed-port"] and len(argv) == 2:
        with socket.socket() as held:
            held.bind(("127.0.0.1", 0))
            with open(argv[1] + ".part", "w") as f:
                f.write(f"{held.getsockname()[1]}\n")
            os.rename(argv[1] + ".part", argv[1])
            signal.sigwait({signal.SIGTERM, signal.SIGINT})
        return 0
    if argv[:1] == ["callee"] and len(argv) >= 3:
        return callee(int(argv[1]), argv[2:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
