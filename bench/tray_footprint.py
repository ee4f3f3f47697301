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

usage: bench/tray_footprint.py [--quarnel build/bin/quarnel] [--runs 5] [--settle 60]
                               [--cpu-window 60] [--display :NN] [--sensor-root DIR]
"""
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
    args = parser.parse_args()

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
        if display is None:
            display = ":%d" % (90 + os.getpid() % 9)
            helpers.append(subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1080x24"],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            wait_for("/tmp/.X11-unix/X" + display[1:], 10)
        env["DISPLAY"] = display
        tray = shutil.which("trayer") is not None
        if tray:
            helpers.append(subprocess.Popen(["trayer", "--edge", "top", "--align", "right"], env=env,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            time.sleep(1.0)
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
        print(f"resident memory hidden after {args.settle:.0f} s: {rss_mb(proc.pid):.1f} MB "
              f"(target < 50 MB)")
        before = (cpu_seconds(proc.pid), cpu_seconds(daemon.pid))
        t0 = time.monotonic()
        time.sleep(args.cpu_window)
        elapsed = time.monotonic() - t0
        window = 100.0 * (cpu_seconds(proc.pid) - before[0]) / elapsed
        headless = 100.0 * (cpu_seconds(daemon.pid) - before[1]) / elapsed
        ratio = f"{window / headless:.2f}x" if headless > 0 else "n/a"
        print(f"CPU over {elapsed:.0f} s streaming at 1 Hz: hidden window program {window:.3f} %, "
              f"quarneld {headless:.3f} % of one core: {ratio} (target within 1.5x)")
        # A second start shows the window; it paints at least once.
        subprocess.run([args.quarnel], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)
        time.sleep(5)
        print(f"resident memory shown: {rss_mb(proc.pid):.1f} MB (target < 50 MB)")
        stop(daemon)
        stop(proc)
    finally:
        for helper in reversed(helpers):
            helper.send_signal(signal.SIGTERM)
            helper.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
