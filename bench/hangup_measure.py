#!/usr/bin/env python3
"""Measures how soon wormfield ends when its terminal hangs up, with the worm running: by
SIGHUP, and with SIGHUP ignored (as under a parent that ignores it) by the end of its
input; and the CPU the whole run took, which a program spinning on a dead terminal would
make a second a second.

usage: WORMFIELD=build/wormfield python3 bench/hangup_measure.py [--keys]
With --keys it prints "name value" lines, for scripts/bench."""

import os
import signal
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness.pty_run import PtyRun  # noqa: E402
from harness.waits import wait_for  # noqa: E402


def measure(ignore_hangup):
    """Milliseconds from the hangup to the end, and the run's CPU seconds."""
    def before_exec():
        if ignore_hangup:
            signal.signal(signal.SIGHUP, signal.SIG_IGN)
    run = PtyRun(before_exec=before_exec)
    try:
        run.wait_output(b"Humbrelt")
        run.send(b"\x1b[C", pause=1.0)  # the worm runs
        run.hang_up()
        hung_up = time.monotonic()
        _, status, usage = wait_for("the end", lambda: (lambda r: r if r[0] else None)(
            os.wait4(run.pid, os.WNOHANG)), interval=0.001)
        took = time.monotonic() - hung_up
        run.wait_status = status
    finally:
        run.close()
    return 1000 * took, usage.ru_utime + usage.ru_stime


if __name__ == "__main__":
    keys = "--keys" in sys.argv
    for name, ignore in (("sighup", False), ("input_end", True)):
        ms, cpu = measure(ignore)
        if keys:
            print("hangup_%s_end_ms %.1f" % (name, ms))
            print("hangup_%s_cpu_s %.3f" % (name, cpu))
        else:
            print("%s: ended %.1f ms after the hangup, %.3f s of CPU in all" % (name, ms, cpu))
