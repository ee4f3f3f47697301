#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""quarneld.exe under Wine, end to end, against the display simulator on a pseudo-terminal
that Wine shows as COM5 ($WINEPREFIX/dosdevices/com5 links to it).

  stream_and_end        the probe is answered, value frames and animation stream, and
                        Ctrl+C (Wine turns SIGINT into the console's control event) ends
                        the program with the all-off frame as the last thing sent
  simulator_restarted   a simulator killed mid-stream is noticed (the port reports
                        ERROR_NOT_READY) and a new one behind the same COM5 is found again

Run by ctest under scripts/windows/test, which sets WINEPREFIX and keeps one wineserver:
  quarneld_com_port_test.py QUARNELD_EXE QUARNEL_DISPLAY_SIM SCENARIO EXPECTED
EXPECTED is "values" when the build makes the sensor provider (value frames must come),
"animation" when it does not (quarneld.exe then says so and streams the animation alone).
Exit status 77 (skipped) without a simulator or a Wine prefix.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from waiting import Failure, wait_for  # noqa: E402

# Wine starts a program in seconds on an idle machine, in tens on a loaded one.
START_TIMEOUT = 90.0
TIMEOUT = 45.0
PORT = "com5"
# CPU load and clock (what Wine answers), the GPU's values (absent under Wine), animation on.
SETTINGS = (
    "[QUARNEL SETTINGS]\r\nTEMPERATURE=1\r\nATUO START=0\r\nTFT_CTEMP=1\r\nTFT_CFREQ=1\r\n"
    "TFT_CTRPM=1\r\nTFT_CPOWER=1\r\nTFT_GTEMP=1\r\nTFT_GFREQ=1\r\nTFT_GTRPM=1\r\n"
    "TFT_GPOWER=1\r\nTFT_OPEN=1\r\nTFT_SPEED=2\r\nTFT_ANIMATION=1\r\nTFT_TURN=0\r\n"
)


def windows_path(path):
    """The same file as a Windows program under Wine names it (Wine maps Z: to /)."""
    return "Z:" + path.replace("/", "\\")


def lines(path):
    try:
        with open(path, errors="replace") as f:
            return [line.rstrip("\n") for line in f]
    except FileNotFoundError:
        return []


class Simulator:
    def __init__(self, program, folder, name):
        self.out = os.path.join(folder, name + ".out")
        link = os.path.join(folder, name + ".pty")
        with open(self.out, "w") as out:
            self.process = subprocess.Popen([program, "--link", link], stdout=out,
                                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        self.pty = os.path.realpath(wait_for("the simulator's terminal",
                                             lambda: os.path.lexists(link) and link))

    def frames(self):
        # The first line is the terminal's path; every further line describes one frame.
        return lines(self.out)[1:]

    def kill(self):
        self.process.kill()
        self.process.wait()


def map_com_port(pty):
    """COM5 of the Wine prefix leads to the pseudo-terminal from now on."""
    dosdevices = os.path.join(os.environ["WINEPREFIX"], "dosdevices")
    entry = os.path.join(dosdevices, PORT)
    if os.path.lexists(entry):
        os.unlink(entry)
    os.symlink(pty, entry)


def value_frames(frames):
    return [f for f in frames if f not in ("probe", "all off", "animation")
            and not f.startswith(("bad ", "unknown "))]


def streaming(frames, expected):
    """The probe was answered and what the settings ask for is on its way."""
    if "probe" not in frames or "animation" not in frames:
        return False
    return expected != "values" or bool(value_frames(frames))


def stream_and_end(quarneld, simulator, log, expected):
    frames = wait_for("the probe and the frames after it",
                      lambda: streaming(simulator.frames(), expected) and simulator.frames(),
                      timeout=START_TIMEOUT)
    print("frames:", "; ".join(sorted(set(frames))[:10]), flush=True)
    quarneld.send_signal(signal.SIGINT)
    status = quarneld.wait(timeout=TIMEOUT)
    if status != 0:
        raise Failure(f"quarneld.exe ended with {status} after Ctrl+C")
    frames = simulator.frames()
    if not frames or frames[-1] != "all off":
        raise Failure("the last frame was not the all-off frame: " + repr(frames[-3:]))


def simulator_restarted(quarneld, simulator, log, expected, program, folder):
    wait_for("the first display streaming",
             lambda: streaming(simulator.frames(), expected), timeout=START_TIMEOUT)
    simulator.kill()
    wait_for("the lost display noticed",
             lambda: any("serial display" in line and "port closed" in line
                         for line in lines(log)), timeout=TIMEOUT)
    second = Simulator(program, folder, "second")
    map_com_port(second.pty)
    try:
        # The named port is tried again every second for the first minute after a loss.
        wait_for("the display found again",
                 lambda: streaming(second.frames(), expected), timeout=TIMEOUT)
        quarneld.send_signal(signal.SIGINT)
        quarneld.wait(timeout=TIMEOUT)
    finally:
        second.kill()


def main():
    quarneld_exe, simulator_program, scenario, expected = sys.argv[1:5]
    if not simulator_program or not os.access(simulator_program, os.X_OK):
        print("skipped: no display simulator (the Linux build's quarnel-display-sim)")
        return 77
    if "WINEPREFIX" not in os.environ or not os.path.isdir(os.environ["WINEPREFIX"]):
        print("skipped: no Wine prefix (run through scripts/windows/test)")
        return 77
    folder = tempfile.mkdtemp(prefix="quarnel-wine-com-")
    quarneld = None
    simulator = None
    # Its messages; the verbose lines on standard output go to a file of their own, as Wine
    # writes each handle at its own offset and two handles on one file overwrite each other.
    log = os.path.join(folder, "quarneld.log")
    cycles = os.path.join(folder, "quarneld.out")
    try:
        with open(os.path.join(folder, "Setting.ini"), "w", newline="") as f:
            f.write(SETTINGS)
        simulator = Simulator(simulator_program, folder, "first")
        map_com_port(simulator.pty)
        with open(log, "w") as err, open(cycles, "w") as out:
            quarneld = subprocess.Popen(
                ["wine", quarneld_exe, "--config-dir", windows_path(folder), "--port", "COM5",
                 "--interval-ms", "200", "--verbose"],
                stdout=out, stderr=err, stdin=subprocess.DEVNULL)
        if scenario == "stream_and_end":
            stream_and_end(quarneld, simulator, log, expected)
        elif scenario == "simulator_restarted":
            simulator_restarted(quarneld, simulator, log, expected, simulator_program, folder)
        else:
            raise Failure("unknown scenario " + scenario)
    except Failure as failure:
        print("FAILED:", failure, flush=True)
        print("---- quarneld.exe", *lines(log)[-30:], sep="\n")
        print("---- its cycles", *lines(cycles)[-10:], sep="\n")
        if simulator is not None:
            print("---- simulator", *simulator.frames()[-20:], sep="\n")
        return 1
    finally:
        if quarneld is not None and quarneld.poll() is None:
            quarneld.kill()
            quarneld.wait()
        if simulator is not None:
            simulator.kill()
        shutil.rmtree(folder, ignore_errors=True)
    print("PASSED", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
