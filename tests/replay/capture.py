#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Captures a session of the clock simulator's line as a replay log: each read from the line
with the moment it came, and the line's loss and return.

  capture.py CLOCKSIM SECONDS OUT.hexlog --shows "what it shows" [simulator options...]

The simulator runs on Com1 of a temporary config folder, in the zone of the replays
(EST5EDT, the simulator's factory zone); nothing of this machine is touched."""
import argparse
import datetime
import os
import select
import subprocess
import sys
import tempfile
import termios
import time
import tty

ZONE = "EST5EDT,M3.2.0,M11.1.0"


def open_line(path):
    fd = os.open(path, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    tty.setraw(fd, termios.TCSANOW)
    return fd


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("clocksim")
    parser.add_argument("seconds", type=float)
    parser.add_argument("out")
    parser.add_argument("--shows", required=True)
    parser.add_argument("--mode", choices=["step", "feed"], default="feed")
    args, sim_args = parser.parse_known_args()

    with tempfile.TemporaryDirectory() as config:
        env = dict(os.environ, XDG_CONFIG_HOME=config, TZ=ZONE)
        sim = subprocess.Popen([args.clocksim, "--com", "1", "--seed", "7"] + sim_args, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        entry = os.path.join(config, "HV7PANEL", "ports", "com1")
        deadline = time.monotonic() + 10
        while not os.path.exists(entry):
            if time.monotonic() > deadline:
                sys.exit("capture: the simulator made no com1")
            time.sleep(0.05)
        fd = open_line(entry)
        start = time.monotonic()
        pc_start = datetime.datetime.now(datetime.timezone.utc)
        lines = []
        while time.monotonic() - start < args.seconds:
            if fd is None:
                # Lost: the simulator opens a new pty and points com1 at it.
                try:
                    fd = open_line(entry)
                    lines.append("%.6f back" % (time.monotonic() - start))
                except OSError:
                    time.sleep(0.05)
                continue
            ready, _, _ = select.select([fd], [], [], 0.2)
            if not ready:
                continue
            try:
                data = os.read(fd, 256)
            except OSError:
                data = b""
            at = time.monotonic() - start
            if not data:
                os.close(fd)
                fd = None
                lines.append("%.6f lose" % at)
                time.sleep(0.3)
                continue
            lines.append("%.6f %s" % (at, data.hex(" ").upper()))
        sim.terminate()
        sim.wait()

    with open(args.out, "w") as out:
        out.write("# shows: %s\n" % args.shows)
        out.write("# simulator: %s\n" % " ".join(sim_args))
        out.write("# mode: %s\n" % args.mode)
        out.write("# zone: %s\n" % ZONE)
        out.write("# pc: %sZ\n" % pc_start.strftime("%Y-%m-%dT%H:%M:%S.%f")[:-3])
        out.write("".join(line + "\n" for line in lines))


if __name__ == "__main__":
    main()
