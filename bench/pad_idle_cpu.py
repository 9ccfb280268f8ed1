#!/usr/bin/env python3
"""Measures what game pads cost the window while the player does nothing: the program's CPU
and the wakes of its main thread with the field waiting for a key, first with no pad, then
with a virtual pad connected and left alone. The window host runs in a private Xvfb under
the tests' pad driver (the end-to-end harness's PadGame). A measurement, not a test: it prints figures and checks nothing.

usage: pad_idle_cpu.py WINDOW_PAD_DRIVER [SECONDS]
prints: cpu_field_waiting_no_pad_pct, wakes_per_s_no_pad, cpu_field_waiting_pad_pct,
wakes_per_s_pad, one "name value" a line
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # no cache in the source tree
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))
from harness.cpu import seconds as cpu_seconds  # noqa: E402
from harness.pads import PadGame  # noqa: E402
from harness.pictures import in_graphics  # noqa: E402
from harness.xserver import Xvfb  # noqa: E402


def measure(game, seconds, name):
    cpu, wakes, start = cpu_seconds(game.proc.pid), game.main_thread_wakes(), time.monotonic()
    time.sleep(seconds)
    wall = time.monotonic() - start
    print("cpu_field_waiting_%s_pct %.3f" % (name, (cpu_seconds(game.proc.pid) - cpu) / wall * 100))
    print("wakes_per_s_%s %.1f" % (name, (game.main_thread_wakes() - wakes) / wall))


def main():
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 4.0
    with Xvfb() as x:
        game = PadGame(x, driver=sys.argv[1])
        try:
            game.wait_shot("the playfield", in_graphics)
            time.sleep(0.5)
            measure(game, seconds, "no_pad")
            game.connect()
            time.sleep(0.5)
            measure(game, seconds, "pad")
        finally:
            game.kill()


if __name__ == "__main__":
    main()
