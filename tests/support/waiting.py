# SPDX-License-Identifier: GPL-3.0-or-later
"""Waiting in the tests that drive real programs: until a condition holds, or a bound
generous for a loaded machine passes (a failure, never a measure)."""
import time

TIMEOUT = 30.0


class Failure(Exception):
    pass


def wait_for(what, condition, timeout=TIMEOUT, step=0.02):
    """The condition's first true value; Failure naming `what` when none came in time."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(step)
    raise Failure("timed out waiting for " + what)
