#!/usr/bin/env python3
"""How soon the tray's count follows a listener that starts or stops, with the panel closed.

    bench/freshness.py [path to tidewell] [rounds]

Runs the program on a private session bus, off-screen, beside a small StatusNotifierWatcher with a host
(this script), so that it shows itself as a tray item with its panel closed. Then, at random moments, a
listener on loopback starts or stops, and the time until the item's tooltip says the new count (its
NewToolTip signal, then its ToolTip property) is taken. Prints p50 and p95 of those times, in seconds.
No other listener may come or go meanwhile: the count is what is watched.
Needs python3-dbus and python3-gi; the program's settings go to a folder of their own."""
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"

WATCHER_XML = """<node><interface name="org.kde.StatusNotifierWatcher">
<method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
<method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
<property name="RegisteredStatusNotifierItems" type="as" access="read"/>
<property name="ProtocolVersion" type="i" access="read"/>
<signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
<signal name="StatusNotifierHostRegistered"/>
</interface></node>"""


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.items = []

    @dbus.service.method("org.freedesktop.DBus.Introspectable", out_signature="s")
    def Introspect(self):
        return WATCHER_XML

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        self.items.append(sender if service.startswith("/") else service)

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"IsStatusNotifierHostRegistered": True,
                "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
                "ProtocolVersion": dbus.Int32(0)}


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/src/tidewell"
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    work = tempfile.mkdtemp()
    # A bus that starts no service the machine has installed (a desktop's notification server).
    config = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support", "private-bus.conf")
    bus_process = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork", "--print-address"],
                                   stdout=subprocess.PIPE, text=True)
    address = bus_process.stdout.readline().strip()
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
    dbus.mainloop.glib.threads_init()
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)
    watcher = Watcher(bus)
    bus.request_name(WATCHER)

    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=work, HOME=work)
    app = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    loop = GLib.MainLoop()
    threading.Thread(target=loop.run, daemon=True).start()
    tips = []  # (time, text) of every tooltip the item shows
    changed = threading.Event()

    def read_tip(*_):
        if not watcher.items:
            return
        try:
            tip = bus.get_object(watcher.items[0], "/StatusNotifierItem").Get(
                ITEM, "ToolTip", dbus_interface="org.freedesktop.DBus.Properties")
            tips.append((time.monotonic(), str(tip[3])))
            changed.set()
        except dbus.DBusException:
            pass

    bus.add_signal_receiver(read_tip, signal_name="NewToolTip", dbus_interface=ITEM)

    def count():
        for _, text in reversed(tips):
            found = re.search(r"(\d+) listening port", text)
            if found:
                return int(found.group(1))
            if "no listening" in text.lower():
                return 0
        return None

    def wait_for(expected, limit=60):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            if count() == expected:
                return time.monotonic()
            changed.clear()
            changed.wait(0.05)
        return None

    try:
        # The program shows itself and ends its first pass.
        deadline = time.monotonic() + 30
        while (not watcher.items or count() is None) and time.monotonic() < deadline:
            GLib.idle_add(read_tip)
            time.sleep(0.2)
        base = count()
        if base is None:
            sys.exit("the program did not show itself as a tray item")
        delays = []
        for _ in range(rounds):
            time.sleep(random.uniform(1.0, 4.0))
            server = socket.socket()
            server.bind(("127.0.0.1", 0))
            server.listen()
            started = time.monotonic()
            seen = wait_for(base + 1)
            time.sleep(random.uniform(1.0, 4.0))
            server.close()
            stopped = time.monotonic()
            gone = wait_for(base)
            if seen is None or gone is None:
                sys.exit("the count did not follow within a minute")
            delays += [seen - started, gone - stopped]
        delays.sort()
        p50 = delays[len(delays) // 2]
        p95 = delays[min(len(delays) - 1, int(len(delays) * 0.95))]
        print(f"{binary}: {len(delays)} changes (a listener started or stopped), "
              f"p50 {p50:.2f} s, p95 {p95:.2f} s, longest {delays[-1]:.2f} s")
    finally:
        app.send_signal(signal.SIGTERM)
        app.wait(10)
        bus_process.terminate()
        loop.quit()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
