#!/usr/bin/env python3
"""End-to-end tests of the page: wormfield.html opened as a file in a headless chromium,
keys sent through WebDriver, and the picture read back from screenshots of the page.

usage: WORMFIELD_PAGE=... [CHROMIUM=...] [CHROMEDRIVER=...] web_e2e.py [WebEndToEnd.test_NAME]
(CHROMIUM and CHROMEDRIVER are paths or names on the PATH; chromium and chromedriver
unless given)
"""

import os
import sys
import time
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.dont_write_bytecode = True  # no cache in the source tree
from harness.browser import (PAGE, PageTests, check_ended,  # noqa: E402
                             check_waiting_draws_nothing)
from harness.pictures import (BLACK, GREEN, GREY, RED, WHITE, box_of, check_outline,  # noqa: E402
                              check_start_picture, in_graphics, in_menu)
from harness.waits import check, wait_for  # noqa: E402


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
    end = time.monotonic() + 8.0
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


def cell_on_canvas(browser, column, row):
    """The canvas pixels [x, y, w, h] that show a text cell, blends with its neighbours
    included: the text screen's 640x400 spread over the whole canvas."""
    width, height = browser.js("const c = document.getElementById('picture'); return [c.width, c.height]")
    x0, y0 = (column - 1) * 8, (row - 1) * 16
    left, top = x0 * width // 640, y0 * height // 400
    right, bottom = -(-(x0 + 8) * width // 640), -(-(y0 + 16) * height // 400)
    return [left, top, right - left, bottom - top]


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
    cell = cell_on_canvas(browser, column, row)
    check(len(drawn) >= 2, "the cursor was drawn %d times in a second" % len(drawn))
    check(all(d == cell for d in drawn), "drawn besides the cursor's cell %s: %s" % (cell, drawn))


def check_steps_drawn(browser, steps):
    """The worm's steps put a picture on the canvas each (how far apart, make bench shows)."""
    wait_for("%d steps drawn" % steps, lambda: len(browser.js("return window.draws")) >= steps)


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
    check_start_picture(shot)
    browser.key(Keys.ARROW_LEFT)
    browser.wait_shot("a run left in full screen", lambda s: (head_box(s) or (999,))[0] <= 241)
    control.click()
    wait_for("full screen left", lambda: browser.js("return document.fullscreenElement === null"))
    browser.wait_shot("the picture 2x again", lambda s: s.rect["width"] == 1280)


# --- scenarios ------------------------------------------------------------------------

def choose(browser, box_id, on):
    """Sets a checkbox of the page's options, opened and closed again by their control."""
    options = browser.driver.find_element(By.ID, "show-options")
    options.click()
    box = browser.driver.find_element(By.ID, box_id)
    if box.is_selected() != on:
        box.click()
    options.click()
    check(browser.js("return document.activeElement.id") == "screen", "the picture lost the focus")


def scenario_game(browser):
    """With whole pixels chosen: the field, from the page alone and offline, drawn once; a
    run after an arrow key at its pace; the final picture; the menu with its blinking
    cursor, which alone is drawn again; both reports; a new game with '3', in full screen
    and back; the program's end after Esc and after Ctrl-Break, a start again after each;
    and no error in the page's console."""
    browser.open_page()
    browser.wait_shot("the playfield", in_graphics)
    check(browser.js("return document.hasFocus() && document.activeElement.id") == "screen",
          "the page did not take the focus")
    choose(browser, "whole", True)
    shot = browser.wait_shot("the playfield in whole pixels", lambda s: s.rect["width"] == 1280)
    loaded = browser.js("return performance.getEntriesByType('resource').map((e) => e.name)")
    check(loaded == [], "the page loaded more: %s" % loaded)
    check((shot.scale, int(shot.rect["width"]), int(shot.rect["height"])) == (2, 1280, 960),
          "picture not 2x: %s" % shot.rect)
    check(abs(shot.left + 640 - shot.width / 2) <= 1, "picture not centred")
    field = shot
    check_start_picture(shot)
    check_black_around_and_crisp(shot)
    check(head_box(shot) is None, "head drawn before any key")
    check_waiting_draws_nothing(browser, "the field")

    browser.record_draws()
    browser.key(Keys.ARROW_UP)
    shot = browser.wait_shot("a run of three cells up",
                             lambda s: (head_box(s) or (0, 999))[1] <= 221)
    head = head_box(shot)
    check_outline(shot, head, BLACK, 9, "head")
    check(head[0] == 251 and (head[1] - 1) % 10 == 0, "head off its column: %s" % (head,))
    item = box_of(shot, RED, 151, 151, 399, 399)
    check(item is not None, "no item")
    check_outline(shot, item, RED, 7, "item")
    check(item[0] == item[1], "first item not on the diagonal: %s" % (item,))
    check_steps_drawn(browser, 5)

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
    check_start_picture(shot)
    check(head_box(shot) is None, "the new game shows the old worm")
    check_fullscreen(browser)

    browser.key(Keys.ESCAPE, Keys.SPACE)
    browser.wait_shot("the menu", in_menu)
    browser.key(Keys.ESCAPE)
    check_ended(browser, 0)
    browser.key(Keys.SPACE)
    check_start_picture(browser.wait_shot("the field after a key", in_graphics))
    check(browser.ended() is None, "the end is still shown")

    browser.key((Keys.CONTROL, Keys.PAUSE))
    check_ended(browser, 255)
    browser.driver.find_element(By.ID, "screen").click()
    check_start_picture(browser.wait_shot("the field after a click", in_graphics))

    errors = browser.console_errors()
    check(not errors, "errors in the page's console: %s" % errors)


def scenario_touch(browser):
    """On a touch screen without a keyboard the on-screen keys play the game: each arrow
    steers, the any key stops the worm and goes on, Esc, 1, 2 and 3 work in the menu."""
    browser.open_page()
    shot = browser.wait_shot("the playfield", in_graphics)
    check(browser.js("return document.body.classList.contains('touch')"), "no on-screen keys")
    keys = browser.driver.find_element(By.ID, "touch").rect
    check(shot.top + shot.fit_height <= keys["y"], "the picture runs under the keys")
    check_start_picture(shot)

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


# --- what the page does while nothing changes -------------------------------------------

PAGE_LIMIT = 2 * 1024 * 1024


def scenario_idle(browser):
    """What the page does while the player does nothing, counted rather than timed (what it
    costs, make bench shows): the page's size; nothing set going or drawn while the field
    waits for a key; in the menu each blink puts the cursor's cell alone, and once the
    cursor has stopped blinking, nothing is set going or drawn and it stays lit."""
    size = os.path.getsize(PAGE)
    check(size <= PAGE_LIMIT, "the page is %d bytes" % size)
    browser.open_page()
    browser.wait_shot("the playfield", in_graphics)
    check_waiting_draws_nothing(browser, "the field")

    browser.key(Keys.ESCAPE)
    browser.wait_still()
    browser.key(Keys.SPACE)
    browser.wait_shot("the menu", in_menu)
    check_blink_draws_its_cell(browser, 31, 11)
    time.sleep(10.0)  # the cursor blinks for 10 s after the last key, then stays lit
    check_waiting_draws_nothing(browser, "the menu with its cursor lit")
    for _ in range(3):
        check(GREY in browser.shot().cell_colours(31, 11, CURSOR_LINES),
              "the cursor did not stay lit")
        time.sleep(0.2)
    errors = browser.console_errors()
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


class WebEndToEnd(PageTests):
    def test_game(self):
        self.run_in(scenario_game)

    def test_touch(self):
        self.run_in(scenario_touch, touch=True)

    def test_idle(self):
        self.run_in(scenario_idle)

    def test_key_burst(self):
        self.run_in(scenario_key_burst)


if __name__ == "__main__":
    unittest.main()
