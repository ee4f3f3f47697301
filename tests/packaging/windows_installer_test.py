#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Windows installer under Wine, silently (/S), as a user without administrator rights:
it installs into the user's programs folder with a Start menu entry and, unless told
otherwise, the Run value; with --start, the installed quarnel.exe starts from there,
writes its Setting.ini beside itself and ends when asked to close; the uninstaller removes every installed file, the
entry and the Run value, and keeps Setting.ini unless asked (/PURGE).

  windows_installer_test.py SETUP_EXE [--start]
--start needs an X display (DISPLAY): without one Wine gives the program's windows nowhere
to be, and a request to close never reaches them. WINEPREFIX names a prepared prefix (scripts/windows/test makes one); exit status 0 on success.
"""
import os
import subprocess
import sys
import time
from pathlib import Path

RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quarnel"
# Where the "Start with Windows" choice is kept for the program's first start.
CHOICE_KEY = r"HKCU\Software\Quarnel"


def wine(*args, env=None):
    # Output to a file, never a pipe: Wine's services inherit it and would hold it open.
    log = Path(os.environ["WINEPREFIX"]) / "installer-test.log"
    with open(log, "ab") as out:
        return subprocess.run(["wine", *args], stdout=out, stderr=out, stdin=subprocess.DEVNULL,
                              env=env, timeout=120).returncode


def registry_value(key, name, kind):
    out = Path(os.environ["WINEPREFIX"]) / "reg-query.txt"
    with open(out, "wb") as f:
        subprocess.run(["wine", "reg", "query", key, "/v", name], stdout=f,
                       stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, timeout=60)
    for line in out.read_bytes().decode("utf-8", "replace").splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3 and parts[0] == name and parts[1] == kind:
            return parts[2].strip()
    return None


def run_value():
    return registry_value(RUN_KEY, "Quarnel", "REG_SZ")


def autostart_choice():
    return registry_value(CHOICE_KEY, "AutoStart", "REG_DWORD")


def key_exists(key):
    return wine("reg", "query", key) == 0


def wait_for(condition, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.5)
    return condition()


def main():
    setup = Path(sys.argv[1]).resolve()
    start = "--start" in sys.argv[2:]
    prefix = Path(os.environ["WINEPREFIX"])
    user = next((prefix / "drive_c/users").glob("*/AppData/Local")).parent.parent
    install = user / "AppData/Local/Programs/Quarnel"
    shortcut = user / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Quarnel.lnk"
    windows_exe = "C:\\users\\%s\\AppData\\Local\\Programs\\Quarnel\\quarnel.exe" % user.name
    uninstaller = windows_exe.replace("quarnel.exe", "uninstall.exe")
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)
            print("FAIL:", what)

    def uninstall(*options):
        check(wine(uninstaller, "/S", *options) == 0, "uninstaller runs")
        # The uninstaller hands over to a copy of itself and returns at once.
        check(wait_for(lambda: not (install / "uninstall.exe").exists()), "uninstaller ends")

    # A Run value left by anything before must not count for the installer.
    wine("reg", "delete", RUN_KEY, "/v", "Quarnel", "/f")

    # Without autostart.
    check(wine(str(setup), "/S", "/AUTOSTART=0") == 0, "installs with /AUTOSTART=0")
    check((install / "quarnel.exe").is_file(), "quarnel.exe installed")
    check(run_value() is None, "no Run value with /AUTOSTART=0")
    # The program's first start reads it and leaves autostart off.
    check(autostart_choice() == "0x0", "the declined autostart is recorded for the program")
    uninstall()
    check(autostart_choice() is None, "the recorded choice is removed")

    # The usual install.
    check(wine(str(setup), "/S") == 0, "installs")
    installed = sorted(p.relative_to(install) for p in install.rglob("*") if p.is_file())
    for name in ["quarnel.exe", "uninstall.exe", "Qt6Core.dll", "Qt6Widgets.dll",
                 "platforms/qwindows.dll", "libstdc++-6.dll", "LICENSE.txt"]:
        check(Path(name) in installed, "%s installed" % name)
    check(any(p.parts[0] == "Resources" for p in installed), "Resources/ installed")
    check(shortcut.is_file(), "Start menu entry")
    check((run_value() or "").strip('"') == windows_exe, "Run value is the installed program's path")
    check(autostart_choice() == "0x1", "the chosen autostart is recorded for the program")
    check(key_exists(UNINSTALL_KEY), "listed among the user's programs")
    settings = install / "Setting.ini"
    if start:
        # The installed program starts from its place; its folder is the user's, so its
        # settings file goes beside it.
        # Qt's Windows platform, so the program has real windows for the uninstaller's
        # request to close; without an X display Wine gives them none to appear on.
        env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "DISPLAY")}
        program = subprocess.Popen(["wine", windows_exe], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        check(wait_for(settings.is_file), "the installed program writes Setting.ini beside itself")
        wine("taskkill", "/IM", "quarnel.exe", env=env)
        try:
            program.wait(timeout=30)
        except subprocess.TimeoutExpired:
            program.kill()
            failures.append("asked to close, the installed program ends")
    else:
        settings.write_bytes(b"[QUARNEL SETTINGS]\r\nTEMP=1\r\n")
    kept = settings.read_bytes() if settings.is_file() else None

    uninstall()
    def left():
        return sorted(p.relative_to(install) for p in install.rglob("*")) if install.exists() else []

    # The uninstaller's copy goes on for a moment after removing itself.
    check(wait_for(lambda: left() == [Path("Setting.ini")], 30),
          "only Setting.ini is left: %s" % left())
    check(kept is not None and settings.is_file() and settings.read_bytes() == kept,
          "Setting.ini kept unchanged")
    check(run_value() is None, "Run value removed")
    check(not shortcut.exists(), "Start menu entry removed")
    check(not key_exists(UNINSTALL_KEY), "no longer listed among the user's programs")

    # Asked to, the uninstaller takes the settings as well.
    check(wine(str(setup), "/S") == 0, "installs again over the kept settings")
    check(settings.is_file() and settings.read_bytes() == kept, "a reinstall keeps the settings")
    uninstall("/PURGE")
    check(wait_for(lambda: not install.exists(), 30), "/PURGE leaves no folder")

    print("windows installer: %s" % ("passed" if not failures else "%d failed" % len(failures)))
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
