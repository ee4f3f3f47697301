#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up time, memory and idle CPU of the tray application `quarnel`.

Runs quarnel under an X server (Xvfb on a free display unless --display is given) with a
tray host (trayer) when one is installed, so the window starts hidden as on a desktop.
"Ready" is when the single-instance socket appears: quarnel listens on it only after the
window is built and hidden to the tray. Then, with each program streaming to a simulated
display of its own at 1 Hz, the hidden window program's CPU is measured against quarneld's
over the same seconds, and its memory hidden and after a second start has shown the window.
Figures go to stdout; nothing is asserted.

With --wayland the desktop is sway, headless, at --scale, with waybar as panel and tray and
wayvnc's pointer as the mouse. There the window shown by the second start is hidden again
with its hide button, and memory and CPU are measured once more: a window hidden after it
was shown should cost what one never shown does.

usage: bench/tray_footprint.py [--quarnel build/bin/quarnel] [--runs 5] [--settle 60]
                               [--cpu-window 60] [--display :NN] [--sensor-root DIR]
                               [--wayland [--scale 2]]
"""
import json
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def wait_for(path, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(path):
            return True
        time.sleep(0.001)
    return False


def cpu_seconds(pid):
    # Nanoseconds on the CPU of every thread (schedstat): clock ticks are 10 ms, too coarse
    # for programs that use a few milliseconds a second.
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total / 1e9


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def pss_mb(pid):
    # Shared libraries counted by their share: what the program adds to the machine.
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def memory(pid):
    return f"{rss_mb(pid):.1f} MB resident, PSS {pss_mb(pid):.1f} MB"


def cpu_against(proc, daemon, seconds):
    """Both programs' CPU over the same `seconds`, in % of one core, and the ratio."""
    before = (cpu_seconds(proc.pid), cpu_seconds(daemon.pid))
    t0 = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - t0
    window = 100.0 * (cpu_seconds(proc.pid) - before[0]) / elapsed
    headless = 100.0 * (cpu_seconds(daemon.pid) - before[1]) / elapsed
    ratio = f"{window / headless:.2f}x" if headless > 0 else "n/a"
    return (f"CPU over {elapsed:.0f} s streaming at 1 Hz: hidden window program {window:.3f} %, "
            f"quarneld {headless:.3f} % of one core: {ratio} (target within 1.5x)")


class Sway:
    """sway, headless, with waybar's tray and wayvnc's pointer, in `runtime`."""

    def __init__(self, runtime, env, scale, helpers):
        self.env = env
        self.scale = scale
        config = os.path.join(runtime, "sway.conf")
        with open(config, "w") as f:
            f.write(f"output HEADLESS-1 resolution 1920x1080 scale {scale}\n"
                    "default_border none\n"
                    "for_window [app_id=\"quarnel\"] floating enable\n")
        with open(os.path.join(runtime, "waybar.json"), "w") as f:
            json.dump({"layer": "top", "position": "top", "height": 30,
                       "modules-right": ["tray"]}, f)
        env.update(WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman",
                   QT_QPA_PLATFORM="wayland")
        env.pop("DISPLAY", None)
        helpers.append(subprocess.Popen(["sway", "-c", config], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        if not wait_for(os.path.join(runtime, "wayland-1"), 15):
            sys.exit("sway did not start")
        time.sleep(1.0)
        sock = [n for n in os.listdir(runtime) if n.startswith("sway-ipc.")]
        env["SWAYSOCK"] = os.path.join(runtime, sock[0])
        env["WAYLAND_DISPLAY"] = "wayland-1"
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                              "--print-pid=1"], env=env, capture_output=True, text=True)
        address, pid = bus.stdout.split()
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.bus_pid = int(pid)
        with open(os.path.join(runtime, "wayvnc.conf"), "w") as f:
            f.write("")
        vnc = os.path.join(runtime, "vnc.sock")
        helpers.append(subprocess.Popen(["wayvnc", "-C", os.path.join(runtime, "wayvnc.conf"),
                                         "-u", vnc], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL))
        helpers.append(subprocess.Popen(["waybar", "-c", os.path.join(runtime, "waybar.json")],
                                        env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL))
        if not wait_for(vnc, 10):
            sys.exit("wayvnc did not start")
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(
            os.path.abspath(__file__))), "tests", "wayland"))
        from rfb_pointer import RfbPointer
        self.pointer = RfbPointer(vnc)
        time.sleep(2.0)

    def window(self):
        from user_session import sway_window
        return sway_window(json.loads(subprocess.run(
            ["swaymsg", "-t", "get_tree"], env=self.env, capture_output=True, text=True).stdout))

    def hide(self):
        """Presses the window's hide button; false when the window did not go."""
        rect = self.window()
        if rect is None:
            return False
        f = rect["width"] / 1049.0  # shrunk to fit at a large scale
        x, y = rect["x"] + (975 + 12) * f, rect["y"] + (20 + 12) * f
        self.pointer.click(int(x * self.scale), int(y * self.scale))
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and self.window() is not None:
            time.sleep(0.1)
        self.pointer.move(10, 500)
        return self.window() is None

    def stop(self):
        os.kill(self.bus_pid, signal.SIGTERM)


def start_quarnel(quarnel, env, runtime, extra=()):
    socket = os.path.join(runtime, "quarnel.socket")
    if os.path.exists(socket):
        os.unlink(socket)
    begin = time.monotonic()
    proc = subprocess.Popen([quarnel, *extra], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    if not wait_for(socket, 30):
        proc.kill()
        sys.exit("quarnel did not become ready")
    return proc, (time.monotonic() - begin) * 1000.0


def stop(proc):
    proc.terminate()
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser()
    parser.add_argument("--quarnel", default=os.path.join(root, "build", "bin", "quarnel"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--settle", type=float, default=60.0)
    parser.add_argument("--cpu-window", type=float, default=60.0)
    parser.add_argument("--display")
    # A fixture tree (tests/fixtures/machines/NAME) for machines whose own sensors are few.
    parser.add_argument("--sensor-root")
    parser.add_argument("--wayland", action="store_true")
    parser.add_argument("--scale", type=int, default=1)
    args = parser.parse_args()
    sway = None
    if args.wayland and os.geteuid() == 0:
        # sway refuses to run as root: the bench runs again as the tests' own user.
        sys.path.insert(0, os.path.join(root, "tests", "wayland"))
        from user_session import test_user
        user = test_user("quarnel-wayland-test")
        argv = ["runuser", "-u", user, "--", "/usr/bin/python3", os.path.abspath(__file__),
                "--quarnel", os.path.abspath(args.quarnel)] + [
                    a for a in sys.argv[1:] if a != args.quarnel and a != "--quarnel"]
        sys.exit(subprocess.run(argv, env=dict(os.environ, HOME="/tmp")).returncode)

    helpers = []
    work = tempfile.mkdtemp(prefix="quarnel-bench-")
    runtime = os.path.join(work, "run")
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(work, "config"))
    env.pop("QT_QPA_PLATFORM", None)
    env.pop("WAYLAND_DISPLAY", None)
    if args.sensor_root:
        env["QUARNEL_SENSOR_ROOT"] = os.path.abspath(args.sensor_root)
    try:
        display = args.display
        if args.wayland:
            sway = Sway(runtime, env, args.scale, helpers)
            print(f"sway, headless, scale {args.scale}, tray host: waybar")
        elif display is None:
            display = ":%d" % (90 + os.getpid() % 9)
            helpers.append(subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1080x24"],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            wait_for("/tmp/.X11-unix/X" + display[1:], 10)
        if not args.wayland:
            env["DISPLAY"] = display
        tray = shutil.which("trayer") is not None and not args.wayland
        if tray:
            helpers.append(subprocess.Popen(["trayer", "--edge", "top", "--align", "right"], env=env,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            time.sleep(1.0)
        if not args.wayland:
            print(f"display {display}, tray host: {'trayer' if tray else 'none (window shown)'}")

        # The first start writes Setting.ini; later starts read it, as on a user's machine.
        times = []
        for _ in range(args.runs + 1):
            proc, ms = start_quarnel(args.quarnel, env, runtime)
            times.append(ms)
            stop(proc)
        steady = sorted(times[1:])
        print(f"start to ready: first start {times[0]:.0f} ms; later starts median "
              f"{steady[len(steady) // 2]:.0f} ms, min {steady[0]:.0f}, max {steady[-1]:.0f} "
              f"(target < 400 ms)")

        # Each program streams to a simulated display of its own, in the same seconds.
        bindir = os.path.dirname(os.path.abspath(args.quarnel))
        ports = {}
        for name in ("quarnel", "quarneld"):
            ports[name] = os.path.join(work, name + ".tty")
            helpers.append(subprocess.Popen(
                [os.path.join(bindir, "quarnel-display-sim"), "--link", ports[name]],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            wait_for(ports[name], 10)
        proc, _ = start_quarnel(args.quarnel, env, runtime, ["--port", ports["quarnel"]])
        daemon = subprocess.Popen(
            [os.path.join(bindir, "quarneld"), "--config-dir", os.path.join(work, "daemon"),
             "--port", ports["quarneld"]], env=env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        time.sleep(args.settle)
        print(f"memory hidden, never shown, after {args.settle:.0f} s: {memory(proc.pid)} "
              f"(target < 50 MB)")
        print("  " + cpu_against(proc, daemon, args.cpu_window))
        # A second start shows the window; it paints at least once.
        subprocess.run([args.quarnel], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)
        time.sleep(5)
        print(f"memory shown: {memory(proc.pid)} (target < 50 MB)")
        if sway is not None:
            if not sway.hide():
                sys.exit("the hide button did not hide the window")
            time.sleep(args.settle)
            print(f"memory hidden again after {args.settle:.0f} s: {memory(proc.pid)} "
                  f"(target within 10 MB of never shown)")
            print("  " + cpu_against(proc, daemon, args.cpu_window))
        stop(daemon)
        stop(proc)
    finally:
        if sway is not None:
            sway.stop()
        for helper in reversed(helpers):
            helper.send_signal(signal.SIGTERM)
            helper.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
