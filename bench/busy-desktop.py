#!/usr/bin/env python3
"""Builds a busy desktop for the scan benchmark: N processes holding F open files each, K of them
listening on loopback (every other one answering HTTP, the rest accepting and staying silent).

    bench/busy-desktop.py N F K [--scopes S]
        prints "ready" with the listening ports, then waits. With --scopes (root, cgroup2) the
        processes are placed S at a time in cgroups of their own, as a systemd session places each
        app in a scope; without it they stay in the caller's cgroup.

It stays until its standard input closes or it gets SIGINT/SIGTERM, and then ends every process it
started, so nothing is left behind."""
import collections
import os
import signal
import socket
import sys


def child(index, files, listen, http, scope):
    if scope:
        with open(os.path.join(scope, "cgroup.procs"), "w") as procs:
            procs.write("0")
    handles = [open(os.devnull, "rb") for _ in range(files)]  # noqa: F841 (held open on purpose)
    if not listen:
        signal.pause()
        return
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    os.write(listen, f"{server.getsockname()[1]}\n".encode())
    # Silent: accepts and never answers. Only the last few are held: holding every probe's connection
    # made each measured run leave descriptors behind, and later runs walk more than earlier ones.
    held = collections.deque(maxlen=4)
    while True:
        connection, _ = server.accept()
        if http:
            connection.recv(4096)
            connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            connection.close()
        else:
            held.append(connection)  # the one pushed out is closed when nothing refers to it


def cgroup2_mount():
    with open("/proc/self/mounts") as mounts:
        for line in mounts:
            fields = line.split()
            if fields[2] == "cgroup2":
                return fields[1]
    sys.exit("busy-desktop: no cgroup2 file system is mounted")


def make_scopes(count):
    """A slice of the fixture's own below the caller's cgroup, with `count` scopes in it; each child
    moves itself into its scope before it opens anything, so that its sockets are the scope's."""
    own = open("/proc/self/cgroup").read().split("::", 1)[1].strip()
    base = os.path.join(cgroup2_mount() + own, f"busy-desktop-{os.getpid()}.slice")
    os.mkdir(base)
    scopes = [os.path.join(base, f"app-{i}.scope") for i in range(count)]
    for scope in scopes:
        os.mkdir(scope)
    return base, scopes


def remove_scopes(base):
    # A cgroup folder goes with rmdir once empty; its files are the kernel's, not to be deleted.
    for entry in os.scandir(base):
        if entry.is_dir():
            os.rmdir(entry.path)
    os.rmdir(base)


def main():
    arguments = sys.argv[1:]
    scope_size = 0
    if "--scopes" in arguments:
        at = arguments.index("--scopes")
        scope_size = int(arguments[at + 1])
        del arguments[at:at + 2]
    n, f, k = (int(a) for a in arguments[:3])
    ports_read, ports_write = os.pipe()
    slice_folder, scopes = make_scopes((n + scope_size - 1) // scope_size) if scope_size > 0 else (None, [])
    children = []
    for i in range(n):
        pid = os.fork()
        if pid == 0:
            os.close(ports_read)
            signal.signal(signal.SIGTERM, signal.SIG_DFL)
            child(i, f, ports_write if i < k else 0, i % 2 == 0, scopes[i // scope_size] if scopes else None)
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
        if slice_folder:
            remove_scopes(slice_folder)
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
