#!/usr/bin/env python3
"""Measures wormfield's terminal display on a pseudo-terminal: the bytes it writes per step
of the worm in steady play, and the CPU it uses during a game and in the menu.

Usage: WORMFIELD=build/wormfield python3 bench/terminal_measure.py [seconds]"""

import os
import statistics
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
# The end-to-end harness starts the program on its pseudo-terminal.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness.pty_run import PtyRun, timed_bursts  # noqa: E402


def play_then_menu(run, seconds):
    """Ten steps of the worm running right, then the menu for `seconds`: the CPU share while
    it runs, the output bursts of its steps as (start, bytes), and the CPU share in the menu."""
    run.send(b"\x1b[C")  # right: the worm runs towards the edge, 14 steps away
    started = time.monotonic()
    run.pump(0.8)
    cpu_before = run.cpu_seconds()
    run.pump(5.0)  # ten steps
    running_cpu = (run.cpu_seconds() - cpu_before) / 5.0
    steps = timed_bursts(run.chunks, started + 0.8)

    run.send(b"\x1b")  # Esc ends the game, one more key shows the menu
    run.pump(0.2)
    run.send(b"x")
    run.pump(1.0)
    cpu_before = run.cpu_seconds()
    run.pump(seconds)
    menu_cpu = (run.cpu_seconds() - cpu_before) / seconds
    return running_cpu, steps, menu_cpu


def measure(width, height, seconds):
    run = PtyRun(width, height)
    try:
        run.pump(1.0)
        first = sum(len(data) for _, data in run.chunks)
        game_cpu, steps, menu_cpu = play_then_menu(run, seconds)
        steps = [size for _, size in steps[:10]]
    finally:
        run.close()
    print("%dx%d: first picture %d bytes; per step in steady play: mean %.1f, max %d bytes over %d steps"
          % (width, height, first, statistics.mean(steps), max(steps), len(steps)))
    print("%dx%d: CPU %.2f%% during the game, %.2f%% in the menu"
          % (width, height, 100 * game_cpu, 100 * menu_cpu))


if __name__ == "__main__":
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 10.0
    measure(80, 24, seconds)
    measure(160, 50, seconds)
