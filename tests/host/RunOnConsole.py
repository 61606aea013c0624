#!/usr/bin/env python3
"""Runs a program on a terminal of its own, as a user at a console would, and
prints what the terminal received, without its control sequences and carriage
returns, in the terminal's encoding (UTF-8). Exits with the program's status.

    RunOnConsole.py PROGRAM [ARGUMENT...]

Standard error stays the caller's, so that only the console's text is read."""
import os
import pty
import re
import signal
import sys

CONTROL = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07|\r")


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    stderr = os.dup(2)
    pid, terminal = pty.fork()
    if pid == 0:
        os.dup2(stderr, 2)
        try:
            os.execvp(sys.argv[1], sys.argv[1:])
        finally:
            os._exit(127)
    signal.alarm(300)
    received = b""
    while True:
        try:
            chunk = os.read(terminal, 65536)
        except OSError:  # the program closed its side
            break
        if not chunk:
            break
        received += chunk
    _, status = os.waitpid(pid, 0)
    sys.stdout.buffer.write(CONTROL.sub(b"", received))
    return os.waitstatus_to_exitcode(status)


if __name__ == "__main__":
    sys.exit(main())
