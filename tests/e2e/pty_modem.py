#!/usr/bin/env python3
"""The modem of the end-to-end tests under Wine: a pseudo-terminal, set raw as
an administrator sets up a modem port, whose port end is linked under the
name given (the Wine prefix's dosdevices/com3). Every byte the program writes
to the port is appended to the output file, until the process is terminated.

    pty_modem.py LINK OUTPUT
"""
import os
import signal
import sys
import time
import tty


def main():
    if len(sys.argv) != 3:
        print("usage: pty_modem.py LINK OUTPUT", file=sys.stderr)
        return 2
    link, output = sys.argv[1], sys.argv[2]
    modem, port = os.openpty()
    tty.setraw(port)
    name = os.ttyname(port)
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(name, link)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print(name, flush=True)
    try:
        with open(output, "ab", buffering=0) as out:
            while True:
                try:
                    data = os.read(modem, 4096)
                except OSError:
                    # The port end was closed by the program; it opens it again.
                    data = b""
                if data:
                    out.write(data)
                else:
                    time.sleep(0.05)
    finally:
        if os.path.islink(link) and os.readlink(link) == name:
            os.remove(link)


if __name__ == "__main__":
    sys.exit(main())
