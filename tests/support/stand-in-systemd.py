#!/usr/bin/python3
"""Stands in for systemd's manager on a private bus, speaking the calls of org.freedesktop.systemd1 that
Tidewell makes: Subscribe, StopUnit (a job, then JobRemoved with its result), ListUnitsByPatterns, and
the Listen property of socket units. It reads its units from a JSON file:

  {"cups.socket": {"listen": [["Stream", "0.0.0.0:631"]], "stop": "done"}, ...}

where "stop" is the job's result ("done", "failed", "timeout", "canceled"), "deny" (the caller is not
allowed, as polkit says), or "hang" (the job never ends). Every call is appended to CALLS as a line.
It prints "ready" once it owns the name."""

import fnmatch
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

MANAGER = "org.freedesktop.systemd1.Manager"
units = json.load(open(sys.argv[1]))
calls = open(sys.argv[2], "a", buffering=1)


def unit_path(name):
    return "/org/freedesktop/systemd1/unit/" + "".join(c if c.isalnum() else "_%02x" % ord(c) for c in name)


class Unit(dbus.service.Object):
    def __init__(self, bus, name):
        super().__init__(bus, unit_path(name))
        self.name = name

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        calls.write("Get %s %s.%s\n" % (self.name, interface, prop))
        if interface == "org.freedesktop.systemd1.Socket" and prop == "Listen":
            entries = [dbus.Struct((t, a), signature="ss") for t, a in units[self.name].get("listen", [])]
            return dbus.Array(entries, signature="(ss)", variant_level=1)
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.UnknownProperty")


class Manager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/systemd1")
        self.jobs = 0

    @dbus.service.method(MANAGER, in_signature="", out_signature="")
    def Subscribe(self):
        calls.write("Subscribe\n")

    @dbus.service.method(MANAGER, in_signature="ss", out_signature="o")
    def StopUnit(self, name, mode):
        calls.write("StopUnit %s %s\n" % (name, mode))
        if name not in units:
            raise dbus.exceptions.DBusException("Unit %s not loaded." % name,
                                                name="org.freedesktop.systemd1.NoSuchUnit")
        result = units[name].get("stop", "done")
        if result == "deny":
            raise dbus.exceptions.DBusException("Interactive authentication required.",
                                                name="org.freedesktop.DBus.Error.InteractiveAuthorizationRequired")
        self.jobs += 1
        job, path = self.jobs, "/org/freedesktop/systemd1/job/%d" % self.jobs
        if result != "hang":
            def end():
                self.JobRemoved(job, path, name, result)
                return False
            GLib.timeout_add(100, end)
        return dbus.ObjectPath(path)

    @dbus.service.method(MANAGER, in_signature="asas", out_signature="a(ssssssouso)")
    def ListUnitsByPatterns(self, states, patterns):
        calls.write("ListUnitsByPatterns %s %s\n" % (",".join(states), ",".join(patterns)))
        rows = []
        for name, unit in units.items():
            state = unit.get("active", "active")
            if states and state not in states:
                continue
            if patterns and not any(fnmatch.fnmatch(name, p) for p in patterns):
                continue
            rows.append(dbus.Struct((name, "", "loaded", state, "listening", "", dbus.ObjectPath(unit_path(name)),
                                     dbus.UInt32(0), "", dbus.ObjectPath("/")), signature="ssssssouso"))
        return dbus.Array(rows, signature="(ssssssouso)")

    @dbus.service.signal(MANAGER, signature="uoss")
    def JobRemoved(self, job_id, job, unit, result):
        pass


DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(sys.argv[3]) if len(sys.argv) > 3 else dbus.SessionBus()
name = dbus.service.BusName("org.freedesktop.systemd1", bus)
manager = Manager(bus)
objects = [Unit(bus, n) for n in units]
print("ready", flush=True)
GLib.MainLoop().run()
