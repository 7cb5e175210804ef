#!/usr/bin/env python3
"""CPU of one snapshot of this machine's real ports beside that of one `ss -Htlnp`, over repeated runs.

    bench/snapshot-cost.py [runs] [path to tidewell] [path to tidewell_widgets_floor]

Each run is measured by the CPU time (user + system) its process tree used, read from the kernel's
accounting of finished children, so the figures do not depend on how loaded the machine is. Prints the
median of each and their ratio. Beside them, the same for the least Qt Widgets program that draws a few
lines into a PNG (bench/WidgetsFloor.cpp): what the toolkit costs before the snapshot does anything."""
import os
import resource
import statistics
import subprocess
import sys
import tempfile


def cpu_of(command, env=None):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    binary = sys.argv[2] if len(sys.argv) > 2 else "build/src/tidewell"
    floor_binary = sys.argv[3] if len(sys.argv) > 3 else "build/bench/tidewell_widgets_floor"
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, TIDEWELL_SNAPSHOT=os.path.join(folder, "shot.png"), XDG_CONFIG_HOME=folder)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        # Taken in turns, so that a machine that grows busier weighs on each the same.
        snapshot, ss, floor = [], [], []
        for _ in range(runs):
            snapshot.append(cpu_of([binary], env))
            ss.append(cpu_of(["ss", "-Htlnp"]))
            floor.append(cpu_of([floor_binary, os.path.join(folder, "floor.png")], env))
    a, b, c = statistics.median(snapshot), statistics.median(ss), statistics.median(floor)
    print(f"snapshot: median {a * 1000:.0f} ms CPU over {runs} runs (min {min(snapshot) * 1000:.0f}, "
          f"max {max(snapshot) * 1000:.0f})")
    print(f"ss -Htlnp: median {b * 1000:.1f} ms CPU (min {min(ss) * 1000:.1f}, max {max(ss) * 1000:.1f})")
    print(f"Qt Widgets floor: median {c * 1000:.0f} ms CPU (min {min(floor) * 1000:.0f}, "
          f"max {max(floor) * 1000:.0f})")
    if b > 0:
        print(f"snapshot / ss: {a / b:.1f}   floor / ss: {c / b:.1f}   snapshot / floor: {a / c:.2f}")
    else:
        print("ss too fast to measure")


if __name__ == "__main__":
    main()
