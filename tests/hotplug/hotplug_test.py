#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Hot-plug end to end: the real quarneld on USB devices emulated by umockdev.

umockdev gives the program a sysfs tree, device nodes and udev events of our making; the
program runs unchanged under its preload library. Each device node is a symlink to a
pseudo-terminal this script holds: what the program writes to the "device" arrives here,
and closing the near side is the device going away.

Run by ctest, one scenario per test:  hotplug_test.py QUARNELD SCENARIO
Exits 77 (skipped) only when umockdev cannot run here at all.
"""

import os
import random
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time
import tty

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from waiting import TIMEOUT, Failure, wait_for  # noqa: E402

SKIP = 77
INTERVAL_MS = 200
PROBE = bytes.fromhex("C5 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 01 C9")
ANSWER = bytes([0x5C, 1, 2, 3, 4, 5, 6, 7, 8])
SETTINGS = (
    "[QUARNEL SETTINGS]\nTEMPERATURE=1\nATUO START=0\nTFT_CTEMP=1\nTFT_CFREQ=1\nTFT_CTRPM=1\n"
    "TFT_CPOWER=1\nTFT_GTEMP=1\nTFT_GFREQ=1\nTFT_GTRPM=1\nTFT_GPOWER=1\nTFT_OPEN=1\n"
    "TFT_SPEED=2\nTFT_ANIMATION=1\nTFT_TURN=0\n"
)
HID_IOCTLS = "@DEV {node}\nHIDIOCGRDESCSIZE 0 1C000000\n"


def reexec_in_testbed():
    """The testbed must live in a process that runs with the preload library."""
    if os.environ.get("QUARNEL_HOTPLUG_INNER") == "1":
        return
    wrapper = shutil.which("umockdev-wrapper")
    if wrapper is None:
        print("SKIP: umockdev-wrapper not installed")
        sys.exit(SKIP)
    probe = subprocess.run(
        ["/usr/bin/python3", "-c",
         "import gi; gi.require_version('UMockdev', '1.0'); from gi.repository import UMockdev"],
        capture_output=True)
    if probe.returncode != 0:
        print("SKIP: UMockdev introspection (gir1.2-umockdev-1.0, python3-gi) missing")
        sys.exit(SKIP)
    env = dict(os.environ, QUARNEL_HOTPLUG_INNER="1")
    os.execve(wrapper, [wrapper, "/usr/bin/python3", os.path.abspath(__file__)] + sys.argv[1:],
              env)


reexec_in_testbed()

import gi  # noqa: E402

gi.require_version("UMockdev", "1.0")
from gi.repository import UMockdev  # noqa: E402


class Port:
    """The device side of an emulated serial port or hidraw node: a pty whose far side is
    the node the program opens. A display answers the probe; every byte is recorded."""

    def __init__(self, answer=True, holder=False):
        self.master, slave = os.openpty()
        tty.setraw(slave)
        self.path = os.ttyname(slave)
        # Held by "another program" (this script), or closed so that a hang-up of the
        # program's side shows on the master.
        self.holder = slave if holder else None
        if not holder:
            os.close(slave)
        self.answer = answer
        self.received = bytearray()
        self.frames = []  # (time, 18 bytes)
        self.lock = threading.Lock()
        self.closed = False
        os.set_blocking(self.master, False)
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        pending = bytearray()
        while not self.closed:
            try:
                ready, _, _ = select.select([self.master], [], [], 0.05)
            except (OSError, ValueError):
                return
            if not ready:
                continue
            try:
                data = os.read(self.master, 4096)
            except BlockingIOError:
                continue
            except OSError:
                time.sleep(0.02)  # no one has the far side open (EIO)
                continue
            now = time.monotonic()
            with self.lock:
                self.received += data
                pending += data
                while True:
                    start = pending.find(0xC5)
                    if start < 0:
                        pending.clear()
                        break
                    del pending[:start]
                    if len(pending) < 18:
                        break
                    frame = bytes(pending[:18])
                    del pending[:18]
                    self.frames.append((now, frame))
                    if frame == PROBE and self.answer:
                        os.write(self.master, ANSWER)

    def value_frames(self):
        with self.lock:
            return [f for f in self.frames if f[1] != PROBE]

    def byte_count(self):
        with self.lock:
            return len(self.received)

    def far_side_open(self):
        """Whether anyone holds the node open: a pty master reports POLLHUP otherwise."""
        poller = select.poll()
        poller.register(self.master, select.POLLHUP)
        return not any(ev & select.POLLHUP for _, ev in poller.poll(0))

    def termios(self):
        return termios.tcgetattr(self.master)

    def close(self):
        self.closed = True
        self.thread.join()
        os.close(self.master)
        if self.holder is not None:
            os.close(self.holder)


def program_environment(testbed_root):
    """The testbed's folder (umockdev sets it with setenv(), which os.environ does not see).
    And an AddressSanitizer build of the program insists on its runtime coming first among
    the loaded libraries; under umockdev the preload library does, and works all the same."""
    env = dict(os.environ, UMOCKDEV_DIR=testbed_root)
    options = env.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (options + ":" if options else "") + "verify_asan_link_order=0"
    return env


class Machine:
    """The emulated USB bus and the program under test."""

    def __init__(self, quarneld):
        self.quarneld = quarneld
        self.bed = UMockdev.Testbed.new()
        self.root = self.bed.get_root_dir()
        os.makedirs(os.path.join(self.root, "dev"), exist_ok=True)
        self.config = tempfile.mkdtemp(prefix="quarnel-hotplug-")
        with open(os.path.join(self.config, "Setting.ini"), "w") as f:
            f.write(SETTINGS)
        self.process = None
        self.log = []
        self.log_lock = threading.Lock()
        self.ports = []

    # --- devices -----------------------------------------------------------------------

    def plug_serial(self, usb, vendor, product, name, port, serial=""):
        """A USB CDC device with one tty, announced as the kernel and udev do: the node
        exists before the events go out, and the events come parent first."""
        self.ports.append(port)
        node = os.path.join(self.root, "dev", name)
        os.symlink(port.path, node)
        self.bed.add_from_string(
            f"P: /devices/usb1/{usb}\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n"
            f"E: PRODUCT={vendor.lstrip('0')}/{product.lstrip('0')}/100\n"
            f"E: ID_VENDOR_ID={vendor}\nE: ID_MODEL_ID={product}\n"
            f"E: ID_SERIAL_SHORT={serial}\n"
            f"A: idVendor={vendor}\nA: idProduct={product}\nA: serial={serial}\n\n"
            f"P: /devices/usb1/{usb}/{usb}:1.0\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n"
            f"E: PRODUCT={vendor.lstrip('0')}/{product.lstrip('0')}/100\n\n"
            f"P: /devices/usb1/{usb}/{usb}:1.0/tty/{name}\nE: SUBSYSTEM=tty\n"
            f"E: DEVNAME=/dev/{name}\nA: dev=166:{len(self.ports)}\nL: device=../..\n")
        return f"/sys/devices/usb1/{usb}"

    def plug_hid(self, usb, name, port):
        self.ports.append(port)
        node = os.path.join(self.root, "dev", name)
        os.symlink(port.path, node)
        record = os.path.join(self.config, name + ".ioctl")
        with open(record, "w") as f:
            f.write(HID_IOCTLS.format(node="/dev/" + name))
        self.bed.load_ioctl("/dev/" + name, record)
        hid = f"/devices/usb1/{usb}/{usb}:1.0/0003:5131:2007.0001"
        self.bed.add_from_string(
            f"P: /devices/usb1/{usb}\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n"
            f"E: PRODUCT=5131/2007/100\nE: ID_VENDOR_ID=5131\nE: ID_MODEL_ID=2007\n"
            f"A: idVendor=5131\nA: idProduct=2007\nA: manufacturer=Display\nA: product=Display\n"
            f"A: serial=\nA: busnum=1\nA: devnum=4\n\n"
            f"P: /devices/usb1/{usb}/{usb}:1.0\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n"
            f"A: bInterfaceNumber=00\n\n"
            f"P: {hid}\nE: SUBSYSTEM=hid\nE: HID_ID=0003:00005131:00002007\n"
            f"E: HID_NAME=Display\nE: HID_UNIQ=\nE: HID_PHYS=usb-0000:00:14.0-4/input0\n"
            f"A: uevent=HID_ID=0003:00005131:00002007\\nHID_NAME=Display\\nHID_UNIQ=\\n"
            f"HID_PHYS=usb-0000:00:14.0-4/input0\\n\n\n"
            f"P: {hid}/hidraw/{name}\nE: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/{name}\n"
            f"A: dev=247:0\nL: device=../..\n")
        return [f"/sys{hid}/hidraw/{name}", f"/sys{hid}", f"/sys/devices/usb1/{usb}/{usb}:1.0",
                f"/sys/devices/usb1/{usb}"]

    def unplug(self, sysfs_paths, node, announce=True):
        """Children first, as the kernel removes them. The program is held still while the
        remove events are queued and sysfs is emptied, so that it reads the events only
        once the device's entries have gone, as on a real machine."""
        if self.process is not None:
            os.kill(self.process.pid, signal.SIGSTOP)
        try:
            if announce:
                for path in sysfs_paths:
                    self.bed.uevent(path, "remove")
            for path in sysfs_paths:
                self.bed.remove_device(path)
            # umockdev removes the node it knows from DEVNAME; make sure it is gone.
            node_path = os.path.join(self.root, "dev", node)
            if os.path.lexists(node_path):
                os.unlink(node_path)
        finally:
            if self.process is not None:
                os.kill(self.process.pid, signal.SIGCONT)

    # --- the program -------------------------------------------------------------------

    def start(self, *args, interval_ms=INTERVAL_MS):
        self.process = subprocess.Popen(
            [self.quarneld, "--config-dir", self.config, "--interval-ms", str(interval_ms),
             "--verbose", *args],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
            env=program_environment(self.root))
        threading.Thread(target=self._read_log, daemon=True).start()

    def _read_log(self):
        for line in self.process.stderr:
            with self.log_lock:
                self.log.append(line.rstrip("\n"))
            print("quarneld:", line.rstrip("\n"), flush=True)

    def wait_log(self, pattern, after=0):
        regex = re.compile(pattern)

        def found():
            with self.log_lock:
                return any(regex.search(line) for line in self.log[after:])
        wait_for("log line /" + pattern + "/", found)

    def log_size(self):
        with self.log_lock:
            return len(self.log)

    def log_matches(self, pattern):
        with self.log_lock:
            return [line for line in self.log if re.search(pattern, line)]

    def rescan(self):
        self.process.send_signal(signal.SIGHUP)

    def stop(self):
        if self.process is not None and self.process.poll() is not None:
            print(f"quarneld ended early with status {self.process.returncode}", flush=True)
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                raise Failure("quarneld did not end on SIGTERM")
        for port in self.ports:
            if not port.closed:
                port.close()
        shutil.rmtree(self.config, ignore_errors=True)


def streams(port, count=3):
    wait_for(f"{count} value frames on {port.path}", lambda: len(port.value_frames()) >= count)


# --- scenarios -----------------------------------------------------------------------------


def plug_unplug_replug(machine):
    """A display plugged in streams; a real unplug is noticed at its remove event; a re-plug
    streams again without a restart."""
    machine.start()
    machine.wait_log(r"start: no serial display")
    display = Port()
    plugged = time.monotonic()
    usb = machine.plug_serial("1-1", "2e3c", "5740", "ttyACM0", display, serial="A1B2")
    streams(display, 1)
    first = display.value_frames()[0][0] - plugged
    print(f"FIGURE plug to first frame: {first * 1000:.0f} ms", flush=True)
    streams(display)

    # The program holds the port while streaming; the removal must close it without any
    # failed write: the pty stays writable throughout, only the events tell.
    assert display.far_side_open(), "the display's port is not held"
    mark = machine.log_size()
    machine.unplug([f"{usb}/1-1:1.0/tty/ttyACM0", f"{usb}/1-1:1.0", usb], "ttyACM0")
    removed = time.monotonic()
    machine.wait_log(r"serial display removed: /devices/usb1/1-1 \(/dev/ttyACM0\); port closed",
                     mark)
    machine.wait_log(r"device change: no serial display", mark)
    wait_for("the port to be closed", lambda: not display.far_side_open())
    print(f"FIGURE remove event to port closed: {(time.monotonic() - removed) * 1000:.0f} ms",
          flush=True)
    lines = machine.log_matches(r"serial display (removed|gone)")
    assert len(lines) == 1, f"one log line for the removal, got {lines}"
    frames = len(display.value_frames())
    time.sleep(3 * INTERVAL_MS / 1000)
    assert len(display.value_frames()) == frames, "frames went to a removed display"
    display.close()

    again = Port()
    machine.plug_serial("1-1", "2e3c", "5740", "ttyACM0", again, serial="A1B2")
    streams(again)


def hid_removal_lost(machine):
    """The HID display unplugged without a remove event: the failed write closes the handle
    and a re-plug is found by a later cycle. umockdev 0.19 (Debian 13) announces a removed
    device itself, and then its remove event may close the handle before a write fails;
    either way the handle must be closed and the re-plugged display found."""
    hid = Port(answer=False)
    paths = machine.plug_hid("1-4", "hidraw0", hid)
    machine.start()
    machine.wait_log(r"HID display opened")
    wait_for("HID reports", lambda: hid.byte_count() >= 2 * 65)
    with hid.lock:
        report = bytes(hid.received[:65])
    assert report[0] == 0 and report[1] == 0x40, report.hex()

    mark = machine.log_size()
    machine.unplug(paths, "hidraw0", announce=False)
    hid.close()  # the device is gone: its node hangs up
    machine.wait_log(r"HID display (write failed|removed); handle closed", mark)

    again = Port(answer=False)
    machine.plug_hid("1-4", "hidraw0", again)
    machine.wait_log(r"HID display opened", mark)
    wait_for("HID reports after the re-plug", lambda: again.byte_count() >= 2 * 65)


def foreign_ports_untouched(machine):
    """Other serial devices receive nothing and keep their settings and unread input, at
    start, when plugged while running, and through rescans."""
    # An FTDI adapter whose tty another program holds in cooked mode with unread input.
    adapter = Port(answer=False, holder=True)
    attrs = termios.tcgetattr(adapter.holder)
    attrs[0] |= termios.ICRNL | termios.IXON
    attrs[1] |= termios.OPOST
    attrs[3] |= termios.ICANON | termios.ISIG | termios.IEXTEN
    attrs[3] &= ~termios.ECHO  # an echo would come back to the device side
    attrs[4] = attrs[5] = termios.B9600
    termios.tcsetattr(adapter.holder, termios.TCSANOW, attrs)
    os.write(adapter.master, b"unread input\n")
    before = adapter.termios()
    machine.plug_serial("1-3", "0403", "6001", "ttyUSB0", adapter)

    machine.start()
    machine.wait_log(r"start: no serial display")
    late = Port(answer=False)
    late_before = late.termios()
    machine.plug_serial("1-5", "1a86", "7523", "ttyUSB1", late)
    display = Port()
    machine.plug_serial("1-2", "2e3c", "5740", "ttyACM0", display)
    streams(display)
    machine.rescan()
    machine.wait_log(r"rescan: serial display found")
    streams(display, len(display.value_frames()) + 2)

    listing = subprocess.run([machine.quarneld, "--list-ports"], capture_output=True, text=True,
                             timeout=TIMEOUT, env=program_environment(machine.root)).stdout
    print(listing, flush=True)
    assert "/dev/ttyUSB0 not probed: not the display: 0403:6001" in listing, listing
    assert "/dev/ttyUSB1 not probed: not the display: 1a86:7523" in listing, listing

    for port, settings in ((adapter, before), (late, late_before)):
        assert port.byte_count() == 0, f"{port.path} received {port.byte_count()} bytes"
        assert port.termios() == settings, f"{port.path} lost its settings"
    os.set_blocking(adapter.holder, False)
    assert os.read(adapter.holder, 64) == b"unread input\n", "the holder's input was touched"

    # Named by the user, a foreign port is probed; not answering, it gets its settings back.
    listing = subprocess.run([machine.quarneld, "--list-ports", "--port", "/dev/ttyUSB1"],
                             capture_output=True, text=True, timeout=TIMEOUT,
                             env=program_environment(machine.root)).stdout
    assert "/dev/ttyUSB1 silent" in listing, listing
    wait_for("the probe on the named port", lambda: late.byte_count() == len(PROBE))
    assert late.termios() == late_before, "a probed port kept the probe's settings"


def two_displays(machine):
    """Two displays stream at once; unplugging one leaves the other streaming."""
    first = Port()
    second = Port()
    usb = machine.plug_serial("1-1", "2e3c", "5740", "ttyACM0", first)
    machine.plug_serial("1-2", "2e3c", "5740", "ttyACM1", second)
    machine.start()
    machine.wait_log(r"start: serial display found")
    streams(first)
    streams(second)
    mark = machine.log_size()
    machine.unplug([f"{usb}/1-1:1.0/tty/ttyACM0", f"{usb}/1-1:1.0", usb], "ttyACM0")
    machine.wait_log(r"serial display removed: /devices/usb1/1-1 ", mark)
    wait_for("the first port to be closed", lambda: not first.far_side_open())
    streams(second, len(second.value_frames()) + 3)
    assert not machine.log_matches(r"no serial display \(HID path\)")[1:], machine.log


def plugged_during_startup(machine):
    """A display plugged while the program starts is found, by its first scan or by the
    notice that follows it."""
    display = Port()
    machine.start()
    machine.plug_serial("1-1", "2e3c", "5740", "ttyACM0", display)
    streams(display)


ALL_OFF = bytes.fromhex("C5 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 01 C7")


def cpu_celsius(frame):
    """The CPU temperature a value frame carries, or None for any other frame."""
    if frame[1] & 0x0F != 2 or frame[2] != 0x01:
        return None
    return (frame[5] << 8) | frame[6]


def sensor_chip_comes_back(machine):
    """The processor's sensor chip goes away (a driver unloaded) and comes back with a new
    reading: its removal leaves no frozen value on the display (the temperature's tile is
    passed over, so with nothing else switched on the display goes dark), and the chip that
    came back is followed, from its udev events alone."""
    with open(os.path.join(machine.config, "Setting.ini"), "w") as f:
        f.write(SETTINGS.replace("TFT_CFREQ=1", "TFT_CFREQ=0").replace("TFT_CTRPM=1", "TFT_CTRPM=0")
                .replace("TFT_CPOWER=1", "TFT_CPOWER=0").replace("TFT_GTEMP=1", "TFT_GTEMP=0")
                .replace("TFT_GFREQ=1", "TFT_GFREQ=0").replace("TFT_GTRPM=1", "TFT_GTRPM=0")
                .replace("TFT_GPOWER=1", "TFT_GPOWER=0").replace("TFT_ANIMATION=1", "TFT_ANIMATION=0"))

    def chip(millidegrees):
        return machine.bed.add_device(
            "hwmon", "hwmon3", None,
            ["name", "k10temp\n", "temp1_label", "Tctl\n", "temp1_input", f"{millidegrees}\n"],
            [])

    path = chip(50000)
    display = Port()
    machine.plug_serial("1-1", "2e3c", "5740", "ttyACM0", display)
    machine.start()
    wait_for("the chip's 50 °C on the display",
             lambda: any(cpu_celsius(f) == 50 for _, f in display.value_frames()))

    os.kill(machine.process.pid, signal.SIGSTOP)
    try:
        machine.bed.uevent(path, "remove")
        machine.bed.remove_device(path)
    finally:
        os.kill(machine.process.pid, signal.SIGCONT)
    removed = time.monotonic()
    wait_for("the all-off frame once the chip is gone",
             lambda: any(t > removed and f == ALL_OFF for t, f in display.value_frames()))
    print(f"FIGURE chip removed to all-off frame: {(time.monotonic() - removed) * 1000:.0f} ms",
          flush=True)

    chip(70000)
    added = time.monotonic()
    wait_for("the chip's new 70 °C on the display",
             lambda: any(t > added and cpu_celsius(f) == 70 for t, f in display.value_frames()))
    print(f"FIGURE chip added to its value on the display: {(time.monotonic() - added) * 1000:.0f} ms",
          flush=True)
    after = [f for t, f in display.value_frames() if t > added]
    last = after[-1]
    assert cpu_celsius(last) == 70, last.hex()
    stale = [f.hex() for t, f in display.value_frames() if t > removed and cpu_celsius(f) == 50]
    assert len(stale) <= CPU_READS_KEPT, f"the gone chip's value stayed on: {stale}"

    # Replaced where no event tells (a container without udev): a reload (SIGHUP) looks.
    machine.bed.remove_device(path)
    folder = os.path.join(machine.root, "sys/devices/hwmon3")
    os.makedirs(folder)
    for name, text in (("name", "k10temp"), ("temp1_label", "Tctl"), ("temp1_input", "60000")):
        with open(os.path.join(folder, name), "w") as f:
            f.write(text + "\n")
    os.makedirs(os.path.join(machine.root, "sys/class/hwmon"), exist_ok=True)
    os.symlink("../../devices/hwmon3", os.path.join(machine.root, "sys/class/hwmon/hwmon3"))
    machine.rescan()
    reloaded = time.monotonic()
    wait_for("the replaced chip's 60 °C after SIGHUP",
             lambda: any(t > reloaded and cpu_celsius(f) == 60 for t, f in display.value_frames()))


def replug_first_value(machine):
    """At the default speed and pace a value is due only every fifth second, and the rotation
    keeps its phase while the display is away: a display that comes back must show a value
    within a cycle and a half all the same, wherever the rotation stood, whether it went with
    its remove events or only hung up (the events lost)."""
    with open(os.path.join(machine.config, "Setting.ini"), "w") as f:
        f.write(SETTINGS.replace("TFT_SPEED=2", "TFT_SPEED=0"))
    interval = 1.0
    machine.start(interval_ms=int(interval * 1000))
    machine.wait_log(r"start: no serial display")
    tty_path = "1-1:1.0/tty/ttyACM0"
    display = Port()
    usb = machine.plug_serial("1-1", "2e3c", "5740", "ttyACM0", display, serial="A1B2")
    streams(display, 1)
    rng = random.Random(31)
    worst = 0.0
    for round_ in range(10):
        # Anywhere in the rotation's five cycles.
        time.sleep(rng.uniform(0.0, 5.0))
        announce = round_ % 2 == 0
        # Without events only the hang-up tells; sysfs is emptied quietly afterwards.
        display.close()
        if not announce:
            machine.wait_log(r"line hung up: no serial display", machine.log_size() - 5)
        machine.unplug([f"{usb}/{tty_path}", f"{usb}/1-1:1.0", usb], "ttyACM0",
                       announce=announce)
        time.sleep(rng.uniform(0.2, 1.0))
        display = Port()
        plugged = time.monotonic()
        machine.plug_serial("1-1", "2e3c", "5740", "ttyACM0", display, serial="A1B2")
        streams(display, 1)
        took = display.value_frames()[0][0] - plugged
        worst = max(worst, took)
        how = "unplug" if announce else "hang-up only"
        print(f"FIGURE re-plug {round_ + 1} ({how}) to first value frame: {took * 1000:.0f} ms",
              flush=True)
        assert took <= 1.5 * interval, f"re-plug {round_ + 1}: first value after {took:.2f} s"
    print(f"FIGURE worst re-plug to first value frame: {worst * 1000:.0f} ms", flush=True)


# A reading that fails is kept this many cycles (CSystemInfo::kFailedReadsKept).
CPU_READS_KEPT = 2

SCENARIOS = {f.__name__: f for f in (plug_unplug_replug, hid_removal_lost,
                                      foreign_ports_untouched, two_displays,
                                      plugged_during_startup, sensor_chip_comes_back,
                                      replug_first_value)}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in SCENARIOS:
        print("usage: hotplug_test.py QUARNELD SCENARIO (" + ", ".join(SCENARIOS) + ")")
        return 2
    machine = Machine(os.path.abspath(sys.argv[1]))
    try:
        SCENARIOS[sys.argv[2]](machine)
    except (Failure, AssertionError) as error:
        print("FAILED:", error, flush=True)
        return 1
    finally:
        machine.stop()
    print("PASSED", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
