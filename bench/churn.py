#!/usr/bin/env python3
"""Listeners that come and go as on a developer's machine, for the scan benchmark under churn:

    bench/churn.py [SERVERS]     prints "churning", then changes listeners until stdin closes

Every second, in turn: one of SERVERS (default 4) long-lived servers opens a second port, or closes it
again; or a new process starts that listens only 3 to 13 s later, as a dev server does once it has
loaded, and ends 5 to 15 s after that. About 90 listener changes a minute. On SIGINT, SIGTERM or the end
of its input it ends every process it started."""
import os
import random
import select
import signal
import socket
import sys
import time


def listen():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    return server


def known_server(commands):
    first = listen()  # noqa: F841 (held open on purpose)
    second = None
    while os.read(commands, 1):
        if second:
            second.close()
            second = None
        else:
            second = listen()


def late_listener():
    time.sleep(random.uniform(3, 13))
    server = listen()  # noqa: F841
    time.sleep(random.uniform(5, 15))


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 4
    children = []
    toggles = []
    for _ in range(count):
        read, write = os.pipe()
        pid = os.fork()
        if pid == 0:
            os.close(write)
            known_server(read)
            os._exit(0)
        os.close(read)
        toggles.append(write)
        children.append(pid)

    def stop(*_):
        for pid in children:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        sys.exit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    print("churning", flush=True)
    tick = 0
    while True:
        ready, _, _ = select.select([sys.stdin], [], [], 1.0)
        if ready and not sys.stdin.readline():
            stop()
        if tick % 2 == 0:
            os.write(toggles[(tick // 2) % count], b"x")
        else:
            pid = os.fork()
            if pid == 0:
                for fd in toggles:
                    os.close(fd)
                late_listener()
                os._exit(0)
            children.append(pid)
        tick += 1
        while True:  # reap the late listeners that have ended
            try:
                pid, _ = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                break
            if pid == 0:
                break
            if pid in children:
                children.remove(pid)


if __name__ == "__main__":
    main()
