#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The window as a screen reader finds it: the AT-SPI tree of the real quarnel under Xvfb.

A private session bus, the accessibility bus of at-spi2-core and an X server without a tray
(so the window starts shown) are started here; pyatspi then reads the tree as Orca would:
every button named, the switches checkable with their state, the CPU temperature as text,
and a press of the settings button through AT-SPI leaves the settings popup open.

Run by ctest:  atspi_tree_test.py QUARNEL
Exits 77 (skipped) only when Xvfb, at-spi2-core or pyatspi is missing.
"""

import functools
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import waiting  # noqa: E402

# Each look asks the accessibility bus: ten a second are enough.
wait_for = functools.partial(waiting.wait_for, step=0.1)

SKIP = 77
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def skip(reason):
    print("SKIP: " + reason)
    sys.exit(SKIP)


def start_x(processes):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x720x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    processes.append(xvfb)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise AssertionError("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return ":" + number.decode().strip()


def start_session_bus(processes):
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    processes.append(bus)
    return bus.stdout.readline().decode().strip()


def walk(node, visit, depth=0):
    if node is None or depth > 40:
        return
    visit(node)
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), visit, depth + 1)


def main():
    quarnel = sys.argv[1]
    for tool in ("Xvfb", "dbus-daemon", "dbus-send"):
        if shutil.which(tool) is None:
            skip(tool + " not installed")
    if not os.path.exists(LAUNCHER):
        skip("at-spi2-core not installed")
    processes = []
    home = tempfile.mkdtemp(prefix="quarnel-atspi-")
    runtime = os.path.join(home, "runtime")
    os.mkdir(runtime, 0o700)
    try:
        display = start_x(processes)
        bus = start_session_bus(processes)
        env = dict(os.environ, DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=bus,
                   XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   HOME=home, LANG="C.UTF-8", LANGUAGE="", LC_ALL="",
                   QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.pop("WAYLAND_DISPLAY", None)
        processes.append(subprocess.Popen([LAUNCHER, "--launch-immediately"], env=env,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        # The program and pyatspi ask the session bus for the accessibility bus once, when
        # they start: it must be up before either does.
        def accessibility_bus():
            asked = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                 "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                env=env, capture_output=True, text=True)
            return asked.returncode == 0 and "unix:" in asked.stdout
        wait_for("the accessibility bus", accessibility_bus)
        os.environ.update(DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=bus)
        try:
            import gi
            gi.require_version("Atspi", "2.0")
            import pyatspi
        except (ImportError, ValueError):
            skip("pyatspi (python3-pyatspi) not installed")

        app = subprocess.Popen([quarnel, "--config-dir", os.path.join(home, "config", "quarnel")],
                               env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        processes.append(app)

        desktop = pyatspi.Registry.getDesktop(0)

        def find_app():
            for i in range(desktop.childCount):
                child = desktop.getChildAtIndex(i)
                if child is not None and child.name == "quarnel":
                    return child
            return None

        def window_named(root, name):
            for i in range(root.childCount):
                child = root.getChildAtIndex(i)
                if child is not None and child.name == name and \
                        child.getState().contains(pyatspi.STATE_SHOWING):
                    return child
            return None

        application = wait_for("quarnel on the accessibility bus", find_app)
        window = wait_for("the main window", lambda: window_named(application, "Quarnel"))

        controls = {}
        nodes = []
        roles = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
                 pyatspi.ROLE_PAGE_TAB}

        def visit(node):
            nodes.append(node)
            if node.getRole() in roles:
                controls.setdefault(node.name, []).append(node)

        # The worker's first values come two seconds after the start.
        cpu = None

        def cpu_temperature():
            nonlocal cpu
            nodes.clear()
            controls.clear()
            walk(window, visit)
            for node in nodes:
                if node.getRole() == pyatspi.ROLE_LABEL and \
                        node.name.startswith("CPU temperature: "):
                    cpu = node
                    return True
            return False

        wait_for("the CPU temperature read out", cpu_temperature)
        unnamed = [n for n in nodes if n.getRole() in roles and not n.name]
        assert not unnamed, "controls without a name: %d" % len(unnamed)
        count = sum(len(v) for v in controls.values())
        assert count == 23, "controls found: %d" % count
        print("read:", cpu.name)
        value = cpu.name[len("CPU temperature: "):]
        assert value == "no reading" or value.endswith(" °C") and value[:-3].lstrip("-").isdigit(), \
            value
        bars = [n.name for n in nodes if n.getRole() == pyatspi.ROLE_PROGRESS_BAR]
        assert not bars, "values read as progress bars: %s" % bars

        for name in ("Show CPU temperature", "Show GPU power", "All values on or off"):
            switch = controls[name][0]
            assert switch.getRole() == pyatspi.ROLE_CHECK_BOX, name
            assert switch.getState().contains(pyatspi.STATE_CHECKED), name + " is on by default"
        monitor = controls["Hardware monitor"][0]
        assert monitor.getRole() == pyatspi.ROLE_PAGE_TAB
        assert monitor.getState().contains(pyatspi.STATE_CHECKED)
        assert not controls["Display settings"][0].getState().contains(pyatspi.STATE_CHECKED)

        # Pressed through AT-SPI, the settings button opens the popup, which stays open: the
        # pointer that would close it is not where the popup is.
        gear = controls["Settings"][0]
        action = gear.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("Press"))
        popup = wait_for("the settings popup", lambda: window_named(application, "Settings"))
        time.sleep(1.0)
        assert window_named(application, "Settings") is not None, "the popup closed by itself"
        units = []
        walk(popup, lambda n: units.append(n) if n.getRole() == pyatspi.ROLE_RADIO_BUTTON else 0)
        assert [u.name for u in units] == ["Fahrenheit ℉", "Celsius ℃"], [u.name for u in units]
        assert units[1].getState().contains(pyatspi.STATE_CHECKED)
        print("tree: %d nodes, %d controls named, popup stayed open" % (len(nodes), count))
        return 0
    finally:
        for process in reversed(processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
