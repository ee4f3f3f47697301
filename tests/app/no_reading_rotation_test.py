#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A machine without a CPU fan, end to end: the real quarneld streams the fixture machine's
sensors to the display simulator on a pseudo-terminal, with the CPU fan's tile switched on.
The simulator must see the CPU temperature and never a fan frame: a value no sensor gives
is passed over, not sent as 0 RPM.

Run by ctest:  no_reading_rotation_test.py QUARNELD QUARNEL_DISPLAY_SIM FIXTURE_ROOT
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TIMEOUT = 30.0
ALL_OFF = bytes.fromhex("C5 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 01 C7")
SETTINGS = (
    "[QUARNEL SETTINGS]\nTEMPERATURE=0\nATUO START=0\nTFT_CTEMP=1\nTFT_CFREQ=0\nTFT_CTRPM=1\n"
    "TFT_CPOWER=0\nTFT_GTEMP=0\nTFT_GFREQ=0\nTFT_GTRPM=0\nTFT_GPOWER=0\nTFT_OPEN=1\n"
    "TFT_SPEED=2\nTFT_ANIMATION=0\nTFT_TURN=0\n"
)


def frames(log):
    try:
        with open(log) as f:
            return [bytes.fromhex(line) for line in f.read().split("\n") if line.strip()]
    except FileNotFoundError:
        return []


def main():
    quarneld, simulator, root = sys.argv[1:4]
    folder = tempfile.mkdtemp(prefix="quarnel-no-reading-")
    processes = []
    try:
        with open(os.path.join(folder, "Setting.ini"), "w") as f:
            f.write(SETTINGS)
        link = os.path.join(folder, "display")
        log = os.path.join(folder, "frames.hex")
        processes.append(subprocess.Popen([simulator, "--link", link, "--log", log],
                                          stdout=subprocess.DEVNULL))
        end = time.monotonic() + TIMEOUT
        while not os.path.lexists(link) and time.monotonic() < end:
            time.sleep(0.02)
        env = dict(os.environ, QUARNEL_SENSOR_ROOT=root)
        processes.append(subprocess.Popen(
            [quarneld, "--config-dir", folder, "--port", link, "--interval-ms", "50"], env=env,
            stdout=subprocess.DEVNULL))
        # Value frames: byte 1's low bits 2, byte 2 the metric code.
        while time.monotonic() < end:
            values = [f for f in frames(log) if len(f) == 18 and f[1] & 0x0F == 2]
            if len([f for f in values if f[2] == 0x02]) >= 6:
                break
            time.sleep(0.05)
        codes = [f[2] for f in frames(log) if len(f) == 18 and f[1] & 0x0F == 2]
        print("metric codes seen:", " ".join(f"{c:02x}" for c in codes), flush=True)
        assert codes.count(0x02) >= 6, "too few CPU temperature frames (Fahrenheit)"
        assert 0x04 not in codes, "a CPU fan frame went out for a fan that does not exist"
        assert ALL_OFF not in frames(log), "the all-off frame went out while a value was there"
    except AssertionError as error:
        print("FAILED:", error, flush=True)
        return 1
    finally:
        for process in reversed(processes):
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(folder, ignore_errors=True)
    print("PASSED", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
