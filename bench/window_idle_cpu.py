#!/usr/bin/env python3
"""Measures the CPU the window display uses while the player does nothing: in the menu
(the cursor blinking), in a game with the worm standing, and with the worm running. The
program runs in a private Xvfb; the figures are CPU time over wall time, for the program
and for the X server. A measurement, not a test: it prints figures and checks nothing.

usage: window_idle_cpu.py WORMFIELD [SECONDS]
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # no cache in the source tree
# The end-to-end tests' harness starts the program and its display.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import window_e2e as e2e  # noqa: E402

def cpu_seconds(pid):
    """CPU time from the scheduler's count in nanoseconds: finer than the clock ticks of
    /proc/PID/stat, which a tenth of a per cent over ten seconds is one of."""
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0]) / 1e9


def measure(label, game, x, seconds):
    pids = {"wormfield": game.proc.pid, "Xvfb": x.proc.pid}
    before = {name: cpu_seconds(pid) for name, pid in pids.items()}
    start = time.monotonic()
    time.sleep(seconds)
    wall = time.monotonic() - start
    used = {name: (cpu_seconds(pid) - before[name]) / wall * 100 for name, pid in pids.items()}
    print("%-28s wormfield %6.2f%%   Xvfb %6.2f%%   (%.1f s)" %
          (label, used["wormfield"], used["Xvfb"], wall))


def main():
    e2e.WORMFIELD = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    with e2e.Xvfb() as x:
        game = e2e.Wormfield(x)
        try:
            game.wait_shot("the playfield", e2e.in_graphics)
            time.sleep(0.5)
            measure("game, worm standing", game, x, seconds)
            game.key("Up")  # 11 steps of 500 ms to the field's top edge
            time.sleep(0.2)
            running = min(seconds, 4.5)
            measure("game, worm running", game, x, running)
            # The head leaves the field after its 11th step, 5.5 s after the key: then the
            # final picture waits for a key.
            time.sleep(6.5 - running)
            game.key("space")
            game.wait_shot("the menu", e2e.in_menu)
            time.sleep(0.5)
            measure("menu, cursor blinking", game, x, seconds)
            game.key("Escape")
            game.exit_status()
        finally:
            game.kill()


if __name__ == "__main__":
    main()
