#!/usr/bin/env python3
"""Builds a busy desktop for the scan benchmark: N processes holding F open files each, K of them
listening on loopback (every other one answering HTTP, the rest accepting and staying silent).

    bench/busy-desktop.py N F K     prints "ready" with the listening ports, then waits

It stays until its standard input closes or it gets SIGINT/SIGTERM, and then ends every process it
started, so nothing is left behind."""
import os
import signal
import socket
import sys


def child(index, files, listen, http):
    handles = [open(os.devnull, "rb") for _ in range(files)]  # noqa: F841 (held open on purpose)
    if not listen:
        signal.pause()
        return
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    os.write(listen, f"{server.getsockname()[1]}\n".encode())
    held = []
    while True:
        connection, _ = server.accept()
        if http:
            connection.recv(4096)
            connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            connection.close()
        else:
            held.append(connection)  # silent: accepts and never answers


def main():
    n, f, k = (int(a) for a in sys.argv[1:4])
    ports_read, ports_write = os.pipe()
    children = []
    for i in range(n):
        pid = os.fork()
        if pid == 0:
            os.close(ports_read)
            signal.signal(signal.SIGTERM, signal.SIG_DFL)
            child(i, f, ports_write if i < k else 0, i % 2 == 0)
            os._exit(0)
        children.append(pid)
    os.close(ports_write)

    def stop(*_):
        for pid in children:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        for pid in children:
            try:
                os.waitpid(pid, 0)
            except ChildProcessError:
                pass
        sys.exit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    with os.fdopen(ports_read) as reader:
        ports = [reader.readline().strip() for _ in range(k)]
    print("ready", " ".join(ports), flush=True)
    try:
        sys.stdin.read()
    finally:
        stop()


if __name__ == "__main__":
    main()
