#!/usr/bin/env python3
"""Measures wormfield's graphics screen as images on a pseudo-terminal that answers as a
sixel terminal or as kitty would, with its size in pixels set: the bytes of the first
picture and of each step of the worm, the time between steps, and the CPU used while the
game waits for a key, while the worm runs and in the menu.

Usage: WORMFIELD=build/wormfield python3 bench/image_measure.py [seconds] [--keys]
With --keys it prints "name value" lines of the two terminals at scale 1, for scripts/bench."""

import os
import statistics
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
# The end-to-end harness starts the program on its pseudo-terminal.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness.pty_run import ImageTerminal  # noqa: E402
from terminal_measure import play_then_menu  # noqa: E402


def measure(protocol, columns, rows, cell, seconds, keys=False):
    run = ImageTerminal(protocol, columns, rows, cell)
    try:
        run.pump(1.5)  # the queries and their answers, then the first picture
        first = sum(len(data) for _, data in run.chunks)
        cpu_before = run.cpu_seconds()
        run.pump(seconds)
        waiting_cpu = (run.cpu_seconds() - cpu_before) / seconds

        running_cpu, bursts, menu_cpu = play_then_menu(run, seconds)
        steps = [size for _, size in bursts[:10]]
        # The time from one step's output to the next: the pacing, 500 ms a step.
        starts = [start for start, _ in bursts[:11]]
        gaps = [1000 * (b - a) for a, b in zip(starts, starts[1:])]
    finally:
        run.close()
    if keys:
        print("%s_first_bytes %d" % (protocol, first))
        print("%s_step_bytes %.0f" % (protocol, statistics.mean(steps)))
        print("%s_step_max_bytes %d" % (protocol, max(steps)))
        print("%s_cpu_field_waiting_pct %.2f" % (protocol, 100 * waiting_cpu))
        print("%s_cpu_running_pct %.2f" % (protocol, 100 * running_cpu))
        print("%s_cpu_menu_pct %.2f" % (protocol, 100 * menu_cpu))
        print("%s_step_interval_ms %.1f" % (protocol, statistics.mean(gaps)))
        print("%s_step_interval_spread_ms %.1f" % (protocol, max(gaps) - min(gaps)))
        return
    name = "%s %dx%d of %dx%d pixels" % (protocol, columns, rows, cell[0], cell[1])
    print("%s: first picture %d bytes; per step: mean %.1f, max %d bytes over %d steps"
          % (name, first, statistics.mean(steps), max(steps), len(steps)))
    print("%s: CPU %.2f%% waiting for a key, %.2f%% with the worm running, %.2f%% in the menu"
          % (name, 100 * waiting_cpu, 100 * running_cpu, 100 * menu_cpu))
    print("%s: a step every %.1f ms (from %.1f to %.1f)"
          % (name, statistics.mean(gaps), min(gaps), max(gaps)))


if __name__ == "__main__":
    numbers = [a for a in sys.argv[1:] if not a.startswith("--")]
    seconds = float(numbers[0]) if numbers else 5.0
    if "--keys" in sys.argv:
        measure("sixel", 120, 40, (6, 13), seconds, keys=True)
        measure("kitty", 100, 32, (8, 16), seconds, keys=True)
        sys.exit(0)
    measure("blocks", 100, 32, (8, 16), seconds)  # no images answered: half-blocks, to compare
    measure("sixel", 120, 40, (6, 13), seconds)  # scale 1
    measure("kitty", 100, 32, (8, 16), seconds)  # scale 1
    measure("sixel", 200, 70, (7, 15), seconds)  # scale 2
    measure("kitty", 170, 64, (8, 16), seconds)  # scale 2
