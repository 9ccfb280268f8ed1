#!/usr/bin/env python3
"""End-to-end tests of the page: wormfield.html opened as a file in a headless chromium,
keys sent through WebDriver, and the picture read back from screenshots of the page.

usage: WORMFIELD_PAGE=... [CHROMIUM=...] [CHROMEDRIVER=...] web_e2e.py [WebEndToEnd.test_NAME]
(CHROMIUM and CHROMEDRIVER are paths or names on the PATH; chromium and chromedriver
unless given)
"""

import io
import os
import shutil
import statistics
import sys
import tempfile
import time
import unittest

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.dont_write_bytecode = True  # no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_e2e as picture  # noqa: E402  the picture checks the window tests use

from window_e2e import (BLACK, GREEN, GREY, RED, WHITE, box_of, check, in_graphics,  # noqa: E402
                        in_menu, wait_for)


def program(variable, name):
    """The program an environment variable names, by its path or by a name on the PATH."""
    given = os.environ.get(variable, name)
    return shutil.which(given) or given


PAGE = os.environ.get("WORMFIELD_PAGE")
CHROMIUM, CHROMEDRIVER = program("CHROMIUM", "chromium"), program("CHROMEDRIVER", "chromedriver")
WINDOW = (1400, 1200)  # the page is then about 1400x1050: the picture 2x, 1280x960


# --- the browser ----------------------------------------------------------------------

class Browser:
    """A headless chromium of its own (a fresh profile, nothing fetched in the background)
    driven through chromedriver."""

    def __init__(self, touch=False):
        self.profile = tempfile.mkdtemp(prefix="wormfield-web-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for arg in ("--headless=new", "--window-size=%d,%d" % WINDOW,
                    "--user-data-dir=" + self.profile, "--no-first-run",
                    "--disable-background-networking", "--disable-component-update",
                    "--disable-sync", "--disable-gpu"):
            options.add_argument(arg)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # chromium's sandbox refuses to run as root
        # A container's /dev/shm is often too small for the browser's shared memory.
        options.add_argument("--disable-dev-shm-usage")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.service = Service(CHROMEDRIVER, port=0)
        try:
            self.driver = webdriver.Chrome(service=self.service, options=options)
        except Exception:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise
        # Offline, and the page alone in a directory of its own: it must carry everything.
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.emulateNetworkConditions",
                                    {"offline": True, "latency": 0, "downloadThroughput": -1,
                                     "uploadThroughput": -1})
        self.page = os.path.join(self.profile, "alone", "wormfield.html")
        os.mkdir(os.path.dirname(self.page))
        shutil.copyfile(PAGE, self.page)
        if touch:
            self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                        {"enabled": True, "maxTouchPoints": 5})

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def open_page(self):
        self.driver.get("file://" + self.page)

    def key(self, *keys):
        """Presses and releases each key in turn; a tuple is a chord (Ctrl+Pause)."""
        actions = ActionChains(self.driver)
        for key in keys:
            if isinstance(key, tuple):
                *held, last = key
                for k in held:
                    actions.key_down(k)
                actions.send_keys(last)
                for k in reversed(held):
                    actions.key_up(k)
            else:
                actions.send_keys(key)
        actions.perform()

    def tap(self, label):
        """Taps the on-screen key with that label."""
        buttons = [b for b in self.driver.find_elements(By.CSS_SELECTOR, "#touch button")
                   if b.text == label]
        check(len(buttons) == 1 and buttons[0].is_displayed(), "no on-screen key " + label)
        buttons[0].click()

    def console_errors(self):
        return [e["message"] for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]

    def shot(self):
        rect = self.js("return document.getElementById('picture').getBoundingClientRect().toJSON()")
        ratio = self.js("return window.devicePixelRatio")
        check(ratio == 1, "device pixel ratio %s" % ratio)
        return PageShot(self.driver.get_screenshot_as_png(), rect)

    def wait_shot(self, what, predicate, timeout=15.0):
        return picture.wait_shot(what, self.shot, predicate, timeout)

    def wait_still(self):
        return picture.wait_still(self.shot)

    def ended(self):
        """The exit status the page says the program ended with; None while it runs."""
        return self.js("""
            const box = document.getElementById('ended');
            return getComputedStyle(box).display === 'none'
                ? null : wormfieldPage.forTests.exitStatus;""")


class PageShot(picture.Shot):
    """A screenshot of the page, with the picture's pixels looked up where the canvas is
    on it; the same lookups as in the window's screenshots."""

    def __init__(self, png, rect):
        self.image = Image.open(io.BytesIO(png)).convert("RGB")
        self.pixels = self.image.load()
        self.width, self.height = self.image.size
        self.rect = rect
        self.scale = int(rect["width"]) // 640
        self.fit_width, self.fit_height = int(rect["width"]), int(rect["height"])
        self.left, self.top = int(rect["x"]), int(rect["y"])

    @property
    def data(self):
        """The page's pixels, to tell two screenshots apart."""
        return self.image.tobytes()

    def window_pixel(self, x, y):
        return self.pixels[x, y]

    def text_area(self):
        return self.left, self.top, self.fit_width, self.fit_height  # text fills the canvas


# --- what the picture shows -------------------------------------------------------------

CURSOR_LINES = (13, 14)


def ink_columns(shot, row, cursor=None):
    """The columns of a text row whose cell shows anything but black; in the cursor's cell
    (column, row), if given, the lines the blinking cursor lights do not count."""
    def lines(column):
        if (column, row) != cursor:
            return range(16)
        return [line for line in range(16) if line not in CURSOR_LINES]
    return [c for c in range(1, 81) if shot.cell_colours(c, row, lines(c)) != {BLACK}]


def check_row(shot, row, text, column=1, cursor=None):
    """The row shows ink exactly where text (starting at column) has a character."""
    expected = [column + i for i, ch in enumerate(text) if ch != " "]
    got = ink_columns(shot, row, cursor)
    check(got == expected, "row %d: ink at %s, not where %r is" % (row, got, text))


def check_blank_rows(shot, rows):
    for row in rows:
        check(ink_columns(shot, row) == [], "row %d not blank" % row)


def cell_bitmap(shot, column, row):
    return tuple(shot.text((column - 1) * 8 + x, (row - 1) * 16 + y) != BLACK
                 for y in range(16) for x in range(8))


MENU = [(5, 20, "===Menü==="), (6, 19, "_" * 34), (8, 20, "1. Koordináták kiírása."),
        (9, 20, "2. Összegyűjtött izék kiírása."), (10, 20, "3. Új játék."),
        (11, 20, "Esc. Kilép.")]


def check_menu(shot):
    # The text screen at whole multiples of each axis inside the 1280x960 area: 2x2, with
    # bars of 80 rows above and below, so every glyph row is two pixel rows.
    check((int(shot.rect["width"]), int(shot.rect["height"])) == (1280, 800),
          "text not at 2x2: %s" % shot.rect)
    for row, column, text in MENU:
        check_row(shot, row, text, column, cursor=(31, 11))
    check_blank_rows(shot, (1, 2, 3, 4, 7, *range(12, 26)))


def check_cursor_blinks(browser, column, row):
    """The cursor's lines of the cell are sometimes lit, sometimes not; no other cell of
    the row has them lit."""
    seen = set()
    end = time.monotonic() + 3.0
    while len(seen) < 2 and time.monotonic() < end:
        shot = browser.shot()
        seen.add(GREY in shot.cell_colours(column, row, CURSOR_LINES))
    check(seen == {True, False}, "cursor at (%d,%d) does not blink: seen %s" % (column, row, seen))
    check(all(shot.cell_colours(c, row, CURSOR_LINES) == {BLACK} for c in (column + 1, 80)),
          "cursor elsewhere")


def check_listing(shot):
    """Entry 1, the placeholder, and entry 2, the first step up from (250,250); the digits of
    both lines look alike where they are alike."""
    first = " 1------------FX1 = 300; FY1 = 300; FX2 = 300; FY2 = 300"
    second = " 2------------FX1 = 251; FY1 = 241; FX2 = 259; FY2 = 249"
    check_row(shot, 1, first)
    check_row(shot, 2, second)
    glyphs = {}
    for row, line in ((1, first), (2, second)):
        for column, ch in enumerate(line, 1):
            bitmap = cell_bitmap(shot, column, row)
            check(glyphs.setdefault(ch, bitmap) == bitmap,
                  "%r at (%d,%d) unlike the same character before" % (ch, column, row))
    check(len(set(glyphs.values())) == len(glyphs), "two characters look alike")


def check_ended(browser, status):
    """The page says, where the picture was, that the program ended with the status."""
    wait_for("the page to say the program ended", lambda: browser.ended() is not None)
    check(browser.ended() == status, "ended with %s, not %d" % (browser.ended(), status))
    box = browser.driver.find_element(By.ID, "ended")
    check("exit status %d" % status in box.text, "the page says %r" % box.text)
    canvas = browser.js("return document.getElementById('picture').getBoundingClientRect().toJSON()")
    check(box.rect["x"] == canvas["x"] and box.rect["width"] == canvas["width"],
          "the message is not in the picture's place")
    shot = browser.shot()
    check(not in_menu(shot) and not in_graphics(shot), "the picture still shows")
    lit = [shot.window_pixel(x, y) for x in range(shot.left, shot.left + int(canvas["width"]), 3)
           for y in range(shot.top, shot.top + int(canvas["height"]), 3)]
    check(any(p != BLACK for p in lit), "nothing written in the picture's place")


def head_box(shot):
    return box_of(shot, BLACK, 151, 151, 399, 399)


def check_black_around_and_crisp(shot):
    """Black all round the picture; scaled up without smoothing, so that the credit line and
    the field's edge show no colour between their own and black."""
    right, bottom = shot.left + shot.fit_width, shot.top + shot.fit_height
    around = [(x, y) for x in (0, shot.left - 1, right, shot.width - 1)
              for y in (0, shot.top, bottom - 1)] + [(shot.left + 640, shot.top - 1)]
    check(all(shot.window_pixel(x, y) == BLACK for x, y in around), "not black around the picture")
    def colours(x0, y0, x1, y1):
        s = shot.scale
        return {shot.window_pixel(shot.left + x, shot.top + y)
                for x in range(x0 * s, x1 * s) for y in range(y0 * s, y1 * s)}
    check(colours(396, 446, 564, 462) == {BLACK, WHITE}, "the credit line smoothed")
    check(colours(140, 140, 160, 410) == {BLACK, GREEN}, "the field's edge smoothed")


def check_waiting_draws_nothing(browser, what):
    """While the program waits and nothing changes, the picture is not put on the canvas."""
    frames = browser.js("return wormfieldPage.forTests.frames")
    time.sleep(1.0)
    check(browser.js("return wormfieldPage.forTests.frames") == frames,
          what + " drawn again while waiting")


def check_blink_draws_its_cell(browser, column, row):
    """For a second, every pixel the page puts on the canvas lies in the cursor's cell."""
    drawn = browser.js("""
        const put = CanvasRenderingContext2D.prototype.putImageData;
        const drawn = [];
        CanvasRenderingContext2D.prototype.putImageData = function (image, x, y, ...dirty) {
            const [dx, dy, w, h] = dirty.length ? dirty : [0, 0, image.width, image.height];
            drawn.push([x + dx, y + dy, w, h]);
            return put.call(this, image, x, y, ...dirty);
        };
        return new Promise((resolve) => setTimeout(() => {
            CanvasRenderingContext2D.prototype.putImageData = put;
            resolve(drawn);
        }, 1000));""")
    cell = [(column - 1) * 8, (row - 1) * 16, 8, 16]
    check(len(drawn) >= 2, "the cursor was drawn %d times in a second" % len(drawn))
    check(all(d == cell for d in drawn), "drawn besides the cursor's cell %s: %s" % (cell, drawn))


def record_draws(browser):
    """From now on, the page notes the time of each picture put on the canvas."""
    browser.js("""
        window.draws = [];
        const draw = wormfieldPage.draw;
        wormfieldPage.draw = function (...args) {
            draws.push(performance.now());
            return draw.apply(this, args);
        };""")


def check_pace(browser, steps):
    """The worm's steps, one picture each, come half a second apart."""
    draws = wait_for("%d steps" % steps, lambda: (lambda d: d if len(d) >= steps else None)(
        browser.js("return window.draws")))
    gaps = [b - a for a, b in zip(draws, draws[1:])]
    check(min(gaps) >= 480 and 480 <= statistics.median(gaps) <= 600,
          "steps not half a second apart: %s ms" % [round(g) for g in gaps])


def check_fullscreen(browser):
    """The fullscreen control fills the screen with the picture at the largest whole scale
    it takes, centred; the keys still reach the game; the control leaves full screen again."""
    control = browser.driver.find_element(By.ID, "fullscreen")
    control.click()
    wait_for("full screen", lambda: browser.js("return document.fullscreenElement !== null"))
    check(control.text == "Leave full screen", "the control says %r" % control.text)
    check(browser.js("return document.activeElement.id") == "screen", "the picture lost the focus")
    def laid_out(shot):
        area = browser.js("return document.getElementById('screen').getBoundingClientRect().toJSON()")
        scale = int(min(area["width"] // 640, area["height"] // 480))
        rect = shot.rect
        return (in_graphics(shot) and scale >= 1 and
                (rect["width"], rect["height"]) == (640 * scale, 480 * scale) and
                abs(rect["x"] * 2 + rect["width"] - area["width"]) <= 1 and
                abs(rect["y"] * 2 + rect["height"] - area["height"]) <= 1)
    shot = browser.wait_shot("the field laid out in full screen", laid_out)
    picture.check_start_picture(shot)
    browser.key(Keys.ARROW_LEFT)
    browser.wait_shot("a run left in full screen", lambda s: (head_box(s) or (999,))[0] <= 241)
    control.click()
    wait_for("full screen left", lambda: browser.js("return document.fullscreenElement === null"))
    browser.wait_shot("the picture 2x again", lambda s: s.rect["width"] == 1280)


# --- scenarios ------------------------------------------------------------------------

def scenario_game(browser):
    """The field, from the page alone and offline, drawn once; a run after an arrow key at its pace; the final picture; the
    menu with its blinking cursor, which alone is drawn again; both reports; a new game with
    '3', in full screen and back; the program's end after Esc and after Ctrl-Break, a start
    again after each; and no error in the page's console."""
    browser.open_page()
    shot = browser.wait_shot("the playfield", in_graphics)
    check(browser.js("return document.hasFocus() && document.activeElement.id") == "screen",
          "the page did not take the focus")
    loaded = browser.js("return performance.getEntriesByType('resource').map((e) => e.name)")
    check(loaded == [], "the page loaded more: %s" % loaded)
    check((shot.scale, int(shot.rect["width"]), int(shot.rect["height"])) == (2, 1280, 960),
          "picture not 2x: %s" % shot.rect)
    check(abs(shot.left + 640 - shot.width / 2) <= 1, "picture not centred")
    field = shot
    picture.check_start_picture(shot)
    check_black_around_and_crisp(shot)
    check(head_box(shot) is None, "head drawn before any key")
    check_waiting_draws_nothing(browser, "the field")

    record_draws(browser)
    browser.key(Keys.ARROW_UP)
    shot = browser.wait_shot("a run of three cells up",
                             lambda s: (head_box(s) or (0, 999))[1] <= 221)
    head = head_box(shot)
    picture.check_outline(shot, head, BLACK, 9, "head")
    check(head[0] == 251 and (head[1] - 1) % 10 == 0, "head off its column: %s" % (head,))
    item = box_of(shot, RED, 151, 151, 399, 399)
    check(item is not None, "no item")
    picture.check_outline(shot, item, RED, 7, "item")
    check(item[0] == item[1], "first item not on the diagonal: %s" % (item,))
    check_pace(browser, 5)

    browser.key(Keys.ESCAPE)
    final = browser.wait_still()
    check(in_graphics(final) and head_box(final) is not None, "final picture did not stay")

    browser.key(Keys.SPACE)
    menu = browser.wait_shot("the menu", in_menu)
    check_menu(menu)
    check((menu.left, menu.top) == (field.left, field.top + 80),
          "text not centred in the field's area: %s, field at %s" % (menu.rect, field.rect))
    check_cursor_blinks(browser, 31, 11)
    check_blink_draws_its_cell(browser, 31, 11)

    # Keys that would scroll or navigate the page are the program's alone.
    browser.js("""
        window.prevented = [];
        window.addEventListener('keydown', (e) => prevented.push(e.defaultPrevented));""")
    browser.key(Keys.ARROW_DOWN, Keys.SPACE, Keys.BACKSPACE, Keys.PAGE_DOWN)
    check(browser.js("return prevented") == [True] * 4, "a key went to the browser too")
    check(browser.js("return window.scrollY + document.scrollingElement.scrollTop") == 0,
          "the page scrolled")

    browser.key("1")
    check_listing(browser.wait_shot("the listing", lambda s: not in_menu(s)))
    browser.key(Keys.SPACE)
    browser.wait_shot("the menu after the listing", in_menu)
    browser.key("2")
    shot = browser.wait_shot("the count", lambda s: not in_menu(s))
    count = "Sajnos nem vettél fel egyet sem."
    check_row(shot, 10, count, 20, cursor=(20 + len(count), 10))
    check_blank_rows(shot, [r for r in range(1, 26) if r != 10])
    browser.key(Keys.SPACE)
    browser.wait_shot("the menu after the count", in_menu)

    browser.key("3")
    shot = browser.wait_shot("a new game", in_graphics)
    picture.check_start_picture(shot)
    check(head_box(shot) is None, "the new game shows the old worm")
    check_fullscreen(browser)

    browser.key(Keys.ESCAPE, Keys.SPACE)
    browser.wait_shot("the menu", in_menu)
    browser.key(Keys.ESCAPE)
    check_ended(browser, 0)
    browser.key(Keys.SPACE)
    picture.check_start_picture(browser.wait_shot("the field after a key", in_graphics))
    check(browser.ended() is None, "the end is still shown")

    browser.key((Keys.CONTROL, Keys.PAUSE))
    check_ended(browser, 255)
    browser.driver.find_element(By.ID, "screen").click()
    picture.check_start_picture(browser.wait_shot("the field after a click", in_graphics))

    errors = browser.console_errors()
    check(not errors, "errors in the page's console: %s" % errors)


def scenario_touch(browser):
    """On a touch screen without a keyboard the on-screen keys play the game: each arrow
    steers, the any key stops the worm and goes on, Esc, 1, 2 and 3 work in the menu."""
    browser.open_page()
    shot = browser.wait_shot("the playfield", in_graphics)
    check(browser.js("return document.body.classList.contains('touch')"), "no on-screen keys")
    keys = browser.driver.find_element(By.ID, "touch").rect
    check(shot.top + 480 * shot.scale <= keys["y"], "the picture runs under the keys")
    picture.check_start_picture(shot)

    start = (251, 251, 259, 259)
    moves = [("→", lambda h: h[0] > start[0] and h[1] == start[1]),
             ("↑", lambda h: h[1] < start[1]),
             ("←", lambda h: h[0] < start[0]),
             ("↓", lambda h: h[1] > start[1])]
    for label, moved in moves:
        browser.tap(label)
        shot = browser.wait_shot("the worm after " + label,
                                 lambda s: head_box(s) is not None and moved(head_box(s)))
        start = head_box(shot)
    browser.tap("any key")
    browser.wait_still()
    browser.tap("Esc")
    time.sleep(0.6)
    check(in_graphics(browser.shot()), "final picture did not stay")
    browser.tap("any key")
    browser.wait_shot("the menu", in_menu)
    browser.tap("1")
    browser.wait_shot("the listing", lambda s: not in_menu(s) and ink_columns(s, 2))
    browser.tap("any key")
    browser.wait_shot("the menu after the listing", in_menu)
    browser.tap("2")
    browser.wait_shot("the count", lambda s: not in_menu(s) and ink_columns(s, 10))
    browser.tap("any key")
    browser.wait_shot("the menu after the count", in_menu)
    browser.tap("3")
    browser.wait_shot("a new game", in_graphics)
    browser.tap("Esc")
    browser.tap("any key")
    browser.wait_shot("the menu", in_menu)
    browser.tap("Esc")
    check_ended(browser, 0)
    browser.tap("any key")
    browser.wait_shot("the field again", in_graphics)
    errors = browser.console_errors()
    check(not errors, "errors in the page's console: %s" % errors)


# --- what the page costs --------------------------------------------------------------

GOALS = {"field waiting": 0.5, "worm running": 1.0, "menu, cursor still": 0.5}
PAGE_LIMIT = 2 * 1024 * 1024
FIRST_FIELD_LIMIT_MS = 1000


def browser_pids(root):
    """The browser's processes: every process descending from root."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                continue
            children.setdefault(ppid, []).append(int(entry))
    pids, todo = [], list(children.get(root, []))
    while todo:
        pid = todo.pop()
        pids.append(pid)
        todo.extend(children.get(pid, []))
    return pids


def cpu_nanoseconds(root):
    """CPU time used so far by each thread of the browser's processes."""
    used = {}
    for pid in browser_pids(root):
        try:
            for tid in os.listdir("/proc/%d/task" % pid):
                with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                    used[(pid, tid)] = int(f.read().split()[0])
        except OSError:
            continue  # the process or thread ended meanwhile
    return used


def measure(browser, seconds):
    """Percent of one core the whole browser uses over the next seconds: the median of the
    figures of each second, so that the browser's own work now and then (a timer of its
    user interface, a profile write) does not count as the page's."""
    root = browser.service.process.pid
    figures = []
    for _ in range(int(seconds)):
        before = cpu_nanoseconds(root)
        start = time.monotonic()
        time.sleep(1.0)
        wall = time.monotonic() - start
        after = cpu_nanoseconds(root)
        used = sum(ns - before.get(key, 0) for key, ns in after.items())
        figures.append(used / 1e9 / wall * 100)
    return statistics.median(figures)


def scenario_cost(browser, seconds=10):
    """The browser's CPU with the page beside the same browser with a blank page: the field
    waiting, the worm running, the menu once its cursor has stopped blinking (and, only
    printed, while it blinks); the page's size and how soon the field shows."""
    size = os.path.getsize(PAGE)
    def blank_page():
        browser.driver.get("about:blank")
        time.sleep(3.0)
        return measure(browser, seconds)
    blank_first = blank_page()

    browser.open_page()
    browser.wait_shot("the playfield", in_graphics)
    first_field = browser.js("return wormfieldPage.forTests.firstFieldMs")
    time.sleep(2.0)
    figures = {"field waiting": measure(browser, seconds)}

    # The page steers the worm round a square of four cells a side, so that no key comes
    # through the browser's automation while the figure is taken.
    browser.key(Keys.ARROW_UP)
    time.sleep(1.0)
    browser.js("""
        const turns = ['ArrowLeft', 'ArrowDown', 'ArrowRight', 'ArrowUp'];
        let turn = 0;
        window.steering = setInterval(() => {
            const key = turns[turn++ % 4];
            window.dispatchEvent(new KeyboardEvent('keydown', {key: key, code: key}));
        }, 2000);
        window.framesBefore = wormfieldPage.forTests.frames;""")
    figures["worm running"] = measure(browser, seconds)
    frames = browser.js("clearInterval(window.steering); "
                        "return wormfieldPage.forTests.frames - window.framesBefore")
    check(frames >= 2 * seconds - 3, "only %d frames while the worm ran" % frames)
    check(in_graphics(browser.shot()), "the game ended while the worm ran")

    browser.key(Keys.ESCAPE)
    browser.wait_still()
    browser.key(Keys.SPACE)
    browser.wait_shot("the menu", in_menu)
    blinking = measure(browser, 4)
    time.sleep(7.0)  # the cursor blinks for 10 s after the last key, then stays lit
    figures["menu, cursor still"] = measure(browser, seconds)
    for _ in range(3):
        check(GREY in browser.shot().cell_colours(31, 11, CURSOR_LINES),
              "the cursor did not stay lit")
        time.sleep(0.2)

    errors = browser.console_errors()
    # The browser's own background work settles while it runs: the lower of the figures
    # with a blank page before and after the page is the one to compare with.
    blank = min(blank_first, blank_page())
    print("browser with a blank page: %.2f %% of a core (%.2f %% before the page)" %
          (blank, blank_first))
    for name, value in figures.items():
        print("%-24s %.2f %% of a core above the blank page (goal %.1f %%)" %
              (name + ":", value - blank, GOALS[name]))
    print("menu, first 4 s of blinking: %.2f %% of a core above the blank page" % (blinking - blank))
    print("page: %d bytes (goal %d); field on screen %.0f ms after opening (goal %d ms)" %
          (size, PAGE_LIMIT, first_field, FIRST_FIELD_LIMIT_MS))
    for name, value in figures.items():
        check(value - blank <= GOALS[name], "%s costs %.2f %% of a core" % (name, value - blank))
    check(size <= PAGE_LIMIT, "the page is %d bytes" % size)
    check(first_field is not None and first_field <= FIRST_FIELD_LIMIT_MS,
          "the field showed %s ms after opening" % first_field)
    check(not errors, "errors in the page's console: %s" % errors)


def scenario_key_burst(browser):
    """A million key events in one task, in a game and in the menu: the page keeps what the
    PC's keyboard buffer holds and drops the rest, the game goes on taking keys after it,
    and a Ctrl-C at the end of a burst still breaks off the program."""
    browser.open_page()
    browser.wait_shot("the playfield", in_graphics)
    burst = """
        const type = (key, code, ctrl) => window.dispatchEvent(
            new KeyboardEvent("keydown", {key: key, code: code, ctrlKey: ctrl}));
        for (let i = 0; i < 1000000; ++i) type("x", "KeyX", false);
        if (arguments[0]) type("c", "KeyC", true);
        return wormfieldPage.keysWaiting();"""
    waiting = browser.js(burst, False)
    check(waiting <= 15, "%d key events kept after the burst" % waiting)
    browser.key(Keys.ESCAPE)
    shot = browser.wait_shot("the final picture to stay", in_graphics)
    browser.key(Keys.SPACE)
    browser.wait_shot("the menu", in_menu)
    waiting = browser.js(burst, True)
    check(waiting == 16, "the break not kept beside a full buffer: %d waiting" % waiting)
    check_ended(browser, 255)


class WebEndToEnd(unittest.TestCase):
    """Each test opens the page in a browser of its own, closed when it ends."""

    def run_in(self, scenario, touch=False):
        with Browser(touch=touch) as browser:
            scenario(browser)

    def test_game(self):
        self.run_in(scenario_game)

    def test_touch(self):
        self.run_in(scenario_touch, touch=True)

    def test_cost(self):
        self.run_in(scenario_cost)

    def test_key_burst(self):
        self.run_in(scenario_key_burst)


if __name__ == "__main__":
    unittest.main()
