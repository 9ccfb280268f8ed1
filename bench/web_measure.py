#!/usr/bin/env python3
"""Measures what the page costs in a headless chromium, as per cent of one core for the
whole browser (every process and thread, from the scheduler's time on a CPU) above the
same browser showing a blank page, the median of one-second figures: the field waiting
for a key, the worm running, the menu while its cursor blinks and once it stays lit; and
the page's size, how soon the field shows after opening the file, and the time between
the worm's steps.

usage: WORMFIELD_PAGE=build-web/wormfield.html python3 bench/web_measure.py [SECONDS] [--keys]
With --keys it prints "name value" lines, for scripts/bench."""

import os
import statistics
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from selenium.webdriver.common.keys import Keys  # noqa: E402

from harness import cpu  # noqa: E402
from harness.browser import PAGE, Browser  # noqa: E402
from harness.pictures import in_graphics, in_menu  # noqa: E402


def measure(browser, seconds):
    """Per cent of one core the whole browser uses over the next seconds: the median of the
    figures of each second, so that the browser's own work now and then (a timer of its
    user interface, a profile write) does not count as the page's."""
    root = browser.service.process.pid
    figures = []
    for _ in range(int(seconds)):
        before = cpu.tree_nanoseconds(root)
        start = time.monotonic()
        time.sleep(1.0)
        wall = time.monotonic() - start
        after = cpu.tree_nanoseconds(root)
        used = sum(ns - before.get(key, 0) for key, ns in after.items())
        figures.append(used / 1e9 / wall * 100)
    return statistics.median(figures)


def main(seconds, keys):
    figures = {"page_bytes": os.path.getsize(PAGE)}
    with Browser() as browser:
        def blank_page():
            browser.driver.get("about:blank")
            time.sleep(3.0)
            return measure(browser, seconds)
        blank_first = blank_page()

        browser.open_page()
        browser.wait_shot("the playfield", in_graphics)
        figures["first_field_ms"] = browser.js("return wormfieldPage.forTests.firstFieldMs")
        time.sleep(2.0)
        cpu_figures = {"field_waiting": measure(browser, seconds)}

        # The page steers the worm round a square of four cells a side, so that no key
        # comes through the browser's automation while the figure is taken.
        browser.key(Keys.ARROW_UP)
        time.sleep(1.0)
        browser.js("""
            const turns = ['ArrowLeft', 'ArrowDown', 'ArrowRight', 'ArrowUp'];
            let turn = 0;
            window.steering = setInterval(() => {
                const key = turns[turn++ % 4];
                window.dispatchEvent(new KeyboardEvent('keydown', {key: key, code: key}));
            }, 2000);""")
        browser.record_draws()
        cpu_figures["worm_running"] = measure(browser, seconds)
        draws = browser.js("clearInterval(window.steering); return window.draws")
        gaps = [b - a for a, b in zip(draws, draws[1:])]
        figures["frames_running"] = len(draws)
        figures["step_interval_ms"] = statistics.median(gaps) if gaps else float("nan")
        figures["step_interval_min_ms"] = min(gaps) if gaps else float("nan")

        browser.key(Keys.ESCAPE)
        browser.wait_still()
        browser.key(Keys.SPACE)
        browser.wait_shot("the menu", in_menu)
        cpu_figures["menu_blinking"] = measure(browser, 4)
        time.sleep(7.0)  # the cursor blinks for 10 s after the last key, then stays lit
        cpu_figures["menu_still"] = measure(browser, seconds)
        # The browser's own background work settles while it runs: the lower of the figures
        # with a blank page before and after the page is the one to compare with.
        blank = min(blank_first, blank_page())
    figures["blank_pct"] = blank
    for name, value in cpu_figures.items():
        figures["cpu_%s_pct" % name] = value - blank
    for name, value in figures.items():
        if keys:
            print("%s %s" % (name, "%.2f" % value if isinstance(value, float) else value))
        else:
            print("%-26s %s" % (name + ":", "%.2f" % value if isinstance(value, float) else value))


if __name__ == "__main__":
    numbers = [a for a in sys.argv[1:] if not a.startswith("--")]
    main(int(numbers[0]) if numbers else 10, "--keys" in sys.argv)
