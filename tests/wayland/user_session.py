# SPDX-License-Identifier: GPL-3.0-or-later
"""What the desktop tests share: a compositor's session run as an unprivileged user (created
when the test runs as root, as CI does) in a private runtime folder, with a copy of the
program the user can reach wherever the build tree is."""
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


def wait_for(predicate, timeout=10.0, step=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return None


def near(a, b, slack=6):
    return all(abs(x - y) <= slack for x, y in zip(a, b))


def test_user(name):
    """`name`, created if needed, when running as root; else None (run as oneself)."""
    if os.geteuid() != 0:
        return None
    if subprocess.run(["id", "-u", name], capture_output=True).returncode != 0:
        subprocess.run(["useradd", "--system", "--no-create-home", "--shell",
                        "/usr/sbin/nologin", name], check=True)
    return name


def sway_window(tree, app_id="quarnel"):
    """The rectangle of `app_id`'s visible window in sway's tree (swaymsg -t get_tree), or
    None when it is not mapped."""
    if tree.get("app_id") == app_id and tree.get("visible"):
        return tree["rect"]
    for child in tree.get("nodes", []) + tree.get("floating_nodes", []):
        found = sway_window(child, app_id)
        if found:
            return found
    return None


def pixel_of(shot, x, y):
    """The colour at (x, y) of a screenshot file, as (r, g, b)."""
    text = subprocess.run(["convert", shot, "-format", f"%[fx:int(255*p{{{x},{y}}}.r)],"
                           f"%[fx:int(255*p{{{x},{y}}}.g)],%[fx:int(255*p{{{x},{y}}}.b)]",
                           "info:"], capture_output=True, text=True).stdout
    return tuple(int(v) for v in text.split(","))


class UserSession:
    def __init__(self, bindir, user, prefix, env, extra_files=()):
        self.user = user
        self.procs = []
        self.runtime = tempfile.mkdtemp(prefix=prefix)
        os.chmod(self.runtime, 0o700)
        self.bindir = os.path.join(self.runtime, "bin")
        os.mkdir(self.bindir)
        for name in os.listdir(bindir):
            path = os.path.join(bindir, name)
            if name == "Resources":
                shutil.copytree(path, os.path.join(self.bindir, name))
            elif name == "quarnel" or name.endswith(".so"):
                shutil.copy2(path, self.bindir)
        for path in extra_files:
            shutil.copy2(path, self.bindir)
        self.prepare()
        if user is not None:
            entry = pwd.getpwnam(user)
            for root, dirs, files in os.walk(self.runtime):
                for name in [root] + [os.path.join(root, n) for n in dirs + files]:
                    os.chown(name, entry.pw_uid, entry.pw_gid)
        self.env = dict({"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": self.runtime}, **env)

    def prepare(self):
        """Files the session needs in the runtime folder before it is handed to the user."""

    def write(self, name, text):
        path = os.path.join(self.runtime, name)
        with open(path, "w") as f:
            f.write(text)
        self.own(path)
        return path

    def own(self, path):
        if self.user is not None:
            entry = pwd.getpwnam(self.user)
            os.chown(path, entry.pw_uid, entry.pw_gid)

    def command(self, argv, env=None):
        prefix = ["runuser", "-u", self.user, "--"] if self.user is not None else []
        merged = dict(self.env, **(env or {}))
        return prefix + ["env", "-i"] + [f"{k}={v}" for k, v in merged.items()] + argv

    def spawn(self, argv, log, env=None, **kwargs):
        out = open(os.path.join(self.runtime, log), "a")
        proc = subprocess.Popen(self.command(argv, env), stdout=kwargs.pop("stdout", out),
                                stderr=out, **kwargs)
        self.procs.append(proc)
        return proc

    def run(self, argv, timeout=20, env=None):
        return subprocess.run(self.command(argv, env), capture_output=True, text=True,
                              timeout=timeout)

    def log(self, name):
        try:
            with open(os.path.join(self.runtime, name)) as f:
                return f.read()[-2000:]
        except OSError:
            return ""

    def tray_items(self):
        """The tray watcher's list of items when it lists one, else None."""
        result = self.run(["dbus-send", "--session", "--print-reply",
                           "--dest=org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                           "org.freedesktop.DBus.Properties.Get",
                           "string:org.kde.StatusNotifierWatcher",
                           "string:RegisteredStatusNotifierItems"])
        return result.stdout if "StatusNotifierItem" in result.stdout else None

    def stop_processes(self):
        for proc in reversed(self.procs):
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        self.procs = []
