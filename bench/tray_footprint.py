#!/usr/bin/env python3
"""Start-up time, memory and idle CPU of the tray application `quarnel`.

Runs quarnel under an X server (Xvfb on a free display unless --display is given) with a
tray host (trayer) when one is installed, so the window starts hidden as on a desktop.
"Ready" is when the single-instance socket appears: quarnel listens on it only after the
window is built and hidden to the tray. Figures go to stdout; nothing is asserted.

usage: bench/tray_footprint.py [--quarnel build/bin/quarnel] [--runs 5] [--settle 60]
                               [--cpu-window 60] [--display :NN]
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
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def start_quarnel(quarnel, env, runtime):
    socket = os.path.join(runtime, "quarnel.socket")
    if os.path.exists(socket):
        os.unlink(socket)
    begin = time.monotonic()
    proc = subprocess.Popen([quarnel], env=env, stdout=subprocess.DEVNULL,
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
    args = parser.parse_args()

    helpers = []
    work = tempfile.mkdtemp(prefix="quarnel-bench-")
    runtime = os.path.join(work, "run")
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(work, "config"))
    env.pop("QT_QPA_PLATFORM", None)
    env.pop("WAYLAND_DISPLAY", None)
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

        proc, _ = start_quarnel(args.quarnel, env, runtime)
        time.sleep(args.settle)
        print(f"resident memory after {args.settle:.0f} s: {rss_mb(proc.pid):.1f} MB (target < 60 MB)")
        before, t0 = cpu_seconds(proc.pid), time.monotonic()
        time.sleep(args.cpu_window)
        used, elapsed = cpu_seconds(proc.pid) - before, time.monotonic() - t0
        print(f"CPU over {elapsed:.0f} s at 1 Hz: {100.0 * used / elapsed:.3f} % of one core "
              f"(target < 0.2 %)")
        stop(proc)
    finally:
        for helper in reversed(helpers):
            helper.send_signal(signal.SIGTERM)
            helper.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
