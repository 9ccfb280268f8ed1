#!/usr/bin/env python3
"""Measures wormfield's terminal display as the link and the terminal's answers shape it, on
a pseudo-terminal: the time from start to the first picture on a terminal that answers
nothing and on one that answers at once, the time from the answers' arrival to the picture
in kitty pixels when they come late (3 s, the graphics screen already shown in half-blocks),
and the bytes per step of the worm in half-blocks with and without synchronized output.

Usage: WORMFIELD=build/wormfield python3 bench/link_measure.py [runs] [--keys]
With --keys it prints "name value" lines, for scripts/bench."""

import os
import statistics
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
# The end-to-end harness starts the program on its pseudo-terminal.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness.pty_run import PtyRun, SlowLink, bursts  # noqa: E402

FIRST_PICTURE_END = "Humbrelt".encode()  # the last text of the first screen


def first_picture_ms(answering):
    """Milliseconds from start until the first screen has come whole."""
    started = time.monotonic()
    run = SlowLink("kitty", 0.0) if answering else PtyRun(100, 32)
    try:
        run.wait_output(FIRST_PICTURE_END)
        seen = b""
        for at, data in run.chunks:
            seen += data
            if FIRST_PICTURE_END in seen:
                return 1000 * (at - started)
    finally:
        run.close()
    return None


def answers_to_pixels_ms():
    """Milliseconds from the last answer's arrival, 3 s after start, to the kitty picture."""
    run = SlowLink("kitty", 0.0, answer_after=3.0)
    try:
        run.wait_output(b"a=T", timeout=10.0)
        picture = next(at for at, data in run.chunks if b"a=T" in data)
        return 1000 * (picture - run.answered_at)
    finally:
        run.close()


def step_bytes(synchronized):
    """The mean bytes of a step in half-blocks, the worm running right."""
    run = SlowLink("blocks", 0.0, modes=synchronized)
    try:
        run.pump(2.0)  # the first screen, the answers, the field
        run.send(b"\x1b[C", pause=0.8)
        since = time.monotonic()
        run.pump(3.0)  # six steps
        steps = bursts(run.chunks, since)
        return statistics.mean(steps), len(steps)
    finally:
        run.close()


if __name__ == "__main__":
    numbers = [a for a in sys.argv[1:] if not a.startswith("--")]
    runs = int(numbers[0]) if numbers else 5
    silent = statistics.median(first_picture_ms(False) for _ in range(runs))
    answering = statistics.median(first_picture_ms(True) for _ in range(runs))
    late = statistics.median(answers_to_pixels_ms() for _ in range(min(runs, 3)))
    plain, plain_steps = step_bytes(False)
    framed, framed_steps = step_bytes(True)
    if "--keys" in sys.argv:
        print("first_picture_silent_ms %.1f" % silent)
        print("first_picture_answering_ms %.1f" % answering)
        print("answers_to_pixels_ms %.1f" % late)
        print("step_bytes_plain %.0f" % plain)
        print("step_bytes_synchronized %.0f" % framed)
        sys.exit(0)
    print("start to first picture, median of %d: %.1f ms answering nothing, %.1f ms answering "
          "at once" % (runs, silent, answering))
    print("last answer (at 3 s) to the picture in kitty pixels: %.1f ms" % late)
    print("bytes per step in half-blocks: %.0f without synchronized output (%d steps), %.0f with "
          "it (%d steps)" % (plain, plain_steps, framed, framed_steps))
