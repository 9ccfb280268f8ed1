"""What the PC's screen shows, read from a Shot: the field, the head and item outlines,
the menu; and the waits for a screenshot that shows what a test looks for."""

import time

from harness.waits import check, wait_for

BLACK, GREEN, RED, GREY, WHITE = (0, 0, 0), (0, 170, 0), (170, 0, 0), (170, 170, 170), (255,) * 3


def wait_shot(what, take, predicate, timeout=20.0):
    """Takes screenshots until one satisfies predicate, and gives it; take() gives None
    while none can be taken."""
    def good_shot():
        shot = take()
        return shot if shot is not None and predicate(shot) else None
    return wait_for(what, good_shot, timeout)


def wait_still(take):
    """Waits until the worm stands: two screenshots 0.6 s apart, more than a step, show the
    same picture (their `data`)."""
    def still():
        first = take()
        time.sleep(0.6)
        second = take()
        return second if first.data == second.data else None
    return wait_for("the worm to stand still", still)


def in_graphics(shot):
    return shot.graphics(275, 275) == GREEN


def in_menu(shot):
    return GREY in shot.cell_colours(20, 5)


def whole_menu(shot):
    """The menu where the picture's placement puts it, not a part of an older picture
    that the X server keeps in a resized window until the program redraws it: its first
    and last lines, and the blanks beside the first."""
    return (all(GREY in shot.cell_colours(c, 5) for c in range(20, 30)) and
            shot.cell_colours(19, 5) == {BLACK} and shot.cell_colours(30, 5) == {BLACK} and
            GREY in shot.cell_colours(20, 11) and shot.cell_colours(24, 11) == {BLACK})


def box_of(shot, colour, x0, y0, x1, y1):
    """The bounding box of the graphics pixels of one colour in (x0,y0)-(x1,y1)."""
    points = [(x, y) for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)
              if shot.graphics(x, y) == colour]
    if not points:
        return None
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


def check_outline(shot, box, colour, size, what):
    x0, y0, x1, y1 = box
    check((x1 - x0 + 1, y1 - y0 + 1) == (size, size), "%s is not %dx%d: %s" % (what, size, size, box))
    for i in range(size):
        for x, y in ((x0 + i, y0), (x0 + i, y1), (x0, y0 + i), (x1, y0 + i)):
            check(shot.graphics(x, y) == colour, "%s outline broken at %s" % (what, (x, y)))
    check(shot.graphics(x0 + size // 2, y0 + size // 2) == GREEN, what + " is not an outline")


def share_of(pixel, colour, ground=GREEN):
    """How much of `colour` a pixel blended from it and `ground` holds, from 0 to 1."""
    line = [a - b for a, b in zip(colour, ground)]
    return sum((p - g) * d for p, g, d in zip(pixel, ground, line)) / sum(d * d for d in line)


def check_lines_present(shot, box, colour, size, what):
    """The one-pixel outline of `size` at box in `colour` on the green field, at any scale:
    each of its pixels leaves at least a third of its colour in a screenshot pixel that
    shows it, and the middle of the box is green."""
    x0, y0 = box[:2]
    check((box[2] - x0 + 1, box[3] - y0 + 1) == (size, size), "%s is not %dx%d: %s" % (what, size, size, box))
    for i in range(size):
        for x, y in ((x0 + i, y0), (x0 + i, y0 + size - 1), (x0, y0 + i), (x0 + size - 1, y0 + i)):
            best = max(share_of(shot.window_pixel(u, v), colour) for u, v in shot.covering(x, y))
            check(best >= 0.33, "%s outline faint at %s: %.2f" % (what, (x, y), best))
    check(shot.graphics(x0 + size // 2, y0 + size // 2) == GREEN, what + " is not an outline")


def check_credit_legible(shot, exact):
    """The credit line's 20 letters of the 8x8 font read from the screenshot at any scale:
    each letter's pixels, read at their middles, are nearer to its own shape in `exact`
    (the line as a whole multiple shows it, rows of 160 bits from (400, 450)) than to any
    other letter's, and its ink stands out from its background."""
    def cell(bits, i):
        return [bits[v][8 * i + u] for v in range(8) for u in range(8)]
    seen = [[share_of(shot.graphics_pixel(400 + u, 450 + v), WHITE, BLACK) for u in range(160)]
            for v in range(8)]
    shapes = [cell(exact, i) for i in range(20)]
    for i in range(20):
        got = cell(seen, i)
        nearest = min(shapes, key=lambda shape: sum((g - b) ** 2 for g, b in zip(got, shape)))
        check(nearest == shapes[i], "credit letter %d reads as another" % i)
        ink = [g for g, b in zip(got, shapes[i]) if b]
        paper = [g for g, b in zip(got, shapes[i]) if not b]
        if ink:
            check(sum(ink) / len(ink) - sum(paper) / len(paper) > 0.5,
                  "credit letter %d faint" % i)


def check_start_picture(shot):
    """The picture of a new game: the green field with its border, the white credit line."""
    for x in range(150, 401, 10):
        for y in (150, 151, 275, 399, 400):
            check(shot.graphics(x, y) == GREEN and shot.graphics(y, x) == GREEN,
                  "field not green at %s" % ((x, y),))
    for x, y in ((149, 275), (401, 275), (275, 149), (275, 401), (0, 0), (639, 479), (100, 450)):
        check(shot.graphics(x, y) == BLACK, "not black outside the field at %s" % ((x, y),))
    credit = box_of(shot, WHITE, 390, 440, 639, 470)
    check(credit is not None, "no credit line")
    # 20 characters of 8x8 from (400,450): the glyphs' ink lies within that box.
    check(credit[0] >= 400 and credit[1] >= 450 and credit[2] < 560 and credit[3] < 458,
          "credit line out of place: %s" % (credit,))
    check(box_of(shot, WHITE, 0, 0, 639, 439) is None, "white pixels above the credit line")
