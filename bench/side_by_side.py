#!/usr/bin/env python3
"""Measures each of wormfield's displays beside the least a program can do there, in one
run: the terminal host against the terminal floor (and BSD worm for start-up and memory),
the window host against the X11 floor under a private Xvfb, the page against the floor page
in a headless chromium, and the sixel steps against their own limit. Each figure is taken
over several runs (the steps' bytes over every step), shown as least / median / most, and
the ratio of the medians is set against its goal.

usage: side_by_side.py WORMFIELD FLOORS PAGE [RUNS]
  WORMFIELD the program; FLOORS the directory of terminal_floor, x11_floor and
  floor_page.html; PAGE the page built by make web. Prints a Markdown table."""

import os
import re
import shutil
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from selenium.webdriver.common.keys import Keys  # noqa: E402

from harness import browser as page_browser  # noqa: E402
from harness import cpu  # noqa: E402
from harness.pty_run import ImageTerminal, PtyRun, burst_data  # noqa: E402
from harness.waits import wait_for  # noqa: E402
from harness.xserver import Xvfb, stop  # noqa: E402
from web_measure import measure as page_cpu  # noqa: E402

BSD_WORM = "/usr/games/worm"
STEP = 0.5  # seconds a step, for every program measured
QUIET = 0.15  # silence that ends the first picture's burst
ARROWS = {"up": (b"\x1b[A", "Up", "ArrowUp"), "left": (b"\x1b[D", "Left", "ArrowLeft"),
          "down": (b"\x1b[B", "Down", "ArrowDown"), "right": (b"\x1b[C", "Right", "ArrowRight")}
BSD_KEYS = {"up": b"k", "left": b"h", "down": b"j", "right": b"l"}  # BSD worm steers by letters
# Running right from the field's middle, then a square of four cells a side: an arrow every
# two seconds, never reaching an edge.
SQUARE = ("up", "left", "down", "right")
RUNNING = 4.0  # seconds the worm runs straight while measured
STEERED = 2.0 * len(SQUARE)  # seconds it is steered while measured


def peak_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(next(line for line in f if line.startswith("VmHWM:")).split()[1])


class Figures:
    """Measured values by name, each a list over runs (or steps)."""

    def __init__(self):
        self.values = {}

    def add(self, name, *values):
        self.values.setdefault(name, []).extend(values)

    def spread(self, name):
        v = self.values.get(name) or [float("nan")]
        return min(v), statistics.median(v), max(v)


# ---------------------------------------------------------------------------------------
# Terminals: the program on a pty, the worm steered by the keys it reads


def first_picture(run, started):
    """Reads until the first burst of output has ended: its bytes and the time from the
    program's start to its last chunk, in ms."""
    wait_for("the first picture", lambda: run.pump(0.02) or (
        run.chunks and time.monotonic() - run.chunks[-1][0] > QUIET), timeout=20, interval=0)
    first, last = [], None
    for at, data in run.chunks:
        if last is not None and at - last > QUIET:
            break
        first.append(data)
        last = at
    return sum(map(len, first)), 1000 * (last - started)


def steps_of(run, since, until):
    """The output of each step between the two times."""
    return [data for start, data in burst_data(run.chunks, since) if start < until]


def terminal_run(figures, name, binary, args, size, steer, keys=None):
    """One run on a terminal of the size: the first picture, the worm running straight, and
    steered when `steer`; CPU per step in microseconds, bytes per step, peak memory. `keys`
    are the bytes of the four directions, by default the arrows."""
    keys = keys or {direction: arrow[0] for direction, arrow in ARROWS.items()}
    tag = "%s %dx%d" % (name, *size)
    started = time.monotonic()
    run = PtyRun(size[0], size[1], args=args, binary=binary)
    try:
        first_bytes, first_ms = first_picture(run, started)
        figures.add(tag + " first bytes", first_bytes)
        figures.add(tag + " first ms", first_ms)
        run.pump(0.5)
        run.send(keys["right"])
        run.pump(0.6)

        def phase(label, seconds, turns):
            since, cpu_before = time.monotonic(), run.cpu_seconds()
            for turn in turns:
                run.send(keys[turn])
                run.pump(seconds / len(turns))
            if not turns:
                run.pump(seconds)
            used = run.cpu_seconds() - cpu_before
            steps = steps_of(run, since, time.monotonic())
            figures.add("%s %s cpu" % (tag, label), 1e6 * used / max(1, len(steps)))
            figures.add("%s %s bytes" % (tag, label), *map(len, steps))

        phase("running", RUNNING, ())
        if steer:
            phase("steered", STEERED, SQUARE)
        figures.add(tag + " peak", peak_kib(run.pid))
    finally:
        run.close()


def start_up(figures, name, binary, args, size=(80, 24)):
    """How soon the first picture is out, and the memory then, on a fresh run."""
    started = time.monotonic()
    run = PtyRun(size[0], size[1], args=args, binary=binary)
    try:
        first_bytes, first_ms = first_picture(run, started)
        figures.add(name + " start ms", first_ms)
        figures.add(name + " start peak", peak_kib(run.pid))
    finally:
        run.close()


def unused_colours(step):
    """Bytes of the sixel colour definitions a step makes for colours it never draws in."""
    defined = [(m.group(1), len(m.group(0))) for m in re.finditer(rb"#(\d+);2;\d+;\d+;\d+", step)]
    used = set(re.findall(rb"#(\d+)(?![\d;])", step))
    return sum(length for colour, length in defined if colour not in used)


def image_run(figures, binary, protocol, columns, rows, cell):
    """The steps of the worm running straight on an image terminal: bytes, and bytes
    without the colours defined but unused (a band's own limit)."""
    run = ImageTerminal(protocol, columns, rows, cell, binary=binary)
    try:
        run.pump(1.5)
        run.send(ARROWS["right"][0])
        run.pump(0.6)
        since = time.monotonic()
        run.pump(RUNNING)
        steps = steps_of(run, since, time.monotonic())
    finally:
        run.close()
    figures.add(protocol + " step", *map(len, steps))
    figures.add(protocol + " limit", *(len(s) - unused_colours(s) for s in steps))


# ---------------------------------------------------------------------------------------
# Windows: the program on a private Xvfb, keys through XTEST to its focused window


def window_run(figures, name, x, command):
    """One run of a window: CPU per step of the program and of the X server in
    microseconds, running straight and steered; its peak memory."""
    proc = subprocess.Popen(command, env=x.env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = wait_for("the window", lambda: x.run(
            "xdotool", "search", "--onlyvisible", "--pid", str(proc.pid), check_ok=False).split())
        x.run("xdotool", "windowfocus", "--sync", window[0])
        time.sleep(1.0)
        x.run("xdotool", "key", ARROWS["right"][1])
        time.sleep(0.6)

        def phase(label, seconds, keys):
            before = cpu.seconds(proc.pid), cpu.seconds(x.proc.pid)
            started = time.monotonic()
            for key in keys:
                x.run("xdotool", "key", ARROWS[key][1])
                time.sleep(max(0.0, started + seconds * (keys.index(key) + 1) / len(keys) -
                               time.monotonic()))
            if not keys:
                time.sleep(seconds)
            steps = (time.monotonic() - started) / STEP
            used = cpu.seconds(proc.pid) - before[0], cpu.seconds(x.proc.pid) - before[1]
            figures.add("%s %s cpu" % (name, label), 1e6 * used[0] / steps)
            figures.add("%s %s xcpu" % (name, label), 1e6 * used[1] / steps)

        phase("running", RUNNING, ())
        phase("steered", STEERED, SQUARE)
        figures.add(name + " peak", peak_kib(proc.pid))
    finally:
        stop(proc)


# ---------------------------------------------------------------------------------------
# Pages: each in a fresh headless chromium


def anonymous_kib(root):
    """The browser's own memory: the anonymous private pages of all its processes (the
    pages of its libraries count as private or shared by how many other browsers run on
    the machine, so they are left out)."""
    total = 0
    for pid in cpu.descendants(root):
        try:
            with open("/proc/%d/smaps" % pid) as f:
                anonymous = False
                for line in f:
                    head = line.split()
                    if not head[0].endswith(":"):  # a mapping: address, ..., its file if any
                        anonymous = len(head) < 6 or head[5].startswith("[")
                    elif anonymous and head[0] in ("Private_Clean:", "Private_Dirty:"):
                        total += int(head[1])
        except OSError:
            continue  # the process ended meanwhile
    return total


def page_run(figures, name, path, seconds):
    """A page opened in a fresh browser (None: a blank page), the worm started and steered
    by a turn every 2 s: the browser's memory once it runs, and its CPU meanwhile."""
    with page_browser.Browser() as browser:
        if path is None:
            browser.driver.get("about:blank")
        else:
            shutil.copyfile(path, browser.page)
            browser.open_page()
        time.sleep(2.0)
        if path is not None:
            browser.key(Keys.ARROW_UP)
            browser.js("""
                const turns = %r;
                let turn = 0;
                window.steering = setInterval(() => {
                    const key = turns[turn++ %% turns.length];
                    window.dispatchEvent(new KeyboardEvent('keydown', {key: key, code: key}));
                }, 2000);""" % [ARROWS[k][2] for k in ("left", "down", "right", "up")])
        time.sleep(1.0)
        root = browser.service.process.pid
        figures.add(name + " memory", anonymous_kib(root))
        figures.add(name + " cpu", page_cpu(browser, seconds))


# ---------------------------------------------------------------------------------------
# The table


def main():
    wormfield, floors, page = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    terminal_floor = os.path.join(floors, "terminal_floor")
    x11_floor = os.path.join(floors, "x11_floor")
    floor_page = os.path.join(floors, "floor_page.html")
    host_args = ("--display=terminal",)
    f = Figures()

    print("side by side: the terminal", file=sys.stderr)
    for _ in range(runs):
        start_up(f, "wormfield", wormfield, host_args)
        start_up(f, "floor", terminal_floor, ())
        if os.path.exists(BSD_WORM):
            start_up(f, "bsdworm", BSD_WORM, ())
        terminal_run(f, "wormfield", wormfield, host_args, (80, 24), steer=True)
        terminal_run(f, "floor", terminal_floor, (), (80, 24), steer=True)
        if os.path.exists(BSD_WORM):
            terminal_run(f, "bsdworm", BSD_WORM, (), (80, 24), steer=True, keys=BSD_KEYS)
    # Each block size: 10 pixels a cell at 80x24, 5 at 160x50, 2 at 220x80, 1 at 300x160.
    sizes = ((160, 50), (220, 80), (300, 160))
    for size in sizes:
        terminal_run(f, "wormfield", wormfield, host_args, size, steer=False)
        terminal_run(f, "floor", terminal_floor, (), size, steer=False)
    image_run(f, wormfield, "sixel", 120, 40, (6, 13))
    image_run(f, wormfield, "kitty", 100, 32, (8, 16))

    print("side by side: the window", file=sys.stderr)
    with Xvfb(screen=(800, 600)) as x:  # the window host's first window is then 640x480
        for _ in range(runs):
            window_run(f, "wormfield", x, [wormfield, "--display=window"])
            window_run(f, "floor", x, [x11_floor])

    print("side by side: the page", file=sys.stderr)
    page_browser.PAGE = floor_page  # what a fresh browser copies first; each run puts its own
    for _ in range(runs):
        for name, path in (("blank", None), ("floorpage", floor_page), ("page", page)):
            page_run(f, name, path, 4)

    def cell(name, digits):
        low, mid, high = f.spread(name)
        return "%.*f / %.*f / %.*f" % (digits, low, digits, mid, digits, high)

    def above_blank(name):
        blank = statistics.median(f.values["blank " + name.split()[-1]])
        f.values[name + " above blank"] = [v - blank for v in f.values[name]]
        return name + " above blank"

    rows = []  # (measure, unit, ours, reference, reference's name, goal)
    phases = (("running straight", "running"), ("a turn every 2 s", "steered"))

    def terminal_rows(what, unit, size, against, name, goal, kept=phases):
        for label, suffix in kept:
            figure = "%s %s %s" % (size, suffix, what.lower())
            rows.append(("terminal %s a step, %s, %s" % (what, label, size), unit,
                         "wormfield " + figure, against + " " + figure, name, goal))

    terminal_rows("CPU", "us", "80x24", "floor", "floor", 1.5)
    terminal_rows("bytes", "B", "80x24", "floor", "floor", 1.3)
    for size in sizes:
        terminal_rows("bytes", "B", "%dx%d" % size, "floor", "floor", 1.3, kept=phases[:1])
    if "bsdworm 80x24 running cpu" in f.values:  # BSD worm: a move, steered by letters
        terminal_rows("CPU", "us", "80x24", "bsdworm", "BSD worm", None)
        terminal_rows("bytes", "B", "80x24", "bsdworm", "BSD worm", None)
    rows.append(("terminal first picture, 80x24", "B", "wormfield 80x24 first bytes",
                 "floor 80x24 first bytes", "floor", None))
    rows.append(("terminal start to first picture, 80x24", "ms", "wormfield start ms",
                 "floor start ms", "floor", None))
    if "bsdworm start ms" in f.values:
        rows.append(("terminal start to first picture, 80x24", "ms", "wormfield start ms",
                     "bsdworm start ms", "BSD worm", 1.5))
        rows.append(("terminal resident memory at its first picture", "KiB",
                     "wormfield start peak", "bsdworm start peak", "BSD worm", 2.0))
    rows.append(("terminal peak memory, a game steered, 80x24", "KiB", "wormfield 80x24 peak",
                 "floor 80x24 peak", "floor", None))
    rows.append(("sixel bytes a step, against the step's own limit", "B", "sixel step",
                 "sixel limit", "limit", 1.3))
    rows.append(("kitty bytes a step, against the step's own limit", "B", "kitty step",
                 "kitty limit", "limit", None))
    for label, suffix in (("running straight", "running"), ("a turn every 2 s", "steered")):
        rows.append(("window CPU a step, %s" % label, "us", "wormfield %s cpu" % suffix,
                     "floor %s cpu" % suffix, "floor", 2.0))
        rows.append(("X server CPU a step, %s" % label, "us", "wormfield %s xcpu" % suffix,
                     "floor %s xcpu" % suffix, "floor", 1.5))
    rows.append(("window peak memory", "KiB", "wormfield peak", "floor peak", "floor", None))
    rows.append(("page memory above a blank page", "KiB", above_blank("page memory"),
                 above_blank("floorpage memory"), "floor page", 1.5))
    rows.append(("page CPU above a blank page, a turn every 2 s", "%", above_blank("page cpu"),
                 above_blank("floorpage cpu"), "floor page", 1.3))

    print("| measure | unit | wormfield | reference | against | ratio | goal | met |")
    print("| --- | --- | --- | --- | --- | --- | --- | --- |")
    met = goals = 0
    for measure, unit, ours, theirs, against, goal in rows:
        digits = 0 if unit in ("B", "KiB") else 1 if unit in ("us", "ms") else 2
        ratio = f.spread(ours)[1] / f.spread(theirs)[1] if f.spread(theirs)[1] else float("nan")
        verdict = ""
        if goal is not None:
            goals += 1
            met += ratio <= goal
            verdict = "yes" if ratio <= goal else "no"
        print("| %s | %s | %s | %s | %s | %.2f | %s | %s |" % (
            measure, unit, cell(ours, digits), cell(theirs, digits), against, ratio,
            "<= %.1f" % goal if goal is not None else "", verdict))
    print()
    print("%d of %d goals met. Least / median / most over %d runs (bytes: over every step); "
          "the ratio is of the medians." % (met, goals, runs))


if __name__ == "__main__":
    main()
