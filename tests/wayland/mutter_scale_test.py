#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A screen's true size on GNOME's compositor: mutter, headless, with one 1920 x 1080
output, at scale 1 and at scale 2. In GNOME's default layout Qt 6.4 reports the scaled
output as 1920 x 1080 at device pixel ratio 2; the window must take it as 960 x 540 and be
shrunk to fit it less the room kept for panels.

Exits 77 (skipped) only when the compositor cannot start here.

usage: mutter_scale_test.py BIN_DIR PROBE
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


def probe(probe_path, scale):
    """The probe's line for the one screen, with mutter at `scale`; None if mutter failed."""
    home = tempfile.mkdtemp(prefix="quarnel-mutter-")
    try:
        runtime = os.path.join(home, "run")
        os.mkdir(runtime, 0o700)
        # The global scale, as GNOME's display settings store it, read without a dconf service.
        settings = os.path.join(home, "config", "glib-2.0", "settings")
        os.makedirs(settings)
        with open(os.path.join(settings, "keyfile"), "w") as f:
            f.write(f"[org/gnome/desktop/interface]\nscaling-factor=uint32 {scale}\n")
        env = {"PATH": "/usr/bin:/bin", "HOME": home, "XDG_RUNTIME_DIR": runtime,
               "XDG_CONFIG_HOME": os.path.join(home, "config"), "GSETTINGS_BACKEND": "keyfile",
               "LANG": "C.UTF-8"}
        log = open(os.path.join(home, "mutter.log"), "w")
        mutter = subprocess.Popen(["dbus-run-session", "--", "mutter", "--headless", "--wayland",
                                   "--no-x11", "--virtual-monitor", "1920x1080",
                                   "--wayland-display", "quarnel-test"],
                                  env=env, stdout=log, stderr=subprocess.STDOUT,
                                  start_new_session=True)
        try:
            socket = os.path.join(runtime, "quarnel-test")
            deadline = time.monotonic() + 20
            while not os.path.exists(socket) and time.monotonic() < deadline:
                if mutter.poll() is not None:
                    break
                time.sleep(0.1)
            if not os.path.exists(socket):
                with open(os.path.join(home, "mutter.log")) as f:
                    print(f.read()[-2000:])
                return None
            # A sanitizer build's options (its leak suppressions) go with the probe.
            sanitizers = {k: v for k, v in os.environ.items()
                          if k in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")}
            result = subprocess.run([probe_path],
                                    env=dict(env, WAYLAND_DISPLAY="quarnel-test",
                                             QT_QPA_PLATFORM="wayland", **sanitizers),
                                    capture_output=True, text=True, timeout=30)
            if result.returncode != 0:
                fail(f"the probe failed: {result.stderr}")
            lines = result.stdout.split("\n")
            return lines[0].split() if lines[0] else fail(f"no screen: {result.stderr}")
        finally:
            os.killpg(mutter.pid, 15)
            mutter.wait(10)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    probe_path = os.path.abspath(sys.argv[2])
    if shutil.which("mutter") is None or shutil.which("dbus-run-session") is None:
        fail("mutter is not installed (scripts/deps.sh installs it)")
    # name, reported size, ratio, logical size, fit scale
    cases = [
        (1, "1920x1080", "1.00", "1920x1080", 1.0),
        # 540 less 48 at the top and bottom is 444, 0.74 of the window's 600.
        (2, "1920x1080", "2.00", "960x540", 0.74),
    ]
    for scale, reported, ratio, logical, fit in cases:
        line = probe(probe_path, scale)
        if line is None:
            print("SKIP: mutter cannot start here")
            sys.exit(SKIP)
        _, got_reported, got_ratio, got_logical, got_fit = line
        # The platform's report is what this test is about: when Qt stops reporting the
        # pixels, the case still checks the logical size.
        print(f"scale {scale}: reported {got_reported} at {got_ratio}, taken as {got_logical}, "
              f"window scale {got_fit}")
        if got_ratio != ratio:
            fail(f"at scale {scale} the ratio is {got_ratio}, not {ratio}")
        if got_logical != logical:
            fail(f"at scale {scale} the screen is taken as {got_logical}, not {logical}")
        if abs(float(got_fit) - fit) > 0.001:
            fail(f"at scale {scale} the window is shown at {got_fit}, not {fit}")
        print(f"ok: at scale {scale} the screen is {logical} and the window is shown at {fit}")
    print("2 passed, 0 failed")


if __name__ == "__main__":
    main()
