#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The window program on a real Wayland compositor: sway, headless, with wayvnc's virtual
pointer as the mouse and waybar as panel and tray.

- a tray host that comes after the program, reading the item as GNOME's AppIndicator
  extension does, keeps it and takes the window; the item's menu shows it and quits;
- the settings popup opens below the gear, a click on Fahrenheit is saved, and the popup
  closes once the pointer has left it;
- a tray that comes after the program gets its icon, and the window shown for lack of a
  tray goes to it;
- a window hidden in the tray comes back on a second start;
- at scale 2 with a 30-pixel panel the window fits the screen below the panel, whether it
  started there or the scale changed while it was shown;
- moved to a second output at scale 2 it is shrunk to fit there, and moved back it is whole.

Run as root (as CI does), it runs the compositor and the program as an unprivileged user
it creates. Exits 77 (skipped) only when the compositor cannot start here.

usage: sway_window_test.py BIN_DIR
"""
import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from rfb_pointer import RfbPointer  # noqa: E402
from user_session import (SKIP, UserSession, fail, near, pixel_of, sway_window,  # noqa: E402
                          test_user, wait_for)

USER = "quarnel-wayland-test"
# Where the main window puts the settings button, and where the popup's slate shows.
GEAR = (945 + 12, 20 + 12)
SLATE = (68, 79, 100)


class Session(UserSession):
    """sway and its helpers, run as `user` in a private runtime folder."""

    def __init__(self, bindir, user):
        super().__init__(bindir, user, "quarnel-sway-", {"LANG": "en_US.UTF-8"},
                         [os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                       "sni_host.py")])
        self.scale = 1
        self.env["HOME"] = self.runtime
        self.env["XDG_CONFIG_HOME"] = os.path.join(self.runtime, "config-home")
        self.config = os.path.join(self.runtime, "config")
        self.write("sway.conf", "output HEADLESS-1 resolution 1920x1080 scale 1\n"
                                "default_border none\n"
                                "for_window [app_id=\"quarnel\"] floating enable\n")
        self.write("wayvnc.conf", "")
        self.write("waybar.json", json.dumps({"layer": "top", "position": "top", "height": 30,
                                              "modules-right": ["tray"]}))

    def start(self):
        self.env.update(WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                        WLR_RENDERER="pixman")
        self.spawn(["sway", "-c", os.path.join(self.runtime, "sway.conf")], "sway.log")
        sock = wait_for(lambda: [n for n in os.listdir(self.runtime)
                                 if n.startswith("sway-ipc.")], 15)
        if not sock or not os.path.exists(os.path.join(self.runtime, "wayland-1")):
            return False
        self.env["SWAYSOCK"] = os.path.join(self.runtime, sock[0])
        self.env["WAYLAND_DISPLAY"] = "wayland-1"
        bus = self.run(["dbus-daemon", "--session", "--fork", "--print-address"])
        if bus.returncode != 0:
            fail(f"no session bus: {bus.stderr}")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.strip()
        vnc = os.path.join(self.runtime, "vnc.sock")
        self.spawn(["wayvnc", "-C", os.path.join(self.runtime, "wayvnc.conf"), "-u", vnc],
                   "wayvnc.log")
        if not wait_for(lambda: os.path.exists(vnc), 10):
            fail("wayvnc did not start: " + self.log("wayvnc.log"))
        self.pointer = RfbPointer(vnc)
        return True

    # The pointer, like a screenshot, counts in the output's pixels.
    def move(self, x, y):
        self.pointer.move(int(x * self.scale), int(y * self.scale))

    def click(self, x, y):
        self.pointer.click(int(x * self.scale), int(y * self.scale))

    def walk(self, start, end, step):
        """From `start` to `end` in straight moves of about `step` pixels."""
        count = max(1, int(max(abs(end[0] - start[0]), abs(end[1] - start[1])) / step))
        for i in range(1, count + 1):
            self.move(start[0] + (end[0] - start[0]) * i / count,
                      start[1] + (end[1] - start[1]) * i / count)

    def swaymsg(self, *args):
        result = self.run(["swaymsg", *args])
        if result.returncode != 0:
            fail(f"swaymsg {args}: {result.stdout} {result.stderr}")
        return result.stdout

    def window(self):
        """The quarnel window's rectangle on screen, or None when it is not mapped."""
        return sway_window(json.loads(self.swaymsg("-t", "get_tree")))

    def pixel(self, x, y):
        # Screenshots are in the output's pixels, positions in the compositor's units.
        x, y = x * self.scale, y * self.scale
        shot = os.path.join(self.runtime, "shot.png")
        result = self.run(["grim", shot])
        if result.returncode != 0:
            fail(f"grim: {result.stderr}")
        return pixel_of(shot, x, y)

    def quarnel(self, config):
        return self.spawn([os.path.join(self.bindir, "quarnel"), "--config-dir", config],
                          "quarnel.log", {"QT_QPA_PLATFORM": "wayland"})

    def stop(self):
        self.stop_processes()
        subprocess.run(["pkill", "-u", self.user, "-x", "dbus-daemon"] if self.user else
                       ["true"], capture_output=True)
        shutil.rmtree(self.runtime, ignore_errors=True)


def late_host_case(s):
    """A tray host that comes after the program and reads the item as GNOME's extension
    does: the item is whole when it registers, the window goes to the tray only then, and
    the item's menu shows the window and quits."""
    config = os.path.join(s.runtime, "host")
    os.mkdir(config)
    s.own(config)
    proc = s.quarnel(config)
    if not wait_for(s.window, 15):
        fail("without a tray the window never showed: " + s.log("quarnel.log"))
    time.sleep(1)
    log = os.path.join(s.runtime, "host.jsonl")
    host = s.spawn(["/usr/bin/python3", os.path.join(s.bindir, "sni_host.py"), log],
                   "host.log")

    def read():
        try:
            with open(log) as f:
                return [json.loads(line) for line in f]
        except OSError:
            return None
    records = wait_for(read, 15, 0.3)
    if not records or records[0]["dropped"]:
        fail(f"the host did not keep the item: {records} " + s.log("host.log")
             + s.log("quarnel.log"))
    item = records[0]
    labels = [label for label, _ in item["entries"]]
    if item["Id"] != "quarnel" or labels != ["Show", "Quit"] or not item["activates"]:
        fail(f"the host read an item other than expected: {item}")
    if not wait_for(lambda: s.window() is None, 10):
        fail("the window did not go to the tray that took the item")
    print(f"ok: a host that comes late keeps the item (menu {labels}, a click activates) "
          "and takes the window")

    def click(entry):
        s.run(["dbus-send", "--session", "--type=method_call", "--dest=" + item["service"],
               item["Menu"], "com.canonical.dbusmenu.Event", f"int32:{entry}",
               "string:clicked", "variant:int32:0", "uint32:0"])
    click(item["entries"][0][1])
    if not wait_for(s.window, 10):
        fail("Show in the item's menu did not bring the window back: " + s.log("quarnel.log"))
    click(item["entries"][1][1])
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        fail("Quit in the item's menu did not end the program")
    print("ok: the item's menu shows the window and quits")
    # The later cases start without a tray.
    host.terminate()
    host.wait(10)


def popup_case(s):
    config = os.path.join(s.runtime, "popup")
    os.mkdir(config)
    s.own(config)
    proc = s.quarnel(config)
    # No tray: the window starts shown.
    rect = wait_for(s.window, 15)
    if not rect:
        fail("the window never showed: " + s.log("quarnel.log"))
    time.sleep(1)
    gear = (rect["x"] + GEAR[0], rect["y"] + GEAR[1])
    s.click(*gear)
    # 82 x 101 hanging from the button's lower-left corner: its slate bottom row.
    slate_at = (rect["x"] + 945 + 40, rect["y"] + 44 + 95)
    if not wait_for(lambda: near(s.pixel(*slate_at), SLATE), 5, 0.3):
        fail(f"no popup below the gear: {s.pixel(*slate_at)} at {slate_at}")
    # As a hand does: down from the gear's centre through the gear into the popup, a few
    # pixels a step, then a click on Fahrenheit.
    fahrenheit = (rect["x"] + 945 + 20, rect["y"] + 44 + 25)
    s.walk(gear, fahrenheit, 3)
    if not near(s.pixel(*slate_at), SLATE):
        fail("the popup closed while the pointer went from the gear into it: "
             + s.log("quarnel.log"))
    s.click(*fahrenheit)
    ini = os.path.join(config, "Setting.ini")

    def saved():
        with open(ini) as f:
            return "TEMPERATURE=0" in f.read()
    if not wait_for(saved, 5):
        fail("the click on Fahrenheit was not saved")
    # Out of it in one motion, over the main window.
    s.move(rect["x"] + 300, rect["y"] + 300)
    if not wait_for(lambda: not near(s.pixel(*slate_at), SLATE), 5, 0.3):
        fail("the popup stayed after the pointer left it in one step")
    print("ok: the popup opens at the gear, stays open on the way into it, saves Fahrenheit "
          "and closes when the pointer leaves in one step")
    return proc


def late_tray_case(s, proc):
    # The window from the popup case was shown for lack of a tray; a panel with a tray comes.
    s.spawn(["waybar", "-c", os.path.join(s.runtime, "waybar.json")], "waybar.log")
    if not wait_for(s.tray_items, 20, 0.5):
        fail("the late tray never got the icon: " + s.log("waybar.log") + s.log("quarnel.log"))
    if not wait_for(lambda: s.window() is None, 10):
        fail("the window shown for lack of a tray did not go to the tray")
    print("ok: a tray that comes late gets the icon and takes the window")
    proc.terminate()
    proc.wait(10)


def shown_by_second_start(s, config):
    subprocess.run(s.command([os.path.join(s.bindir, "quarnel"), "--config-dir", config]),
                   timeout=20)
    rect = wait_for(s.window, 10)
    if not rect:
        fail("a second start did not show the window: " + s.log("quarnel.log"))
    return rect


def fits_below_panel(rect):
    # 1920 x 1080 at scale 2 is 960 x 540, less the 30-pixel panel.
    return rect["width"] <= 960 and rect["y"] >= 30 and rect["y"] + rect["height"] <= 540


def fit_case(s):
    config = os.path.join(s.runtime, "fit")
    os.mkdir(config)
    s.own(config)
    # The waybar of the tray case is the panel; with a tray the window starts in it, and a
    # second start brings it back.
    proc = s.quarnel(config)
    time.sleep(3)
    rect = shown_by_second_start(s, config)
    if (rect["width"], rect["height"]) != (1049, 600):
        fail(f"at scale 1 the window is not whole: {rect}")
    s.swaymsg("output", "HEADLESS-1", "scale", "2")
    s.scale = 2
    rect = wait_for(lambda: (r := s.window()) and fits_below_panel(r) and r, 10, 0.3)
    if not rect:
        fail(f"after the scale went to 2 the window does not fit: {s.window()}")
    print(f"ok: a hidden window comes back on a second start, and is fitted again when the "
          f"scale goes to 2: {rect}")
    # The shrunk window's popup still hangs below its gear, at its usual size.
    f = rect["width"] / 1049.0
    s.click(int(rect["x"] + GEAR[0] * f), int(rect["y"] + GEAR[1] * f))
    slate_at = (int(rect["x"] + 945 * f) + 40, int(rect["y"] + 44 * f) + 95)
    if not wait_for(lambda: near(s.pixel(*slate_at), SLATE), 5, 0.3):
        fail(f"no popup below the shrunk window's gear: {s.pixel(*slate_at)} at {slate_at}")
    s.move(rect["x"] + 100, rect["y"] + 200)
    print("ok: the shrunk window's popup opens below its gear")
    proc.terminate()
    proc.wait(10)

    # Started at scale 2: fitted from the start.
    proc = s.quarnel(config)
    time.sleep(3)
    rect = shown_by_second_start(s, config)
    if not fits_below_panel(rect):
        fail(f"started at scale 2 the window does not fit below the panel: {rect}")
    print(f"ok: started at scale 2 the window fits below the panel: {rect}")
    proc.terminate()
    proc.wait(10)


def on_output(rect, left, width, height, panel=30):
    return (rect["x"] >= left and rect["x"] + rect["width"] <= left + width
            and rect["y"] >= panel and rect["y"] + rect["height"] <= height)


def move_case(s):
    config = os.path.join(s.runtime, "move")
    os.mkdir(config)
    s.own(config)
    # A second output beside the first: 1920 x 1080 at scale 2 is 960 x 540 to the right of
    # the first's 1920 x 1080 at scale 1. waybar puts its panel on both.
    s.swaymsg("output", "HEADLESS-1", "scale", "1", "position", "0", "0")
    s.scale = 1
    s.swaymsg("create_output")
    s.swaymsg("output", "HEADLESS-2", "resolution", "1920x1080", "position", "1920", "0",
              "scale", "2")
    proc = s.quarnel(config)
    time.sleep(3)
    rect = shown_by_second_start(s, config)
    if (rect["width"], rect["height"]) != (1049, 600) or rect["x"] >= 1920:
        fail(f"on the first output at scale 1 the window is not whole: {rect}; outputs: "
             + s.swaymsg("-t", "get_outputs"))
    # As when the user drags it across: the window, wholly, and the focus go to the other
    # output. (A window is on the screen it entered first for as long as it touches it.)
    s.swaymsg("[app_id=quarnel]", "move", "container", "to", "output", "HEADLESS-2")
    s.swaymsg("[app_id=quarnel]", "move", "absolute", "position", "1920", "40")
    s.swaymsg("focus", "output", "HEADLESS-2")
    rect = wait_for(lambda: (r := s.window()) and on_output(r, 1920, 960, 540) and r, 10, 0.3)
    if not rect:
        fail(f"moved to the output at scale 2 the window does not fit there: {s.window()}")
    print(f"ok: moved to an output at scale 2 the window is shrunk to fit it: {rect}")
    # Focus first, as a hand that drags the window there gives it: whole again, the window is
    # a new surface, and sway maps a new surface on the output that has the focus.
    s.swaymsg("focus", "output", "HEADLESS-1")
    s.swaymsg("[app_id=quarnel]", "move", "container", "to", "output", "HEADLESS-1")
    rect = wait_for(lambda: (r := s.window()) and (r["width"], r["height"]) == (1049, 600)
                    and on_output(r, 0, 1920, 1080) and r, 10, 0.3)
    if not rect:
        fail(f"moved back to the output at scale 1 the window is not whole: {s.window()} "
             + s.log("quarnel.log"))
    print(f"ok: moved back to the output at scale 1 the window is whole again: {rect}")
    proc.terminate()
    proc.wait(10)


def main():
    bindir = os.path.abspath(sys.argv[1])
    for tool in ("sway", "wayvnc", "waybar", "grim", "dbus-daemon", "convert"):
        if shutil.which(tool) is None:
            fail(f"{tool} is not installed (scripts/deps.sh installs it)")
    s = Session(bindir, test_user(USER))
    try:
        if not s.start():
            print("SKIP: sway cannot start here: " + s.log("sway.log"))
            sys.exit(SKIP)
        late_host_case(s)
        proc = popup_case(s)
        late_tray_case(s, proc)
        fit_case(s)
        move_case(s)
    finally:
        s.stop()
    print("all passed")


if __name__ == "__main__":
    main()
