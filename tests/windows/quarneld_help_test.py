#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""quarneld.exe --help under Wine tells a Windows user the Windows things (COM ports, where
Setting.ini lives, what gives the processor temperature) and nothing of Linux's.

  quarneld_help_test.py QUARNELD_EXE
"""

import os
import subprocess
import sys
import tempfile

WINDOWS_WORDS = ["COM5", "%APPDATA%\\Quarnel", "Setting.ini", "HWiNFO", "LibreHardwareMonitor"]
LINUX_WORDS = ["XDG", "SIGHUP", "/dev/", "udev", "systemd", "--port PATH"]


def main():
    program = sys.argv[1]
    # To a file: Wine's services would hold a pipe open.
    with tempfile.TemporaryFile() as out:
        result = subprocess.run(["wine", program, "--help"], stdout=out,
                                stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                                timeout=120, env=dict(os.environ, WINEDEBUG="-all"))
        out.seek(0)
        text = out.read().decode(errors="replace")
    failures = []
    if result.returncode != 0:
        failures.append("exit status %d" % result.returncode)
    failures += ["missing: " + w for w in WINDOWS_WORDS if w not in text]
    failures += ["Linux's: " + w for w in LINUX_WORDS if w in text]
    if failures:
        print(text)
        print("\n".join(failures))
        return 1
    print("quarneld.exe --help: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
