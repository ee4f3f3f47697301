#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A display on a named port that goes and comes back, end to end: the real quarneld streams
to the display simulator at the default speed and pace (a value every fifth second), and the
simulator is killed and started again ten times, each at a random moment of the rotation.
Each time it is back, the first value frame must come within a second and a half: the port's
hang-up is seen at once, the retry finds it within its one-second tick, and a display that
comes back is sent the current value rather than waiting for the rotation's next slot.

Run by ctest:  named_port_return_test.py QUARNELD QUARNEL_DISPLAY_SIM FIXTURE_ROOT
"""

import os
import queue
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

TIMEOUT = 30.0
RETURNS = 10
BOUND = 1.5
SETTINGS = (
    "[QUARNEL SETTINGS]\nTEMPERATURE=1\nATUO START=0\nTFT_CTEMP=1\nTFT_CFREQ=1\nTFT_CTRPM=1\n"
    "TFT_CPOWER=1\nTFT_GTEMP=1\nTFT_GFREQ=1\nTFT_GTRPM=1\nTFT_GPOWER=1\nTFT_OPEN=1\n"
    "TFT_SPEED=0\nTFT_ANIMATION=0\nTFT_TURN=0\n"
)


class Simulator:
    """quarnel-display-sim behind the named link; its frame lines as they come."""

    def __init__(self, program, link):
        self.lines = queue.Queue()
        self.process = subprocess.Popen([program, "--link", link], stdout=subprocess.PIPE,
                                        text=True)
        self.process.stdout.readline()  # the terminal's path: the link is in place
        self.ready = time.monotonic()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put((time.monotonic(), line.strip()))

    def first_value(self):
        """Seconds from the start to the first value frame."""
        end = time.monotonic() + TIMEOUT
        while time.monotonic() < end:
            try:
                when, line = self.lines.get(timeout=0.1)
            except queue.Empty:
                continue
            if line not in ("probe", "all off"):
                return when - self.ready
        raise AssertionError("no value frame within the test's timeout")

    def kill(self):
        self.process.kill()
        self.process.wait()


def main():
    quarneld, simulator, root = sys.argv[1:4]
    folder = tempfile.mkdtemp(prefix="quarnel-named-port-")
    daemon = None
    display = None
    rng = random.Random(int(os.environ.get("QUARNEL_TEST_SEED", "31")))
    try:
        with open(os.path.join(folder, "Setting.ini"), "w") as f:
            f.write(SETTINGS)
        link = os.path.join(folder, "display")
        display = Simulator(simulator, link)
        daemon = subprocess.Popen(
            [quarneld, "--config-dir", folder, "--port", link],
            env=dict(os.environ, QUARNEL_SENSOR_ROOT=root), stdout=subprocess.DEVNULL)
        print(f"FIGURE start to first value frame: {display.first_value() * 1000:.0f} ms",
              flush=True)
        worst = 0.0
        for round_ in range(RETURNS):
            time.sleep(rng.uniform(0.0, 5.0))
            display.kill()
            os.unlink(link)
            time.sleep(2.0)
            display = Simulator(simulator, link)
            took = display.first_value()
            worst = max(worst, took)
            print(f"FIGURE return {round_ + 1} to first value frame: {took * 1000:.0f} ms",
                  flush=True)
            assert took <= BOUND, f"return {round_ + 1}: first value after {took:.2f} s"
        print(f"FIGURE worst return to first value frame: {worst * 1000:.0f} ms", flush=True)
        assert daemon.poll() is None, "quarneld ended"
    except AssertionError as error:
        print("FAILED:", error, flush=True)
        return 1
    finally:
        if daemon is not None:
            daemon.send_signal(signal.SIGTERM)
            try:
                daemon.wait(timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                daemon.kill()
        if display is not None:
            display.kill()
        shutil.rmtree(folder, ignore_errors=True)
    print("PASSED", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
