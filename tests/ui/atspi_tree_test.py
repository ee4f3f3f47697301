#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The window as a screen reader finds it: the AT-SPI tree of the real quarnel under Xvfb.

A private session bus, the accessibility bus of at-spi2-core and an X server without a tray
(so the window starts shown) are started here, and quarnel reads a fixture machine without a
graphics card. One pyatspi client then stays as Orca stays, in AT-SPI's event loop with its
listeners registered, so it keeps what it was told and follows events: it walks the whole
window first, then switches pages back and forth. Every button is named, the switches are
checkable with their state, measurements are text with a unit (none a progress bar), absent
values say "no reading", each page shown is showing and visible to the client with all it
holds and its tab selected, the reconnect and the turn tell their result with its text, the
radio buttons their group and place, and a press of the settings button through AT-SPI leaves
the settings popup open.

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
# A machine with a processor and nothing else: no graphics card to read.
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "machines",
                       "arm-board")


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


def until(what, condition, timeout=waiting.TIMEOUT):
    """Inside the reader's script: the condition's first true value, looking ten times a
    second while the event loop runs; Failure naming `what` when none came in time."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise waiting.Failure("timed out waiting for " + what)
        yield 0.1


def run_as_reader(pyatspi, script):
    """Runs `script`, a generator that yields the seconds to wait before its next step, inside
    AT-SPI's event loop with event listeners registered: as a screen reader runs. Only then
    does the client keep what it was told (states, names, children) and follow events to
    keep it current, so a notice the program forgets to send shows as a stale state. Like
    Orca, it asks each event's source for its state as the event comes."""
    from gi.repository import Atspi, GLib
    told = []

    def listen(event):
        try:
            event.source.getState()
            told.append((event.type, event.detail1, event.source, event.any_data))
        except Exception:  # noqa: BLE001 - a source gone meanwhile is no failure here
            pass
    for kind in ("object:state-changed", "object:property-change", "object:children-changed",
                 "focus:"):
        pyatspi.Registry.registerEventListener(listen, kind)
    outcome = {}
    steps = script(told) if callable(script) else script

    def step():
        try:
            delay = next(steps)
        except StopIteration as done:
            outcome["result"] = done.value or 0
            Atspi.event_quit()
            return False
        except BaseException as failure:  # noqa: BLE001 - handed to the caller below
            outcome["failure"] = failure
            Atspi.event_quit()
            return False
        GLib.timeout_add(int(delay * 1000), step)
        return False
    GLib.idle_add(step)
    Atspi.event_main()
    if "failure" in outcome:
        raise outcome["failure"]
    return outcome["result"]


def states_of(pyatspi, node):
    state = node.getState()
    return {name for name, value in (("showing", pyatspi.STATE_SHOWING),
                                     ("visible", pyatspi.STATE_VISIBLE),
                                     ("selected", pyatspi.STATE_SELECTED),
                                     ("checked", pyatspi.STATE_CHECKED)) if state.contains(value)}


def read_window(pyatspi):
    def script(told):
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

        def readable(node):
            return {"showing", "visible"} <= states_of(pyatspi, node)

        application = yield from until("quarnel on the accessibility bus", find_app)
        window = yield from until("the main window",
                                  lambda: window_named(application, "Quarnel"))
        assert window.getRole() == pyatspi.ROLE_FRAME, window.getRoleName()

        controls = {}
        nodes = []
        roles = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
                 pyatspi.ROLE_PAGE_TAB}

        def visit(node):
            nodes.append(node)
            if node.getRole() in roles:
                controls.setdefault(node.name, []).append(node)

        def readout(prefix):
            for node in nodes:
                if node.getRole() == pyatspi.ROLE_LABEL and node.name.startswith(prefix):
                    return node
            return None

        # The whole window walked once, every page with it, as a reader meets it at start.
        # The worker's first values come two seconds after the start.
        def first_values():
            nodes.clear()
            controls.clear()
            walk(window, visit)
            return readout("CPU temperature: ") is not None and \
                not readout("CPU temperature: ").name.endswith(": --")
        yield from until("the CPU temperature read out", first_values)
        unnamed = [n for n in nodes if n.getRole() in roles and not n.name]
        assert not unnamed, "controls without a name: %d" % len(unnamed)
        count = sum(len(v) for v in controls.values())
        assert count == 23, "controls found: %d" % count
        bars = [n.name for n in nodes if n.getRole() == pyatspi.ROLE_PROGRESS_BAR]
        assert not bars, "values read as progress bars: %s" % bars
        cpu = readout("CPU temperature: ")
        print("read:", cpu.name)
        value = cpu.name[len("CPU temperature: "):]
        assert value.endswith(" °C") and value[:-3].isdigit(), value
        # The fixture machine has no graphics card: no reading, never a 0.
        for prefix in ("GPU temperature: ", "GPU load: ", "GPU clock: ", "GPU fan: ",
                       "GPU power: "):
            node = readout(prefix)
            assert node is not None and node.name == prefix + "no reading", \
                (prefix, node and node.name)

        # No tray on this X server: the hide button says that it minimises.
        assert "Minimise" in controls and "Hide to the tray" not in controls, sorted(controls)
        for name in ("Show CPU temperature", "Show GPU power", "All values on or off"):
            switch = controls[name][0]
            assert switch.getRole() == pyatspi.ROLE_CHECK_BOX, name
            assert switch.getState().contains(pyatspi.STATE_CHECKED), name + " is on by default"
        tabs = {name: controls[name][0] for name in
                ("Hardware monitor", "Hardware information", "Display settings")}
        pages = {}
        for i in range(window.childCount):
            child = window.getChildAtIndex(i)
            if child.getRole() == pyatspi.ROLE_PANEL:
                pages[child.name] = child
        assert set(pages) == set(tabs), sorted(pages)
        assert tabs["Hardware monitor"].getRole() == pyatspi.ROLE_PAGE_TAB
        assert "selected" in states_of(pyatspi, tabs["Hardware monitor"])
        assert not readable(pages["Hardware information"])

        # Page after page and back, as a user switches them with the reader running: each
        # time the reader was told that the page shown, and all it holds, is showing and
        # visible, the others not, and which tab is selected.
        for name in ("Hardware information", "Hardware monitor", "Hardware information",
                     "Display settings", "Hardware monitor"):
            told.clear()
            tabs[name].queryAction().doAction(0)
            yield from until(name + " selected",
                             lambda: "selected" in states_of(pyatspi, tabs[name]))
            yield from until(name + " readable", lambda: readable(pages[name]))
            for other, page in pages.items():
                assert readable(page) == (other == name), (name, other, states_of(pyatspi, page))
                assert ("selected" in states_of(pyatspi, tabs[other])) == (other == name), \
                    (name, other)
            shown = []
            walk(pages[name], shown.append)
            hidden = [n.name for n in shown[1:] if not readable(n)]
            # The display page's GPU group stays hidden behind its CPU tab.
            hidden = [n for n in hidden if not n.startswith("Show GPU")]
            assert not hidden, (name, hidden)
            said = {(kind, detail) for kind, detail, source, _ in told if source == pages[name]}
            assert ("object:state-changed:visible", 1) in said, (name, said)
            print("switched to %s: %d objects readable" % (name, len(shown)))
        assert readout("CPU temperature: ").name.endswith(" °C")

        # Actions without a state of their own say their result on their button, as a
        # description change a reader on the button speaks: the reconnect (the fixture has no
        # display) and the display's turn.
        def results(button):
            return [data for kind, _, source, data in told
                    if kind == "object:property-change:accessible-description" and
                    source == button]
        told.clear()
        reconnect = controls["Reconnect the display"][0]
        reconnect.queryAction().doAction(0)
        yield from until("the reconnect's result",
                         lambda: "no display" in results(reconnect))
        assert results(reconnect) == ["Reconnecting…", "no display"], \
            results(reconnect)
        assert reconnect.description == "no display", reconnect.description
        tabs["Display settings"].queryAction().doAction(0)
        yield from until("the display page", lambda: readable(pages["Display settings"]))
        turn = controls["Turn the display by 90°"][0]
        for angle in (90, 180):
            turn.queryAction().doAction(0)
            yield from until("the turn to %d°" % angle,
                             lambda: "Now turned %d°" % angle in results(turn))
        print("results told:", results(reconnect) + results(turn))

        # Both radio groups tell the group and the place in it.
        speeds = [controls[name][0] for name in
                  ("Switch every 5 seconds", "Switch every 3 seconds", "Switch every second")]
        assert [s.description for s in speeds] == \
            ["Switching speed: %d of 3" % i for i in (1, 2, 3)], [s.description for s in speeds]

        # Pressed through AT-SPI, the settings button opens the popup, which stays open: the
        # pointer that would close it is not where the popup is.
        gear = controls["Settings"][0]
        action = gear.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("Press"))
        popup = yield from until("the settings popup",
                                 lambda: window_named(application, "Settings"))
        yield 1.0
        assert window_named(application, "Settings") is not None, "the popup closed by itself"
        units = []
        walk(popup, lambda n: units.append(n) if n.getRole() == pyatspi.ROLE_RADIO_BUTTON else 0)
        assert [u.name for u in units] == ["Fahrenheit ℉", "Celsius ℃"], [u.name for u in units]
        assert units[1].getState().contains(pyatspi.STATE_CHECKED)
        assert [u.description for u in units] == \
            ["Temperature unit: 1 of 2", "Temperature unit: 2 of 2"], \
            [u.description for u in units]
        print("tree: %d nodes, %d controls named, popup stayed open" % (len(nodes), count))
        return 0
    return script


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

        env["QUARNEL_SENSOR_ROOT"] = FIXTURE
        app = subprocess.Popen([quarnel, "--config-dir", os.path.join(home, "config", "quarnel")],
                               env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        processes.append(app)
        return run_as_reader(pyatspi, read_window(pyatspi))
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
