#!/usr/bin/env python3
"""End-to-end tests of how the page shows the PC and explains its keys, in a headless
chromium: the picture filling a desktop browser's page and a phone's, portrait and
landscape, read back pixel by pixel against the PC's exact picture shrunk or grown by
area; the key help below it in each mode, "How to play", the help hidden and remembered;
a held key counted once; the colour-blind item.

usage: WORMFIELD_PAGE=... [CHROMIUM=...] [CHROMEDRIVER=...] page_fit_e2e.py [PageFit.test_NAME]
"""

import math
import sys
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.dont_write_bytecode = True  # no cache in the source tree
from harness.browser import PageTests  # noqa: E402
from harness.pictures import (BLACK, GREEN, RED, WHITE, box_of, check_outline,  # noqa: E402
                              in_graphics, in_menu)
from harness.waits import check, wait_for  # noqa: E402
from web_e2e import MENU, check_row, choose, head_box  # noqa: E402

DESKTOP = (1920, 937)  # a browser window's page on a 1920x1080 screen
PHONE = (390, 844)


def set_viewport(browser, width, height, mobile=False, ratio=1):
    browser.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                   {"width": width, "height": height, "deviceScaleFactor": ratio,
                                    "mobile": mobile})


def rect_of(browser, element_id):
    return browser.js("return document.getElementById(arguments[0]).getBoundingClientRect().toJSON()",
                      element_id)


def overlap(a, b):
    return (min(a["right"], b["right"]) > max(a["left"], b["left"]) and
            min(a["bottom"], b["bottom"]) > max(a["top"], b["top"]))


def largest_4_by_3(width, height):
    """The 4:3 area a width x height screen has room for, within a pixel of 4:3."""
    if width * 3 <= height * 4 + 3:
        return width, min(height, math.floor(width * 3 / 4 + 0.5))
    return min(width, math.floor(height * 4 / 3 + 0.5)), height


# --- the picture expected: the PC's exact 640x480 picture, each pixel of the page's
# picture the mean of the PC's pixels under it weighted by how much of it each covers.

def shares(source, dest, d):
    """The source pixels under pixel d of an axis of dest pixels, with their shares of it."""
    lo, hi = d * source / dest, (d + 1) * source / dest
    return [(j, (min(hi, j + 1) - max(lo, j)) * dest / source)
            for j in range(math.floor(lo), math.ceil(hi)) if min(hi, j + 1) > max(lo, j)]


class Expected:
    """The picture scaled by area from `exact`, a function of the PC's (x, y)."""

    def __init__(self, exact, width, height):
        self.exact, self.width, self.height = exact, width, height

    def pixel(self, x, y):
        colour = [0.0, 0.0, 0.0]
        for i, across in shares(640, self.width, x):
            for j, down in shares(480, self.height, y):
                for c, value in enumerate(self.exact(i, j)):
                    colour[c] += across * down * value
        return colour

    def box(self, x0, y0, x1, y1):
        """The page's pixels that show the PC's pixels (x0, y0)-(x1, y1), blends included."""
        return (x0 * self.width // 640, y0 * self.height // 480,
                -(-(x1 + 1) * self.width // 640), -(-(y1 + 1) * self.height // 480))


def check_scaled(shot, expected, x0, y0, x1, y1, what):
    """The page's pixels showing the PC's (x0, y0)-(x1, y1) are the area-weighted picture,
    to rounding."""
    left, top, right, bottom = expected.box(x0, y0, x1, y1)
    worst = max(max(abs(a - b) for a, b in zip(shot.window_pixel(shot.left + x, shot.top + y),
                                                expected.pixel(x, y)))
                for x in range(left, right) for y in range(top, bottom))
    check(worst <= 2, "%s not the picture scaled by area: a colour %.1f off" % (what, worst))


def check_lines_kept(shot, expected, box, colour, what):
    """Each of the outline's four one-pixel lines shows: across its middle, some pixel of
    the page is at least a quarter of the way from the field's green to the line's colour."""
    x0, y0, x1, y1 = box
    mid_x, mid_y = (x0 + x1) // 2, (y0 + y1) // 2
    for name, (px, py) in (("top", (mid_x, y0)), ("bottom", (mid_x, y1)), ("left", (x0, mid_y)),
                           ("right", (x1, mid_y))):
        left, top, right, bottom = expected.box(px - 1, py - 1, px + 1, py + 1)
        strength = max(sum(abs(a - g) for a, g in zip(shot.window_pixel(shot.left + x, shot.top + y), GREEN)) /
                       sum(abs(c - g) for c, g in zip(colour, GREEN))
                       for x in range(left, right) for y in range(top, bottom))
        check(strength >= 0.25, "%s's %s line lost: at most %.2f of its colour" % (what, name, strength))


def check_edge_blur(shot, expected):
    """Along the field's middle row, from black outside to the green field: at most one
    pixel of the page between them is neither."""
    _, top, _, _ = expected.box(0, 275, 0, 275)
    left, _, right, _ = expected.box(100, 275, 200, 275)
    row = [shot.window_pixel(shot.left + x, shot.top + top) for x in range(left, right)]
    between = [p for p in row if p not in (BLACK, GREEN)]
    check(len(between) <= 1, "the field's edge blurred over %d pixels: %s" % (len(between), between))


CREDIT = "Készítette: Humbrelt"


def check_credit_legible(shot, expected):
    """Each letter of the credit line looks most like its own 8x8 glyph, of all the line's
    glyphs, each shrunk or grown by area in its place."""
    exact = expected.exact
    glyphs = {}
    for i, ch in enumerate(CREDIT):
        glyphs.setdefault(ch, [[exact(400 + 8 * i + x, 450 + y) for x in range(8)] for y in range(8)])
    for i, ch in enumerate(CREDIT):
        if ch == " ":
            continue
        cell_x = 400 + 8 * i
        def looks_like(glyph):
            def drawn(x, y):
                if cell_x <= x < cell_x + 8 and 450 <= y < 458:
                    return glyph[y - 450][x - cell_x]
                return exact(x, y)
            candidate = Expected(drawn, expected.width, expected.height)
            left, top, right, bottom = expected.box(cell_x, 450, cell_x + 7, 457)
            return sum(sum((a - b) ** 2 for a, b in zip(shot.window_pixel(shot.left + x, shot.top + y),
                                                        candidate.pixel(x, y)))
                       for x in range(left, right) for y in range(top, bottom))
        distance = {other: looks_like(glyph) for other, glyph in glyphs.items()}
        nearest = min(distance, key=distance.get)
        check(nearest == ch, "credit letter %d, %r, looks like %r" % (i, ch, nearest))


def drawn_at_size(browser, shot):
    """The canvas has the size it is shown at, and the screenshot shows its pixels as they
    stay."""
    canvas = browser.js("const c = document.getElementById('picture'); return [c.width, c.height]")
    return canvas == [shot.fit_width, shot.fit_height] and shot.data == browser.shot().data


def exact_picture(browser):
    """The PC's picture as whole pixels show it at 1x: a function of the PC's (x, y)."""
    choose(browser, "whole", True)
    shot = browser.wait_shot("the picture in whole pixels",
                             lambda s: s.rect["width"] == 640 and drawn_at_size(browser, s))
    colours = {shot.graphics(x, y) for x in range(0, 640, 3) for y in range(0, 480, 3)}
    check(colours <= {BLACK, GREEN, RED, WHITE}, "whole pixels blended: %s" % colours)
    image = shot.image.crop((shot.left, shot.top, shot.left + 640, shot.top + 480)).load()
    choose(browser, "whole", False)
    return lambda x, y: image[x, y]


def exact_box(exact, colour):
    """The bounding box of the exact picture's pixels of the colour on the field."""
    points = [(x, y) for y in range(151, 400) for x in range(151, 400) if exact(x, y) == colour]
    check(points, "nothing of %s on the field" % (colour,))
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


def stand_worm(browser, touch=False):
    """A worm that has run up from the middle of the field and stands: its head and the
    item on the field. Steered by the keyboard, or else by the on-screen keys."""
    browser.open_page()
    browser.wait_shot("the playfield", in_graphics)
    browser.tap("↑") if touch else browser.key(Keys.ARROW_UP)
    browser.wait_shot("a run up", lambda s: (head_box(s) or (0, 999))[1] <= 231)
    browser.tap("any key") if touch else browser.key(Keys.SPACE)
    return browser.wait_still()


def check_fit(browser, exact, width, height, mobile=False):
    """At a page of width x height: the picture takes the largest 4:3 area of the screen,
    at every pixel of the canvas, off the keys and the help; it is the exact picture
    scaled by area: the worm's and the item's lines kept, the field's edge blurred by at
    most a pixel, the credit line's letters legible."""
    set_viewport(browser, width, height, mobile)
    screen = {}
    def fitted(shot):
        if (shot.image.size != (width, height) or shot.left + shot.fit_width > width or
                shot.top + shot.fit_height > height):
            return False  # taken while the page took its new size
        screen.update(rect_of(browser, "screen"))
        w, h = largest_4_by_3(round(screen["width"]), round(screen["height"]))
        return (in_graphics(shot) and (shot.fit_width, shot.fit_height) == (w, h) and
                drawn_at_size(browser, shot))
    shot = browser.wait_shot("the picture fitted to %dx%d" % (width, height), fitted)
    picture = shot.rect
    check(abs(picture["left"] - screen["left"] - (screen["right"] - picture["right"])) <= 1 and
          abs(picture["top"] - screen["top"] - (screen["bottom"] - picture["bottom"])) <= 1,
          "the picture is not centred on its screen: %s in %s" % (picture, screen))
    for element in ("help", "touch", "bar"):
        check(not overlap(picture, rect_of(browser, element)), "the %s over the picture" % element)
    if mobile:
        wide = width > height
        check(picture["height"] == height if wide else picture["width"] == width,
              "the phone's picture does not span its %s: %s" % ("height" if wide else "width", picture))

    expected = Expected(exact, shot.fit_width, shot.fit_height)
    head, item = exact_box(exact, BLACK), exact_box(exact, RED)
    for box, what in ((head, "the head"), (item, "the item")):
        check_scaled(shot, expected, box[0] - 2, box[1] - 2, box[2] + 2, box[3] + 2, what)
    check_lines_kept(shot, expected, head, BLACK, "the head")
    check_lines_kept(shot, expected, item, RED, "the item")
    check_scaled(shot, expected, 396, 446, 563, 461, "the credit line")
    check_credit_legible(shot, expected)
    check_edge_blur(shot, expected)


def help_line(browser):
    return browser.driver.find_element(By.ID, "help").text


GRAPHICS_HELP = ("Arrows steer", "any other key stops the worm", "Esc ends the game", "menu")
MENU_HELP = ("1 coordinate listing", "2 items collected", "3 new game", "Esc leaves")


def check_help(line, phrases, what):
    check(all(p in line for p in phrases), "%s: the help line says %r" % (what, line))


# --- scenarios ------------------------------------------------------------------------

def scenario_desktop(browser):
    """A 1920x937 page: the picture fills it at any scale, the text screen the same area,
    the menu readable there; the help line for each mode below the picture."""
    set_viewport(browser, *DESKTOP)
    stand_worm(browser)
    exact = exact_picture(browser)
    check_fit(browser, exact, *DESKTOP)
    check_help(help_line(browser), GRAPHICS_HELP, "in a game")
    field = browser.shot().rect

    browser.key(Keys.ESCAPE)
    browser.wait_still()
    browser.key(Keys.SPACE)
    menu = browser.wait_shot("the menu", in_menu)
    check(menu.rect == field, "the text screen does not fill the field's area: %s, not %s"
          % (menu.rect, field))
    for row, column, text in MENU:
        check_row(menu, row, text, column, cursor=(31, 11))
    check_help(help_line(browser), MENU_HELP, "in the menu")


def scenario_phone(browser):
    """A 390x844 phone's page, portrait and then landscape, its keys on screen: the picture
    spans the width, then the height, the keys below it, then beside it, all of it kept
    below 640x480; at three device pixels to a CSS pixel, the canvas has them all."""
    set_viewport(browser, *DESKTOP)
    stand_worm(browser, touch=True)
    exact = exact_picture(browser)
    check_fit(browser, exact, *PHONE, mobile=True)
    check_fit(browser, exact, *reversed(PHONE), mobile=True)
    # A phone's three device pixels to a CSS pixel: the picture in as many, across its width.
    set_viewport(browser, *PHONE, mobile=True, ratio=3)
    wait_for("the picture in the phone's device pixels", lambda: browser.js("""
        const c = document.getElementById('picture');
        return [c.width, c.height, c.getBoundingClientRect().width]""") == [1170, 877, 390])


def scenario_help(browser):
    """"How to play" opens below the picture, the picture making room; the help hidden by
    its control stays hidden when the page is opened again, and shows again."""
    browser.open_page()
    browser.wait_shot("the playfield", in_graphics)
    full = rect_of(browser, "picture")
    browser.driver.find_element(By.ID, "how-to-play").click()
    how = browser.driver.find_element(By.ID, "how")
    check(how.is_displayed() and "How to play" in how.text and "3: a new game" in how.text and
          "A held key repeats" in how.text, "How to play says %r" % how.text)
    shot = browser.wait_shot("the picture making room", lambda s: s.rect["bottom"] <= how.rect["y"])
    check(in_graphics(shot) and shot.rect["height"] < full["height"], "the picture did not shrink")
    browser.driver.find_element(By.ID, "how-to-play").click()

    choose(browser, "show-help", False)
    check(not browser.driver.find_element(By.ID, "help").is_displayed(), "the help line shows")
    browser.open_page()
    browser.wait_shot("the playfield again", in_graphics)
    check(not browser.driver.find_element(By.ID, "help").is_displayed(),
          "the help line shows when the page is opened again")
    choose(browser, "show-help", True)
    check_help(help_line(browser), GRAPHICS_HELP, "shown again")


def scenario_held_keys(browser):
    """A key held down: each repeat of it waits for the program, as on the PC, until the
    page is told to count a held key once; then its repeats are dropped, and the key
    pressed anew still counts."""
    browser.open_page()
    browser.wait_shot("the playfield", in_graphics)
    hold = """
        const before = wormfieldPage.keysWaiting();
        const type = (repeat) => window.dispatchEvent(
            new KeyboardEvent("keydown", {key: "x", code: "KeyX", repeat: repeat}));
        type(false);
        for (let i = 0; i < 9; ++i) type(true);
        type(false);
        return wormfieldPage.keysWaiting() - before;"""
    check(browser.js(hold) == 11, "repeats not kept by default")
    choose(browser, "held-once", True)
    check(browser.js(hold) == 2, "a held key counted more than once")
    how = browser.js("return document.getElementById('how').textContent")
    check("A held key counts once." in how, "How to play does not say so: %r" % how)


BLUE = (0, 0, 170)


def scenario_colour_blind(browser):
    """The colour-blind choice: from the next step on the item is drawn in blue, and
    nothing red is left on the field; without it, red again. In whole pixels, whose
    colours are the PC's own."""
    browser.open_page()
    browser.wait_shot("the playfield", in_graphics)
    choose(browser, "whole", True)
    for on, colour, gone in ((True, BLUE, RED), (False, RED, BLUE)):
        choose(browser, "colour-blind", on)
        browser.key(Keys.ARROW_DOWN if on else Keys.ARROW_UP)
        shot = browser.wait_shot("the item in %s" % (colour,),
                                 lambda s: box_of(s, colour, 151, 151, 399, 399) is not None)
        check_outline(shot, box_of(shot, colour, 151, 151, 399, 399), colour, 7, "the item")
        check(box_of(shot, gone, 141, 141, 409, 409) is None, "%s left on the field" % (gone,))
        browser.key(Keys.SPACE)
        browser.wait_still()


class PageFit(PageTests):
    def test_desktop(self):
        self.run_in(scenario_desktop)

    def test_phone(self):
        self.run_in(scenario_phone, touch=True)

    def test_help(self):
        self.run_in(scenario_help)

    def test_held_keys(self):
        self.run_in(scenario_held_keys)

    def test_colour_blind(self):
        self.run_in(scenario_colour_blind)


if __name__ == "__main__":
    unittest.main()
