#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The display goes dark at an orderly end, for a sleep and (when asked) a locked session.

The real programs stream to quarnel-display-sim, a display on a pseudo-terminal that prints a
line per frame it receives. logind is python-dbusmock's logind template on a private system
bus of our own (DBUS_SYSTEM_BUS_ADDRESS), which records the inhibitor locks taken.

Run by ctest, one scenario per test:  display_dark_test.py QUARNELD QUARNEL DISPLAY_SIM SCENARIO
Exits 77 (skipped) only when dbus-daemon or python-dbusmock is missing.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from waiting import TIMEOUT, Failure, wait_for  # noqa: E402

SKIP = 77
INTERVAL_MS = 100
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MACHINE = os.path.join(SOURCE_DIR, "tests", "fixtures", "machines", "amd-desktop")
# Every value on, a frame every cycle.
SETTINGS = (
    "[QUARNEL SETTINGS]\nTEMPERATURE=1\nATUO START=0\nTFT_CTEMP=1\nTFT_CFREQ=1\nTFT_CTRPM=1\n"
    "TFT_CPOWER=1\nTFT_GTEMP=1\nTFT_GFREQ=1\nTFT_GTRPM=1\nTFT_GPOWER=1\nTFT_OPEN=1\n"
    "TFT_SPEED=2\nTFT_ANIMATION=0\nTFT_TURN=0\n"
)
ALL_OFF = "all off"
MANAGER = "org.freedesktop.login1.Manager"
MOCK = "org.freedesktop.DBus.Mock"

try:
    import dbus
    import dbusmock
except ImportError:
    print("SKIP: python3-dbusmock missing")
    sys.exit(SKIP)


class Display:
    """quarnel-display-sim; every frame line it prints, with the time it came."""

    def __init__(self, simulator, folder):
        self.link = os.path.join(folder, "display")
        self.lines = []
        self.lock = threading.Lock()
        self.process = subprocess.Popen([simulator, "--link", self.link],
                                        stdout=subprocess.PIPE, text=True)
        self.process.stdout.readline()  # the terminal's path
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            with self.lock:
                self.lines.append(line.strip())

    def frames(self):
        with self.lock:
            return [line for line in self.lines if line != "probe"]

    def count(self):
        return len(self.frames())

    def value_frames_after(self, index):
        return [line for line in self.frames()[index:] if line != ALL_OFF]

    def wait_for_value_frames(self, after, count=2):
        wait_for(f"{count} value frames", lambda: len(self.value_frames_after(after)) >= count)

    def stop(self):
        self.process.kill()
        self.process.wait()


class Program:
    def __init__(self, argv, folder, env):
        self.err_path = os.path.join(folder, "stderr.txt")
        self.err = open(self.err_path, "w")
        self.process = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=self.err, env=env)

    def errors(self):
        with open(self.err_path) as f:
            return f.read()

    def end(self, sig=signal.SIGTERM):
        self.process.send_signal(sig)
        try:
            return self.process.wait(TIMEOUT)
        finally:
            self.err.close()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def start_program(kind, paths, folder, display, env):
    config = os.path.join(folder, "config")
    if kind == "quarneld":
        argv = [paths["quarneld"], "--config-dir", config, "--port", display.link,
                "--interval-ms", str(INTERVAL_MS), "--verbose"]
    else:
        argv = [paths["quarnel"], "--config-dir", config, "--port", display.link]
    return Program(argv, folder, env)


def write_settings(folder, extra=""):
    config = os.path.join(folder, "config")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "Setting.ini"), "w") as f:
        f.write(SETTINGS + extra)


def base_env(folder):
    env = dict(os.environ, QUARNEL_SENSOR_ROOT=MACHINE, QT_QPA_PLATFORM="offscreen",
               XDG_RUNTIME_DIR=folder, XDG_CONFIG_HOME=os.path.join(folder, "xdg"))
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    return env


def ends_dark(kind, paths, folder, sig):
    """An end request leaves the all-off frame as the display's last frame."""
    write_settings(folder)
    display = Display(paths["sim"], folder)
    env = base_env(folder)
    env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + os.path.join(folder, "no-bus")
    program = start_program(kind, paths, folder, display, env)
    try:
        display.wait_for_value_frames(0)
        status = program.end(sig)
        if status != 0:
            raise Failure(f"{kind} ended with {status}: {program.errors()}")
        last_is_dark(display, sig.name)
        frames = display.frames()
        if frames[-2] == ALL_OFF:
            raise Failure("the all-off frame went out more than once: " + repr(frames[-5:]))
        if kind == "quarneld" and program.errors().count("no logind") != 1:
            raise Failure("no system bus is not told once in the debug log:\n" + program.errors())
    finally:
        program.kill()
        display.stop()


def last_is_dark(display, why):
    """The program has ended; its frames may still be on their way through the terminal."""
    try:
        wait_for("the all-off frame", lambda: display.frames()[-1] == ALL_OFF, timeout=5.0)
    except Failure:
        raise Failure(f"last frame after {why} is {display.frames()[-1]!r}, not the all-off frame:"
                      + repr(display.frames()[-4:]))


class Logind(dbusmock.DBusTestCase):
    """A private system bus with the logind template on it."""

    def __init__(self):
        super().__init__()
        self.start_system_bus()
        self.server, self.manager = self.spawn_server_template(
            "logind", {}, stdout=subprocess.DEVNULL)

    def session(self, locked=False):
        path = self.manager.AddSession("auto", "seat0", dbus.UInt32(os.getuid()), "user", True,
                                       dbus_interface=MOCK)
        session = self.get_dbus(True).get_object("org.freedesktop.login1", path)
        if locked:
            session.SetLockedHint(True, dbus_interface="org.freedesktop.login1.Session")
        return session

    def inhibitors(self):
        return [(str(what), str(mode)) for what, _who, _why, mode, _uid, _pid in
                self.manager.ListInhibitors(dbus_interface=MANAGER)]

    def prepare_for_sleep(self, start):
        self.manager.EmitSignal(MANAGER, "PrepareForSleep", "b", [start], dbus_interface=MOCK)

    def restart(self):
        """logind ends and a new one takes the name, with no inhibitors."""
        self.server.terminate()
        self.server.wait()
        self.server, self.manager = self.spawn_server_template(
            "logind", {}, stdout=subprocess.DEVNULL)

    def stop(self):
        if self.server.poll() is None:
            os.kill(self.server.pid, signal.SIGCONT)
        self.server.terminate()
        self.server.wait()
        self.tearDownClass()


def stays_dark(display, after, seconds=1.0):
    """No value frame in `seconds` (ten cycles) after frame `after`."""
    time.sleep(seconds)
    late = display.value_frames_after(after)
    if late:
        raise Failure("value frames while dark: " + repr(late[:3]))


def sleep_and_wake(kind, paths, folder):
    write_settings(folder)
    logind = Logind()
    display = Display(paths["sim"], folder)
    program = start_program(kind, paths, folder, display, base_env(folder))
    try:
        display.wait_for_value_frames(0)
        wait_for("the delay lock", lambda: logind.inhibitors() == [("sleep", "delay")])

        start = display.count()
        logind.prepare_for_sleep(True)
        # The program takes the machine's sleep up to a second, so it goes dark by then.
        wait_for("the all-off frame before sleep", lambda: ALL_OFF in display.frames()[start:],
                 timeout=1.0)
        dark = display.frames().index(ALL_OFF, start)
        wait_for("the delay lock released", lambda: logind.inhibitors() == [])
        stays_dark(display, dark + 1)

        logind.prepare_for_sleep(False)
        display.wait_for_value_frames(dark + 1)
        wait_for("the delay lock taken again", lambda: logind.inhibitors() == [("sleep", "delay")])

        status = program.end()
        if status != 0:
            raise Failure(f"ended with {status}: {program.errors()}")
        last_is_dark(display, "the end after wake")
        wait_for("the lock released at the end", lambda: logind.inhibitors() == [])
    finally:
        program.kill()
        display.stop()
        logind.stop()


def locked_session(kind, paths, folder, blank):
    write_settings(folder, "[QUARNEL LINUX]\nBLANK_WHEN_LOCKED=1\n" if blank else "")
    logind = Logind()
    session = logind.session()
    display = Display(paths["sim"], folder)
    program = start_program(kind, paths, folder, display, base_env(folder))
    iface = "org.freedesktop.login1.Session"
    try:
        display.wait_for_value_frames(0)
        # The screen locker says so through LockedHint; logind's Lock signal asks for it.
        for lock, unlock in (
                (lambda: session.SetLockedHint(True, dbus_interface=iface),
                 lambda: session.SetLockedHint(False, dbus_interface=iface)),
                (lambda: session.Lock(dbus_interface=iface),
                 lambda: session.Unlock(dbus_interface=iface))):
            start = display.count()
            lock()
            if blank:
                wait_for("the all-off frame when locked",
                         lambda: ALL_OFF in display.frames()[start:])
                stays_dark(display, display.frames().index(ALL_OFF, start) + 1)
            else:
                time.sleep(0.5)
                if ALL_OFF in display.frames()[start:]:
                    raise Failure("locking darkened the display without BLANK_WHEN_LOCKED")
            after = display.count()
            unlock()
            display.wait_for_value_frames(after)
        status = program.end()
        if status != 0:
            raise Failure(f"ended with {status}: {program.errors()}")
    finally:
        program.kill()
        display.stop()
        logind.stop()


def silent_logind(kind, paths, folder):
    """A logind that holds its name but never answers (stopped) costs nothing: the program
    streams at once and ends at once. Each call to it used to wait out D-Bus's 25 s."""
    write_settings(folder)
    logind = Logind()
    logind.session()
    os.kill(logind.server.pid, signal.SIGSTOP)
    display = Display(paths["sim"], folder)
    program = start_program(kind, paths, folder, display, base_env(folder))
    try:
        # Generous beside a busy machine's start, below the two unanswered calls a start
        # used to make.
        wait_for("value frames with logind silent", lambda: display.value_frames_after(0),
                 timeout=20.0)
        start = time.monotonic()
        status = program.end()
        took = time.monotonic() - start
        if status != 0:
            raise Failure(f"ended with {status}: {program.errors()}")
        if took > 10.0:
            raise Failure(f"the end took {took:.1f} s with logind silent")
        last_is_dark(display, "the end with logind silent")
    finally:
        program.kill()
        display.stop()
        logind.stop()


def logind_restart(kind, paths, folder):
    """logind restarts (an upgrade, a crash): its inhibitors are gone, and the program takes
    its sleep lock again without waiting for a sleep and a wake."""
    write_settings(folder)
    logind = Logind()
    display = Display(paths["sim"], folder)
    program = start_program(kind, paths, folder, display, base_env(folder))
    try:
        display.wait_for_value_frames(0)
        wait_for("the delay lock", lambda: logind.inhibitors() == [("sleep", "delay")])
        logind.restart()
        try:
            wait_for("the delay lock from the new logind",
                     lambda: logind.inhibitors() == [("sleep", "delay")])
        except Failure:
            raise Failure("no delay lock from the new logind: " + repr(logind.inhibitors()) +
                          "\n" + program.errors()[-3000:])
        # It still follows the new logind's sleep.
        start = display.count()
        logind.prepare_for_sleep(True)
        wait_for("the all-off frame before sleep", lambda: ALL_OFF in display.frames()[start:])
        status = program.end()
        if status != 0:
            raise Failure(f"ended with {status}: {program.errors()}")
    finally:
        program.kill()
        display.stop()
        logind.stop()


def reloads(kind, paths, folder):
    """SIGHUP (a reload sent to the user's programs) reads the settings and rescans in both
    programs: neither ends, the display streams on, and the end still leaves it dark."""
    write_settings(folder)
    display = Display(paths["sim"], folder)
    env = base_env(folder)
    env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + os.path.join(folder, "no-bus")
    program = start_program(kind, paths, folder, display, env)
    try:
        display.wait_for_value_frames(0)
        for _ in range(3):
            program.process.send_signal(signal.SIGHUP)
            time.sleep(0.3)
        if program.process.poll() is not None:
            raise Failure(f"{kind} ended on SIGHUP with {program.process.returncode}")
        display.wait_for_value_frames(display.count())
        status = program.end()
        if status != 0:
            raise Failure(f"ended with {status}: {program.errors()}")
        last_is_dark(display, "the end after reloads")
    finally:
        program.kill()
        display.stop()


def main():
    quarneld, quarnel, simulator, scenario = sys.argv[1:5]
    if shutil.which("dbus-daemon") is None:
        print("SKIP: dbus-daemon missing")
        return SKIP
    paths = {"quarneld": quarneld, "quarnel": quarnel, "sim": simulator}
    kind, _, what = scenario.partition(".")
    with tempfile.TemporaryDirectory(prefix="quarnel-logind-") as folder:
        try:
            if what == "sigterm":
                ends_dark(kind, paths, folder, signal.SIGTERM)
            elif what == "sigint":
                ends_dark(kind, paths, folder, signal.SIGINT)
            elif what == "sleep":
                sleep_and_wake(kind, paths, folder)
            elif what == "locked":
                locked_session(kind, paths, folder, blank=True)
            elif what == "locked_option_off":
                locked_session(kind, paths, folder, blank=False)
            elif what == "sighup":
                reloads(kind, paths, folder)
            elif what == "silent_logind":
                silent_logind(kind, paths, folder)
            elif what == "logind_restart":
                logind_restart(kind, paths, folder)
            else:
                raise Failure("unknown scenario " + scenario)
        except Failure as failure:
            print("FAIL:", failure)
            return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
