#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Hands and eyes in a headless GNOME Shell, run inside its session: screenshots, the window
list, the display's scale, and a pointer and keyboard through the compositor's remote-desktop
interface. One JSON request a line on stdin, one JSON answer a line on stdout.

GNOME Shell answers screenshot and window-list requests only from the desktop's own tools,
which it knows by their bus names; this helper takes two of those names."""
import json
import sys
import time

import dbus

MUTTER_RD = "org.gnome.Mutter.RemoteDesktop"
DISPLAY_CONFIG = "org.gnome.Mutter.DisplayConfig"
BTN_LEFT = 0x110


class Control:
    def __init__(self):
        self.bus = dbus.SessionBus()
        for name in ("org.gnome.Screenshot", "org.freedesktop.impl.portal.desktop.gnome"):
            self.bus.request_name(name)
        manager = dbus.Interface(self.bus.get_object(MUTTER_RD, "/org/gnome/Mutter/RemoteDesktop"),
                                 MUTTER_RD)
        path = manager.CreateSession()
        self.session = dbus.Interface(self.bus.get_object(MUTTER_RD, path), MUTTER_RD + ".Session")
        self.session.Start()
        self.at = None
        # Relative moves count in logical pixels; positions here are the screen's pixels.
        self.scale = 1.0

    def move(self, x, y):
        if self.at is None:
            # Into the top left corner (hot corners are off), from where moves are counted.
            for _ in range(3):
                self.session.NotifyPointerMotionRelative(-5000.0, -5000.0)
                time.sleep(0.05)
            self.at = (0.0, 0.0)
        self.session.NotifyPointerMotionRelative((x - self.at[0]) / self.scale,
                                                 (y - self.at[1]) / self.scale)
        self.at = (float(x), float(y))

    def handle(self, request):
        if "shot" in request:
            shooter = dbus.Interface(self.bus.get_object("org.gnome.Shell.Screenshot",
                                                         "/org/gnome/Shell/Screenshot"),
                                     "org.gnome.Shell.Screenshot")
            done, _ = shooter.Screenshot(False, False, request["shot"])
            return bool(done)
        if "windows" in request:
            introspect = dbus.Interface(self.bus.get_object("org.gnome.Shell",
                                                            "/org/gnome/Shell/Introspect"),
                                        "org.gnome.Shell.Introspect")
            return [{str(k): (bool(v) if isinstance(v, dbus.Boolean) else
                              int(v) if isinstance(v, (dbus.UInt32, dbus.Int32)) else str(v))
                     for k, v in window.items()}
                    for window in introspect.GetWindows().values()]
        if "move" in request:
            self.move(*request["move"])
            return True
        if "click" in request:
            self.move(*request["click"])
            time.sleep(0.1)
            self.session.NotifyPointerButton(BTN_LEFT, True)
            time.sleep(0.05)
            self.session.NotifyPointerButton(BTN_LEFT, False)
            return True
        if "key" in request:
            self.session.NotifyKeyboardKeysym(request["key"], True)
            self.session.NotifyKeyboardKeysym(request["key"], False)
            return True
        if "scale" in request:
            config = dbus.Interface(self.bus.get_object(DISPLAY_CONFIG,
                                                        "/org/gnome/Mutter/DisplayConfig"),
                                    DISPLAY_CONFIG)
            serial, monitors, _, _ = config.GetCurrentState()
            connector = monitors[0][0][0]
            mode = [m for m in monitors[0][1] if m[6].get("is-current")][0][0]
            config.ApplyMonitorsConfig(serial, 1, [(0, 0, dbus.Double(request["scale"]),
                                                    dbus.UInt32(0), True,
                                                    [(connector, mode, {})])], {})
            self.scale = float(request["scale"])
            return True
        raise ValueError(f"unknown request {request}")


def main():
    control = Control()
    print(json.dumps({"ready": True}), flush=True)
    for line in sys.stdin:
        try:
            answer = {"ok": control.handle(json.loads(line))}
        except Exception as error:  # the test reports what went wrong
            answer = {"error": str(error)}
        print(json.dumps(answer), flush=True)


if __name__ == "__main__":
    main()
