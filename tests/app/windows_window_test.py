#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""quarnel.exe under Wine on an X server (Xvfb), as a Windows user starts it the first time:
it writes Setting.ini beside itself with its fourteen keys and the Run value, goes to the
notification area, and streams to the display simulator on COM5 (Wine's COM5 is the
simulator's pseudo-terminal). A second start ends at once and brings the 1049 x 600 window
up; a picture of the screen is kept for a person to look at. Asked to close, the program
darkens the display and ends.

  windows_window_test.py BIN_DIR SIMULATOR OUTPUT_DIR
WINEPREFIX names a prepared prefix (scripts/windows/test makes one). Exit status 77 when
Xvfb is missing.
"""
import os
import re
import shutil
import subprocess
import sys
import time
from pathlib import Path

RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
SETTINGS_KEYS = 14
DISPLAY_NUMBER = 93


def wait_for(condition, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.5)
    return condition()


def main():
    bin_dir, simulator, output = (Path(a).resolve() for a in sys.argv[1:4])
    if shutil.which("Xvfb") is None or shutil.which("xwininfo") is None:
        print("Xvfb or xwininfo missing: skipped")
        return 77
    prefix = Path(os.environ["WINEPREFIX"])
    output.mkdir(parents=True, exist_ok=True)
    logs = [open(output / name, "wb") for name in ("xvfb.log", "sim.log", "wine.log")]
    xvfb_log, sim_log, wine_log = logs
    failures = []

    def check(condition, what):
        print(("ok:   " if condition else "FAIL: ") + what)
        if not condition:
            failures.append(what)

    # A copy in the user's own folder, as an unpacked zip would be: nothing from an earlier
    # run, and its folder writable, so the settings file goes beside the program.
    place = prefix / "drive_c/users/Public/QuarnelTest"
    shutil.rmtree(place, ignore_errors=True)
    shutil.copytree(bin_dir, place)
    program = "C:\\users\\Public\\QuarnelTest\\quarnel.exe"
    settings = place / "Setting.ini"

    display = ":%d" % DISPLAY_NUMBER
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                            stdout=xvfb_log, stderr=xvfb_log)
    com5 = prefix / "dosdevices/com5"
    if com5.is_symlink() or com5.exists():
        com5.unlink()
    # The simulator says what each frame shows, one line each ("all off" for the dark
    # frame), after a first line with its terminal's path.
    sim = subprocess.Popen([str(simulator), "--link", str(com5)], stdout=sim_log, stderr=sim_log)

    def frames():
        sim_log.flush()
        lines = (output / "sim.log").read_text(errors="replace").splitlines()[1:]
        return [l.strip() for l in lines if l.strip() and l.strip() != "probe"]
    env = dict(os.environ, DISPLAY=display)
    env.pop("QT_QPA_PLATFORM", None)
    first = None
    try:
        check(wait_for(lambda: Path("/tmp/.X11-unix/X%d" % DISPLAY_NUMBER).exists(), 20),
              "Xvfb runs")
        check(wait_for(com5.is_symlink, 20), "the simulator's terminal is Wine's COM5")
        subprocess.run(["wine", "reg", "delete", RUN_KEY, "/v", "Quarnel", "/f"], env=env,
                       stdout=wine_log, stderr=wine_log, stdin=subprocess.DEVNULL, timeout=60)

        first = subprocess.Popen(["wine", program, "--port", "COM5"], env=env,
                                 stdout=wine_log, stderr=wine_log, stdin=subprocess.DEVNULL)
        check(wait_for(settings.is_file), "Setting.ini is written beside the program")
        text = settings.read_bytes().decode("utf-8", "replace") if settings.is_file() else ""
        keys = [l for l in text.splitlines() if re.match(r"^[^\[;#][^=]*=", l)]
        check(len(keys) == SETTINGS_KEYS, "Setting.ini has %d keys (%d)" % (SETTINGS_KEYS, len(keys)))

        def run_value():
            query = output / "reg.txt"
            with open(query, "wb") as out:
                subprocess.run(["wine", "reg", "query", RUN_KEY, "/v", "Quarnel"], env=env,
                               stdout=out, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                               timeout=60)
            for line in query.read_bytes().decode("utf-8", "replace").splitlines():
                parts = line.split(None, 2)
                if len(parts) == 3 and parts[0] == "Quarnel":
                    return parts[2].strip()
            return None

        # Quoted or not, the value must name this program and nothing more.
        check((wait_for(run_value, 20) or "").strip('"') == program,
              "the Run value is the program's path")
        check(wait_for(lambda: len([f for f in frames() if f != "all off"]) >= 2, 60),
              "value frames reach the simulator through COM5")

        def window_shown():
            tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True,
                                  text=True, timeout=20).stdout
            return "1049x600" in tree

        second = subprocess.run(["wine", program], env=env, stdout=wine_log, stderr=wine_log,
                                stdin=subprocess.DEVNULL, timeout=60)
        check(second.returncode == 0, "a second start ends at once without an error")
        check(first.poll() is None, "the first start keeps running")
        check(wait_for(window_shown, 30), "the 1049 x 600 window is mapped")
        time.sleep(2)
        picture = output / "window.png"
        subprocess.run(["import", "-display", display, "-window", "root", str(picture)],
                       stdout=wine_log, stderr=wine_log, timeout=60)
        print("screen: %s" % picture)

        subprocess.run(["wine", "taskkill", "/IM", "quarnel.exe"], env=env, stdout=wine_log,
                       stderr=wine_log, stdin=subprocess.DEVNULL, timeout=60)
        try:
            first.wait(timeout=30)
            ended = True
        except subprocess.TimeoutExpired:
            ended = False
        check(ended, "asked to close, the program ends")
        check(wait_for(lambda: frames() and frames()[-1] == "all off", 10),
              "the display's last frame is the all-off frame")
    finally:
        if first is not None and first.poll() is None:
            first.kill()
        for process in (sim, xvfb):
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
        if com5.is_symlink():
            com5.unlink()
        # The prefix is shared with the other Windows tests: leave no autostart behind.
        subprocess.run(["wine", "reg", "delete", RUN_KEY, "/v", "Quarnel", "/f"], env=env,
                       stdout=wine_log, stderr=wine_log, stdin=subprocess.DEVNULL, timeout=60)
        for log in logs:
            log.close()
    print("windows window: %s" % ("passed" if not failures else "%d failed" % len(failures)))
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
