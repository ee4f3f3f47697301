#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The window program on GNOME Shell, headless, natively on Wayland, at 200 %, with the
compositor's remote-desktop pointer as the mouse and the AppIndicator extension as tray.

- started at 200 % the window fits the screen: GNOME Shell gives programs the screen's
  size in device pixels, which Qt takes for the room the window has;
- the settings popup opens below the gear, a click on Fahrenheit is saved, and the popup
  closes once the pointer has left it;
- without a tray the minimise button minimises, and a second start brings the window back;
- the extension switched on later gets the icon, and a window shown for lack of a tray goes
  to it.

Run as root, it runs the compositor and the program as an unprivileged user it creates.
Exits 77 (skipped) when GNOME Shell or its AppIndicator extension is not installed, or the
compositor cannot start here.

usage: gnome_window_test.py BIN_DIR
"""
import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from user_session import SKIP, UserSession, fail, near, pixel_of, test_user, wait_for  # noqa: E402

USER = "quarnel-gnome-test"
EXTENSION = "ubuntu-appindicators@ubuntu.com"
HERE = os.path.dirname(os.path.abspath(__file__))
# Where the main window puts its settings and hide buttons (24 x 24), and the colour the
# popup's slate shows.
GEAR = (945 + 12, 20 + 12)
HIDE = (975 + 12, 20 + 12)
SLATE = (68, 79, 100)
WIDTH, HEIGHT = 1049, 600
SCALE = 2
ESCAPE = 0xFF1B


class Session(UserSession):
    """gnome-shell, its buses and a stand-in for logind, run as `user`."""

    def __init__(self, bindir, user):
        super().__init__(bindir, user, "quarnel-gnome-", {
            "LANG": "C.UTF-8",
            "XDG_CURRENT_DESKTOP": "GNOME",
            "XDG_SESSION_TYPE": "wayland",
        }, extra_files=[os.path.join(HERE, "gnome_control.py")])
        self.env["HOME"] = os.path.join(self.runtime, "home")
        self.pids = []
        self.control = None
        self.quarnels = []

    def prepare(self):
        os.mkdir(os.path.join(self.runtime, "home"))

    def bus(self):
        result = self.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                           "--print-pid=1"])
        if result.returncode != 0:
            fail(f"no bus: {result.stderr}")
        address, pid = result.stdout.split()[:2]
        self.pids.append(int(pid))
        return address

    def start(self):
        # GNOME Shell asks logind about the seat and sleep: a mock serves it on a bus of its own.
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = self.bus()
        self.spawn(["/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "logind"],
                   "logind.log")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus()
        for schema, key, value in (
                # The pointer is brought home through the top left corner.
                ("org.gnome.desktop.interface", "enable-hot-corners", "false"),
                # No banners over the window in screenshots.
                ("org.gnome.desktop.notifications", "show-banners", "false")):
            self.run(["gsettings", "set", schema, key, value])
        self.env["WAYLAND_DISPLAY"] = "wayland-q"
        self.spawn(["gnome-shell", "--headless", "--wayland", "--no-x11", "--wayland-display",
                    "wayland-q", "--virtual-monitor", "1920x1080"], "shell.log")
        if not wait_for(lambda: self.has_name("org.gnome.Mutter.RemoteDesktop"), 30, 0.5):
            return False
        time.sleep(2)
        self.control = self.spawn(["/usr/bin/python3", os.path.join(self.bindir,
                                                                     "gnome_control.py")],
                                  "control.log", stdout=subprocess.PIPE,
                                  stdin=subprocess.PIPE, text=True)
        if "ready" not in json.loads(self.control.stdout.readline() or "{}"):
            fail("the control helper did not start: " + self.log("control.log"))
        # GNOME Shell starts in its overview.
        self.ask(key=ESCAPE)
        time.sleep(1)
        return True

    def has_name(self, name):
        result = self.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                           "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                           f"string:{name}"])
        return "boolean true" in result.stdout

    def ask(self, **request):
        self.control.stdin.write(json.dumps(request) + "\n")
        self.control.stdin.flush()
        answer = json.loads(self.control.stdout.readline() or "{}")
        if "ok" not in answer:
            fail(f"{request}: {answer} {self.log('control.log')}")
        return answer["ok"]

    def windows(self):
        return [w for w in self.ask(windows=True) if w.get("wm-class") == "quarnel"]

    def shot(self):
        path = os.path.join(self.runtime, "shot.png")
        if os.path.exists(path):
            os.unlink(path)
        if not self.ask(shot=path) or not wait_for(lambda: os.path.getsize(path) > 0
                                                   if os.path.exists(path) else False, 5):
            fail("no screenshot")
        return path

    def pixel(self, x, y):
        return pixel_of(self.shot(), x, y)

    def window_box(self, top):
        """The window's rectangle in screen pixels: what differs from the desktop below the
        top bar (`top` pixels high)."""
        text = subprocess.run(["convert", self.shot(), "-crop", f"1920x{1080 - top}+0+{top}",
                               "+repage", "-fuzz", "3%", "-format", "%@", "info:"],
                              capture_output=True, text=True).stdout
        size, x, y = text.replace("+", " ").split()
        w, h = (int(v) for v in size.split("x"))
        return int(x), int(y) + top, w, h

    def quarnel(self, config, wait=False):
        argv = [os.path.join(self.bindir, "quarnel"), "--config-dir", config]
        env = {"QT_QPA_PLATFORM": "wayland"}
        if wait:
            return subprocess.run(self.command(argv, env), capture_output=True, text=True,
                                  timeout=20)
        proc = self.spawn(argv, "quarnel.log", env)
        self.quarnels.append(proc)
        return proc

    def stop_quarnels(self):
        for proc in self.quarnels:
            proc.terminate()
            proc.wait(10)
        self.quarnels = []

    def stop(self):
        self.stop_processes()
        for pid in self.pids:
            try:
                os.kill(pid, 15)
            except OSError:
                pass
        shutil.rmtree(self.runtime, ignore_errors=True)


def fit_and_popup_case(s, config):
    s.ask(scale=SCALE)
    time.sleep(1)
    s.quarnel(config)
    # Listed as soon as it exists, sized once it is first drawn.
    window = wait_for(lambda: [w for w in s.windows() if w["width"] > 0], 15)
    if not window:
        fail("the window never showed: " + s.log("quarnel.log"))
    w, h = window[0]["width"], window[0]["height"]
    # Sizes come in screen pixels; the top bar and the bottom margin must stay free.
    if w > 1920 or h > 1080 - 2 * 48 * SCALE:
        fail(f"at {SCALE}00 % the window does not fit the screen: {w} x {h}")
    print(f"ok: started at {SCALE}00 % the window fits: {w} x {h} screen pixels")
    time.sleep(1)
    x, y, bw, bh = s.window_box(32 * SCALE)
    if abs(bw - w) > 4 or abs(bh - h) > 4:
        fail(f"the window on screen is {bw} x {bh}, not {w} x {h}")
    f = w / WIDTH  # screen pixels per window pixel
    gear = (x + GEAR[0] * f, y + GEAR[1] * f)
    s.ask(move=[gear[0] - 4, gear[1]])
    s.ask(click=list(gear))
    # The popup keeps its own size, 82 x 101 hanging from the button's lower-left corner.
    left, top = x + 945 * f, y + 44 * f
    slate = (int(left + 40 * SCALE), int(top + 95 * SCALE))
    if not wait_for(lambda: near(s.pixel(*slate), SLATE), 5, 0.3):
        fail(f"no popup below the gear: {s.pixel(*slate)} at {slate}")
    s.ask(move=[left + 15 * SCALE, top + 20 * SCALE])
    s.ask(click=[left + 20 * SCALE, top + 25 * SCALE])

    def saved():
        with open(os.path.join(config, "Setting.ini")) as f:
            return "TEMPERATURE=0" in f.read()
    if not wait_for(saved, 5):
        fail("the click on Fahrenheit was not saved")
    s.ask(move=[x + 300 * f, y + 300 * f])
    if not wait_for(lambda: not near(s.pixel(*slate), SLATE), 5, 0.3):
        fail("the popup stayed after the pointer left it")
    print("ok: the popup opens at the gear, saves Fahrenheit and closes on leaving")
    return (x + HIDE[0] * f, y + HIDE[1] * f)


def minimise_case(s, config, hide):
    s.ask(click=list(hide))
    if not wait_for(lambda: all(w["is-hidden"] for w in s.windows()), 5):
        fail(f"the minimise button did not minimise: {s.windows()}")
    s.quarnel(config, wait=True)
    if not wait_for(lambda: any(not w["is-hidden"] for w in s.windows()), 10):
        fail(f"a second start did not bring the minimised window back: {s.windows()}")
    print("ok: without a tray the window minimises and a second start brings it back")


def late_tray_case(s):
    config = os.path.join(s.runtime, "late")
    os.mkdir(config)
    s.own(config)
    # A program started before the tray: its window is shown (and not by a second start).
    s.stop_quarnels()
    s.quarnel(config)
    if not wait_for(lambda: s.windows(), 15):
        fail("the window never showed: " + s.log("quarnel.log"))
    result = s.run(["gnome-extensions", "enable", EXTENSION])
    if result.returncode != 0:
        fail(f"cannot switch the extension on: {result.stderr}")
    if not wait_for(s.tray_items, 20, 0.5):
        fail("the late tray never got the icon: " + s.log("shell.log") + s.log("quarnel.log"))
    if not wait_for(lambda: not s.windows(), 10):
        fail("the window shown for lack of a tray did not go to it")
    print("ok: the extension switched on later gets the icon and takes the window")


def main():
    bindir = os.path.abspath(sys.argv[1])
    for tool in ("gnome-shell", "gnome-extensions", "dbus-daemon", "convert", "gsettings"):
        if shutil.which(tool) is None:
            print(f"SKIP: {tool} is not installed")
            sys.exit(SKIP)
    if not os.path.isdir(f"/usr/share/gnome-shell/extensions/{EXTENSION}"):
        print("SKIP: the AppIndicator extension is not installed")
        sys.exit(SKIP)
    s = Session(bindir, test_user(USER))
    try:
        if not s.start():
            print("SKIP: GNOME Shell cannot start here: " + s.log("shell.log"))
            sys.exit(SKIP)
        config = os.path.join(s.runtime, "config")
        os.mkdir(config)
        s.own(config)
        hide = fit_and_popup_case(s, config)
        minimise_case(s, config, hide)
        late_tray_case(s)
        s.stop_quarnels()
    finally:
        s.stop()
    print("4 passed, 0 failed")


if __name__ == "__main__":
    main()
