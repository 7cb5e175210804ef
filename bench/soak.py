#!/usr/bin/env python3
"""A long run of Tidewell with listeners coming and going around it, sampling what it holds.

    bench/soak.py BINARY MINUTES [CHANGES_PER_MINUTE]

Starts the program under its own Xvfb (no tray host, so the panel opens as a window and the program
scans every 2 s) and a private D-Bus session, then opens and closes loopback listeners for MINUTES
minutes: HTTP servers, servers that accept and never answer, and servers whose accept queue is full, so
that scans, probes and their time-outs all run. Every 30 s it samples the program's resident memory,
open descriptors, threads and child processes (and how many of those are zombies), and prints one line
per sample and a summary. Everything it starts ends with it; it only ever listens on 127.0.0.1."""
import os
import random
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time


def sample(pid):
    with open(f"/proc/{pid}/status") as f:
        status = dict(line.split(":", 1) for line in f if ":" in line)
    rss = int(status["VmRSS"].split()[0]) // 1024
    threads = int(status["Threads"])
    fds = len(os.listdir(f"/proc/{pid}/fd"))
    children, zombies = 0, 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            children += 1
            zombies += fields[0] == "Z"
    return rss, fds, threads, children, zombies


class Listener:
    """One loopback listener of a given behaviour, served by a thread of this script."""

    def __init__(self, kind):
        self.kind = kind
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(0 if kind == "full" else 16)
        self.held = []
        self.closed = False
        if kind != "full":
            threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while not self.closed:
            try:
                connection, _ = self.sock.accept()
            except OSError:
                return
            if self.kind == "http":
                try:
                    connection.settimeout(1)
                    connection.recv(4096)
                    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                except OSError:
                    pass
                connection.close()
            else:
                self.held.append(connection)

    def close(self):
        self.closed = True
        self.sock.close()
        for c in self.held:
            c.close()


def main():
    binary, minutes = sys.argv[1], float(sys.argv[2])
    per_minute = int(sys.argv[3]) if len(sys.argv) > 3 else 90
    # A display no other X server holds (a desktop session for a trial may be on :93).
    display = next(f":{n}" for n in range(120, 200) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x800x24"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    config = tempfile.mkdtemp()
    env = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=config, QT_QPA_PLATFORM="xcb")
    time.sleep(1)
    app = subprocess.Popen(["dbus-run-session", "--", binary], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    time.sleep(5)
    pid = int(subprocess.check_output(["pgrep", "-P", str(app.pid), "-x", os.path.basename(binary)[:15]]).split()[0])

    listeners, changes = [], 0
    start = time.time()
    next_sample = start
    samples = []
    try:
        while time.time() - start < minutes * 60:
            if time.time() >= next_sample:
                s = sample(pid)
                samples.append(s)
                print(f"{(time.time() - start) / 60:6.1f} min  rss {s[0]} MiB  fds {s[1]}  threads {s[2]}  "
                      f"children {s[3]} (zombies {s[4]})  listeners {len(listeners)}  changes {changes}",
                      flush=True)
                next_sample += 30
            if listeners and (len(listeners) > 40 or random.random() < 0.5):
                listeners.pop(random.randrange(len(listeners))).close()
            else:
                listeners.append(Listener(random.choice(["http", "http", "silent", "full"])))
            changes += 1
            time.sleep(60 / per_minute)
        s = sample(pid)
        samples.append(s)
    finally:
        for listener in listeners:
            listener.close()
        os.killpg(app.pid, signal.SIGTERM)
        xvfb.terminate()
    first, last = samples[1] if len(samples) > 1 else samples[0], samples[-1]
    print(f"summary: {minutes:g} min, {changes} listener changes; rss {first[0]} -> {last[0]} MiB, "
          f"fds {first[1]} -> {last[1]}, threads {first[2]} -> {last[2]}, children at the end {last[3]}, "
          f"zombies seen {max(x[4] for x in samples)}")


if __name__ == "__main__":
    main()
