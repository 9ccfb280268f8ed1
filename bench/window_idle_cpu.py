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
# The end-to-end harness: the X server, the program in its window, the CPU readings.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import cpu  # noqa: E402
from harness.pictures import in_graphics, in_menu  # noqa: E402
from harness.window import Wormfield  # noqa: E402
from harness.xserver import Xvfb  # noqa: E402


def measure(label, pids, seconds):
    used = cpu.share(pids, seconds)
    print("%-28s wormfield %6.2f%%   Xvfb %6.2f%%   (%.1f s)" %
          (label, used["wormfield"], used["Xvfb"], seconds))


def main():
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    with Xvfb() as x:
        game = Wormfield(x, binary=sys.argv[1])
        pids = {"wormfield": game.proc.pid, "Xvfb": x.proc.pid}
        try:
            game.wait_shot("the playfield", in_graphics)
            time.sleep(0.5)
            measure("game, worm standing", pids, seconds)
            game.key("Up")  # 11 steps of 500 ms to the field's top edge
            time.sleep(0.2)
            running = min(seconds, 4.5)
            measure("game, worm running", pids, running)
            # The head leaves the field after its 11th step, 5.5 s after the key: then the
            # final picture waits for a key.
            time.sleep(6.5 - running)
            game.key("space")
            game.wait_shot("the menu", in_menu)
            time.sleep(0.5)
            measure("menu, cursor blinking", pids, seconds)
            game.key("Escape")
            game.exit_status()
        finally:
            game.kill()


if __name__ == "__main__":
    main()
