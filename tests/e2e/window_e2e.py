#!/usr/bin/env python3
"""End-to-end tests of the window display: the real binary in a private Xvfb (with and
without a window manager), keys sent through XTEST with xdotool, and the picture read back
from screenshots of the window.

usage: WORMFIELD=... WINDOW_CLOSE_REQUEST=... WINDOW_DRAG_SOURCE=... window_e2e.py [WindowEndToEnd.test_NAME]
"""

import os
import signal
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from harness.pictures import (BLACK, GREEN, GREY, RED, WHITE, box_of,  # noqa: E402
                              check_credit_legible, check_lines_present, check_outline,
                              check_start_picture, in_graphics, in_menu, share_of, whole_menu)
from harness.shots import PALETTE  # noqa: E402
from harness.pty_run import PtyRun  # noqa: E402
from harness.waits import Failed, check, wait_for  # noqa: E402
from harness.window import WINDOW_NAME, Wormfield  # noqa: E402
from harness.xserver import Xvfb  # noqa: E402

WORMFIELD = os.environ.get("WORMFIELD")
CLOSE_REQUEST = os.environ.get("WINDOW_CLOSE_REQUEST")
DRAG_SOURCE = os.environ.get("WINDOW_DRAG_SOURCE")
SCREEN = (1600, 1200)  # the first window is then 2x: 1280x960
# The keys explained in the title, in each mode.
GRAPHICS_HELP = "Arrows steer, any other key stops the worm, Esc ends the game, then a key: menu"
MENU_HELP = "Menu: 1 coordinate listing, 2 items collected, 3 new game, Esc leaves"


# --- the program ----------------------------------------------------------------------

def geometry(x, window):
    """The window's place and size on the screen: (x, y, width, height)."""
    info = x.run("xwininfo", "-id", window)
    value = {}
    for line in info.splitlines():
        name, _, number = line.strip().partition(":")
        if name in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            value[name] = int(number)
    return (value["Absolute upper-left X"], value["Absolute upper-left Y"], value["Width"],
            value["Height"])


def mapped_libraries(pid):
    with open("/proc/%d/maps" % pid) as maps:
        return {line.split()[-1] for line in maps if "/" in line}


def gl_libraries(pid):
    return [lib for lib in mapped_libraries(pid)
            if any(name in lib for name in ("libGL", "libEGL", "libLLVM", "_dri.so"))]


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise Failed("no VmRSS for %d" % pid)


class WindowManager:
    """Openbox on the private X server, for what only a window manager does: frames,
    minimising, restoring, size limits and fullscreen."""

    def __init__(self, x):
        self.proc = subprocess.Popen(["openbox", "--sm-disable"], env=x.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Openbox says it runs before it maps windows, and a window that asks to be mapped
        # meanwhile may never be: it counts as up once it has mapped a window of its own
        # start, tried again until one is.
        wait_for("the window manager", lambda: "window id" in x.run(
            "xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check_ok=False))
        wait_for("the window manager to map windows", lambda: self.maps_a_window(x), timeout=30)

    @staticmethod
    def maps_a_window(x):
        probe = subprocess.Popen(["xlogo", "-name", "wormfield-wm-probe"], env=x.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            return wait_for("the probe's window", lambda: x.run(
                "xdotool", "search", "--onlyvisible", "--classname", "wormfield-wm-probe",
                check_ok=False).strip(), timeout=3)
        except Failed:
            return None
        finally:
            probe.kill()
            probe.wait()

    def stop(self):
        self.proc.terminate()
        self.proc.wait(5)


class WindowEndToEnd(unittest.TestCase):
    """Each test runs its own X server (a free display number), closed when it ends."""

    screen = SCREEN

    def setUp(self):
        self.x = self.x_server(self.screen)

    def x_server(self, screen):
        x = Xvfb(screen)
        x.__enter__()
        self.addCleanup(x.__exit__)
        return x

    def start(self, x=None, **kwargs):
        game = Wormfield(x or self.x, **kwargs)
        self.addCleanup(game.kill)
        return game

    def window_manager(self):
        wm = WindowManager(self.x)
        self.addCleanup(wm.stop)
        return wm

    def assert_quiet_exit(self, game, status, what):
        got = game.exit_status()
        errors = [l for l in game.proc.stderr.read().decode().splitlines() if "wormfield" in l]
        self.assertEqual(got, status, "%s: status %d, said %s" % (what, got, errors))
        return errors

    def test_game(self):
        """A game: the start picture, the head and item after an arrow, the menu after it,
        the blinking cursor, and Esc ending with status 0; no GL driver is loaded where
        there is no graphics card."""
        game = self.start()
        shot = game.wait_shot("the playfield", in_graphics)
        check((shot.width, shot.height) == (1280, 960),
              "first window is %dx%d, not 2x" % (shot.width, shot.height))
        check_start_picture(shot)
        check(box_of(shot, BLACK, 151, 151, 399, 399) is None, "head drawn before any key")
        self.assertEqual(gl_libraries(game.proc.pid), [],
                         "a GL driver is loaded on a virtual X server")

        game.key("Right")
        game.wait_shot("the head", lambda s: box_of(s, BLACK, 151, 151, 399, 399))
        time.sleep(0.7)
        game.key("space")  # stops the worm after its current step
        shot = game.wait_still()
        head = box_of(shot, BLACK, 151, 151, 399, 399)
        check(head is not None, "the head went away")
        check_outline(shot, head, BLACK, 9, "head")
        check(head[1] == 251 and head[0] >= 261 and (head[0] - 1) % 10 == 0,
              "head not in a cell right of the start on its row: %s" % (head,))
        item = box_of(shot, RED, 151, 151, 399, 399)
        check(item is not None, "no item")
        check_outline(shot, item, RED, 7, "item")
        check(item[0] == item[1] and (item[0] - 2) % 10 == 0,
              "first item not on the diagonal: %s" % (item,))

        # The keypad's arrows steer too (NumLock is off in a new X server).
        game.key("KP_Down")

        def turned_down(s):
            worm = box_of(s, BLACK, 151, 151, 399, 399)
            return worm is not None and worm[0] == head[0] and worm[3] > head[3]
        game.wait_shot("keypad Down turning the worm down", turned_down)
        game.key("space")
        game.wait_still()

        game.key("Escape")
        time.sleep(0.3)
        check(in_graphics(game.shot()), "final picture did not stay until a key")
        game.key("space")
        shot = game.wait_shot("the menu", in_menu)
        check((shot.width, shot.height) == (1280, 960), "window changed size with the mode")
        for column in range(20, 30):  # "===Menü==="
            check(GREY in shot.cell_colours(column, 5), "row 5 blank at column %d" % column)
        for column in (19, 30):
            check(shot.cell_colours(column, 5) == {BLACK}, "row 5 not blank at %d" % column)
        for column in range(19, 53):  # the underscores: ink only low in the cell
            check(GREY in shot.cell_colours(column, 6, range(11, 16)), "no underscore at %d" % column)
            check(shot.cell_colours(column, 6, range(0, 8)) == {BLACK}, "underscore too high")
        check(shot.cell_colours(53, 6) == {BLACK}, "underscores run past column 52")
        for row in (7, 12):
            check(all(shot.cell_colours(c, row) == {BLACK} for c in range(1, 81)),
                  "row %d not blank" % row)
        for row in (8, 9, 10, 11):
            check(GREY in shot.cell_colours(20, row) and GREY in shot.cell_colours(21, row),
                  "menu line %d missing" % row)
        check(shot.cell_colours(24, 11) == {BLACK}, "no blank after 'Esc.'")
        # The 400 lines spread over the 4:3 area: the menu's grey and black, and between
        # them only their blends where two lines meet.
        check(shot.text_area() == (0, 0, 1280, 960), "text not spread over the picture")
        left, top = shot.text_area()[:2]
        menu = {shot.window_pixel(x, y) for y in range(top + 4 * 38, top + 11 * 38)
                for x in range(left + 18 * 16, left + 53 * 16)}
        check({BLACK, GREY} <= menu and all(r == g == b <= 170 for r, g, b in menu),
              "the menu's text is not grey on black: %s" % sorted(menu)[:8])

        # The cursor blinks in the cell after "Esc. Kilép.": sometimes there, sometimes not.
        cursor_lines = range(12, 16)
        seen = set()
        end = time.monotonic() + 10.0
        while len(seen) < 2 and time.monotonic() < end:
            seen.add(GREY in game.shot().cell_colours(31, 11, cursor_lines))
            time.sleep(0.03)
        check(seen == {True, False}, "cursor at (31,11) does not blink: seen %s" % seen)
        check(all(GREY not in shot.cell_colours(c, 11, cursor_lines) for c in (32, 40)),
              "cursor elsewhere than (31,11)")

        game.key("Escape")
        self.assertEqual(self.assert_quiet_exit(game, 0, "Esc in the menu"), [])

    def test_renderer_named_by_the_environment(self):
        """SDL_RENDER_DRIVER has the picture drawn through SDL's renderer: the same
        picture in both modes."""
        game = self.start(env={"SDL_RENDER_DRIVER": "software"})
        check_start_picture(game.wait_shot("the playfield", in_graphics))
        game.key("Escape", "space")
        game.wait_shot("the menu", in_menu)
        game.key("Escape")
        self.assert_quiet_exit(game, 0, "Esc in the menu")

    def test_break(self):
        """Ctrl-C during a game and Ctrl+Pause in the menu end with status 255. The first
        run names no display: with an X server there, the window is the default."""
        game = self.start(args=())
        game.wait_shot("the playfield", in_graphics)
        game.key("ctrl+c")
        self.assert_quiet_exit(game, 255, "Ctrl-C")
        game = self.start()
        game.wait_shot("the playfield", in_graphics)
        game.key("Escape", "space")
        game.wait_shot("the menu", in_menu)
        game.key("ctrl+Pause")
        self.assert_quiet_exit(game, 255, "Ctrl+Pause")

    def test_close(self):
        """Closing the window, SIGTERM and SIGINT each end the program at once, status 255."""
        game = self.start()
        game.wait_shot("the playfield", in_graphics)
        game.key("Right")  # the worm runs: the program waits in its step's pause
        time.sleep(0.2)
        subprocess.run([CLOSE_REQUEST, game.window], env=self.x.env, check=True, timeout=10)
        self.assert_quiet_exit(game, 255, "closing the window")
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name):
                game = self.start()
                game.wait_shot("the playfield", in_graphics)
                game.key("Escape", "space")
                game.wait_shot("the menu", in_menu)
                game.proc.send_signal(sig)
                self.assert_quiet_exit(game, 255, sig.name)

    def test_destroyed_by_another_program(self):
        """A window destroyed by another client, in a game and in the menu: status 1 and
        one clear line, as for a lost display."""
        for phase in ("game", "menu"):
            with self.subTest(phase=phase):
                game = self.start()
                game.wait_shot("the playfield", in_graphics)
                if phase == "menu":
                    game.key("Escape", "space")
                    game.wait_shot("the menu", in_menu)
                self.x.run("xdotool", "windowclose", game.window)
                self.assertEqual(game.exit_status(), 1)
                self.assertEqual(game.proc.stderr.read().decode().splitlines(),
                                 ["wormfield: the window was destroyed by another program"])

    def test_desktop(self):
        """Under a window manager: a minimum size of 640x480 it keeps to; a resized window
        shows the picture in the largest 4:3 area that fits, centred with black bars, in
        both modes; minimising and restoring redraws it; F11 and Alt+Enter make it fill the
        screen and back."""
        self.window_manager()
        game = self.start()
        game.wait_shot("the playfield", in_graphics)
        hints = self.x.run("xprop", "-id", game.window, "WM_NORMAL_HINTS")
        self.assertIn("program specified minimum size: 640 by 480", hints)
        self.x.run("xdotool", "windowsize", game.window, "320", "240")
        wait_for("the window manager to keep the window at 640x480",
                 lambda: geometry(self.x, game.window)[2:] == (640, 480))

        self.x.run("xdotool", "windowsize", game.window, "1000", "700")
        # Until the program redraws, the X server keeps the old picture's top-left part,
        # black where the new one, 933x700 from x 33, has the field's left edge.
        def redrawn_to_fit(s):
            return ((s.width, s.height) == (1000, 700) and s.graphics(149, 275) == BLACK and
                    s.graphics(150, 275) == GREEN)
        shot = game.wait_shot("the picture redrawn to fit", redrawn_to_fit)
        check((shot.left, shot.top, shot.fit_width, shot.fit_height) == (33, 0, 933, 700),
              "picture not in the 4:3 area, centred")
        check_start_picture(shot)
        for bar in ((0, 350), (32, 350), (966, 350), (999, 699)):
            check(shot.window_pixel(*bar) == BLACK, "bar not black at %s" % (bar,))

        self.x.run("xdotool", "windowminimize", "--sync", game.window)
        self.x.run("xdotool", "windowactivate", "--sync", game.window)
        shot = game.wait_shot("the picture after restoring", redrawn_to_fit)
        check_start_picture(shot)

        game.key("Escape", "space")
        shot = game.wait_shot("the menu", in_menu)
        check((shot.width, shot.height) == (1000, 700), "window changed size with the mode")

        for toggle in ("F11", "alt+Return"):
            game.key(toggle)
            shot = game.wait_shot("fullscreen after " + toggle,
                                  lambda s: (s.width, s.height) == SCREEN and whole_menu(s))
            check((shot.left, shot.top, shot.fit_width) == (0, 0, 1600), "fullscreen not filled")
            game.key(toggle)
            game.wait_shot("the window back after " + toggle,
                           lambda s: (s.width, s.height) == (1000, 700) and whole_menu(s))
        game.key("Escape")
        self.assert_quiet_exit(game, 0, "Esc in the menu")

    def test_fullscreen_without_a_window_manager(self):
        """With no window manager, F11 and Alt+Enter have the window cover the screen with
        the whole picture, and put it back; a burst of toggles settles, and keys still
        arrive after it."""
        game = self.start()
        game.wait_shot("the playfield", in_graphics)
        game.key("Escape", "space")
        game.wait_shot("the menu", in_menu)
        for toggle in ("F11", "alt+Return"):
            game.key(toggle)
            shot = game.wait_shot("the screen covered after " + toggle,
                                  lambda s: (s.width, s.height) == SCREEN and whole_menu(s))
            self.assertEqual(geometry(self.x, game.window), (0, 0) + SCREEN)
            self.assertEqual((shot.left, shot.top, shot.fit_width), (0, 0, 1600))
            game.key(toggle)
            game.wait_shot("the window back after " + toggle,
                           lambda s: (s.width, s.height) == (1280, 960) and whole_menu(s))

        self.x.run("xdotool", "key", "--delay", "0", *["F11"] * 150)

        def settled():
            first = geometry(self.x, game.window)
            time.sleep(1.0)
            return first if geometry(self.x, game.window) == first else None
        size = wait_for("the window to stop changing size", settled)[2:]
        game.wait_shot("the whole menu in the window",
                       lambda s: (s.width, s.height) == size and whole_menu(s))
        game.key("3")  # a new game: keys still arrive
        game.wait_shot("a new game after the burst", in_graphics)
        game.key("Escape", "space")
        game.wait_shot("the menu", in_menu)
        game.key("Escape")
        self.assert_quiet_exit(game, 0, "Esc in the menu")

    def test_small_window_shows_every_line(self):
        """A window below 640x480 (no window manager to prevent it) shrinks the picture so
        that the one-pixel outlines of the head and the item still show."""
        game = self.start()
        game.wait_shot("the playfield", in_graphics)
        game.key("Right", "space")
        game.wait_shot("the head and the item", lambda s: box_of(s, BLACK, 151, 151, 399, 399)
                       and box_of(s, RED, 151, 151, 399, 399))
        for width, height in ((320, 240), (213, 160)):
            with self.subTest(size="%dx%d" % (width, height)):
                self.x.run("xdotool", "windowsize", game.window, str(width), str(height))
                left, top = 150 * width // 640, 150 * height // 480
                # Until the program redraws, the window keeps the old picture's top-left
                # part, black where the new one has field near its top-right corner, away
                # from the head and from the item's diagonal.
                corner = 390 * width // 640, 160 * height // 480
                shot = game.wait_shot("the picture shrunk to %dx%d" % (width, height),
                                      lambda s: (s.width, s.height) == (width, height) and
                                      s.window_pixel(*corner) == GREEN)
                field = [shot.window_pixel(x, y) for y in range(top + 1, top + height * 250 // 480)
                         for x in range(left + 1, left + width * 250 // 640)]
                # Red shows only where the item is; darker green only where the head is.
                reddish = sum(1 for r, g, b in field if r > 20)
                dark = sum(1 for r, g, b in field if r == 0 and g < 150)
                self.assertGreater(reddish, 0, "the item is gone")
                self.assertGreater(dark, 0, "the head is gone")

    def fullscreen_game(self, screen, *args):
        """The game on a screen of that size, a worm's head and the item drawn, made to fill
        the screen with F11 (no window manager: the window covers it); with the first
        window's exact picture of the credit line, as (width, height) -> bits."""
        x = self.x_server(screen)
        game = self.start(x=x, args=("--display=window",) + args)
        shot = game.wait_shot("the playfield", in_graphics)
        check(shot.exact, "the first window is no whole multiple: %dx%d" % (shot.width, shot.height))
        credit = [[shot.graphics(400 + u, 450 + v) == WHITE for u in range(160)] for v in range(8)]
        game.key("Right", "space")
        game.wait_shot("the head and the item", lambda s: box_of(s, BLACK, 151, 151, 399, 399)
                       and box_of(s, RED, 151, 151, 399, 399))
        game.wait_still()
        game.key("F11")
        shot = game.wait_shot("the picture filling the screen",
                              lambda s: (s.width, s.height) == screen and
                              s.graphics(149, 275) == BLACK and s.graphics(150, 275) == GREEN)
        return game, shot, credit

    def test_fit_fills_the_screen(self):
        """Fullscreen on screens of 1366x768, 1920x1080 and 800x600: the picture takes the
        largest 4:3 area, centred, measured by the field's edges on the screen; the head's
        and the item's one-pixel outlines all show, the credit line's letters read as the
        font's shapes, and where the screen leaves room, the keys are explained left of
        the picture."""
        for screen, fit, room in (((1366, 768), (171, 0, 1024, 768), True),
                                  ((1920, 1080), (240, 0, 1440, 1080), True),
                                  ((800, 600), (0, 0, 800, 600), False)):
            with self.subTest(screen=screen):
                game, shot, credit = self.fullscreen_game(screen)
                head = box_of(shot, BLACK, 151, 151, 399, 399)
                item = box_of(shot, RED, 151, 151, 399, 399)
                check(head is not None and item is not None, "the head or the item is gone")
                # The field, graphics 150 to 400, from its green along a row and a column of
                # the screenshot clear of the head and the item: where the 4:3 area must be
                # for the field to land there.
                def clear(low, high):
                    return next(c for c in (170, 230, 330, 380)
                                if all(not b[low] - 2 <= c <= b[high] + 2 for b in (head, item)))
                y, x = clear(1, 3), clear(0, 2)
                row = [share_of(shot.window_pixel(u, int(fit[1] + (y + 0.5) * fit[3] / 480)),
                                GREEN, BLACK) for u in range(shot.width)]
                column = [share_of(shot.window_pixel(int(fit[0] + (x + 0.5) * fit[2] / 640), v),
                                   GREEN, BLACK) for v in range(shot.height)]
                for along, start, length, source in ((row, fit[0], fit[2], 640),
                                                     (column, fit[1], fit[3], 480)):
                    green = sum(along)  # the field's size in screen pixels, blends counted
                    first = next(i for i, g in enumerate(along) if g > 0.01)
                    self.assertAlmostEqual(green * source / 251, length, delta=2)
                    self.assertAlmostEqual(first - 150 * length / source, start, delta=2)
                check_lines_present(shot, head, BLACK, 9, "head")
                check_lines_present(shot, item, RED, 7, "item")
                check_credit_legible(shot, credit)
                help_ink = [share_of(shot.window_pixel(u, v), GREY, BLACK)
                            for v in range(0, shot.height, 2) for u in range(fit[0])]
                self.assertEqual(any(g > 0.5 for g in help_ink), room, "help beside the picture")
                right = {shot.window_pixel(u, v) for v in range(0, shot.height, 4)
                         for u in range(fit[0] + fit[2], shot.width)}
                check(right <= {BLACK}, "the bar right of the picture is not black")
                game.kill()

    def test_whole_multiples_stay_exact(self):
        """--scale=whole fullscreen on 1920x1080: the graphics at 2x in 1280x960 and the
        text at 2x in 1280x800, centred, every pixel a copy of the PC's, black bars around,
        the keys explained in the bar; --quiet leaves the bars black."""
        for quiet in (False, True):
            with self.subTest(quiet=quiet):
                args = ("--scale=whole",) + (("--quiet",) if quiet else ())
                game, shot, _ = self.fullscreen_game((1920, 1080), *args)
                check((shot.left, shot.top, shot.fit_width) == (320, 60, 1280), "not 2x, centred")
                check_start_picture(shot)
                for name, (left, top, width, height) in (("graphics", (320, 60, 1280, 960)),):
                    blocks = {tuple(shot.window_pixel(left + u + du, top + v + dv)
                                    for du in (0, 1) for dv in (0, 1))
                              for v in range(0, height, 2) for u in range(0, width, 2)}
                    check(all(len(set(b)) == 1 for b in blocks), name + " pixels not doubled")
                    check({b[0] for b in blocks} <= set(PALETTE), name + " pixels blended")
                game.key("Escape", "space")
                shot = game.wait_shot("the menu", whole_menu)
                self.assertEqual(shot.text_area(), (320, 140, 1280, 800))
                left, top = shot.text_area()[:2]
                menu = {shot.window_pixel(x, y) for y in range(top + 4 * 32, top + 11 * 32)
                        for x in range(left + 18 * 16, left + 53 * 16)}
                check(menu == {BLACK, GREY}, "the menu's text is blended: %d colours" % len(menu))
                bar = {shot.window_pixel(u, v) for v in range(0, 1080, 2) for u in range(320)}
                self.assertEqual(bar == {BLACK}, quiet, "help in the bar: %s" % (bar,))
                game.kill()

    def test_title_explains_the_keys(self):
        """The title names the program and the keys of the mode on the screen; --quiet
        leaves the name alone."""
        game = self.start()
        game.wait_shot("the playfield", in_graphics)
        self.assertEqual(game.title(), "wormfield - " + GRAPHICS_HELP)
        game.key("Escape", "space")
        game.wait_shot("the menu", in_menu)
        wait_for("the menu's keys in the title", lambda: game.title() == "wormfield - " + MENU_HELP)
        game.key("3")
        game.wait_shot("a new game", in_graphics)
        wait_for("the game's keys in the title",
                 lambda: game.title() == "wormfield - " + GRAPHICS_HELP)
        game.kill()
        game = self.start(args=("--display=window", "--quiet"))
        game.wait_shot("the playfield", in_graphics)
        game.key("Escape", "space")
        game.wait_shot("the menu", in_menu)
        self.assertEqual(game.title(), "wormfield")

    def test_held_key_counts_once(self):
        """A digit held down in the menu: by default the desktop's repeats flip between the
        count and the menu while it is held; with --held-keys=once it opens the count once
        and the count stays."""
        def in_count(s):
            return not in_menu(s) and any(GREY in s.cell_colours(c, 10) for c in (20, 21, 22))
        for once in (False, True):
            with self.subTest(once=once):
                game = self.start(args=("--display=window",) +
                                  (("--held-keys=once",) if once else ()))
                game.wait_shot("the playfield", in_graphics)
                game.key("Escape", "space")
                game.wait_shot("the menu", in_menu)
                self.x.run("xdotool", "keydown", "2")
                game.wait_shot("the count", in_count)
                seen_menu = False
                end = time.monotonic() + (1.5 if once else 10.0)
                while time.monotonic() < end and not seen_menu:
                    seen_menu = in_menu(game.shot())
                self.x.run("xdotool", "keyup", "2")
                self.assertEqual(seen_menu, not once, "the menu came back while the key was held")
                if once:
                    check(in_count(game.wait_still()), "the count went away")
                game.kill()

    def test_small_desktop_starts_fullscreen(self):
        """On a 640x480 desktop the window with its frame cannot fit: the picture starts on
        the whole screen, with a window manager and without."""
        for manager in (False, True):
            with self.subTest(window_manager=manager):
                x = self.x_server((640, 480))
                if manager:
                    wm = WindowManager(x)
                    self.addCleanup(wm.stop)
                game = self.start(x=x)
                shot = game.wait_shot("the playfield", in_graphics)
                self.assertEqual(geometry(x, game.window), (0, 0, 640, 480))
                check_start_picture(shot)
                if manager:
                    self.assertIn("_NET_WM_STATE_FULLSCREEN",
                                  x.run("xprop", "-id", game.window, "_NET_WM_STATE"))
                game.key("Escape", "space")
                game.wait_shot("the menu", in_menu)
                game.kill()

    def test_lost_display(self):
        """The X server going away while the worm runs, and while the menu waits: the
        program ends at once with status 1 and one line saying why, never hanging."""
        for phase in ("game", "menu"):
            with self.subTest(phase=phase), Xvfb() as own:
                game = self.start(x=own)
                game.wait_shot("the playfield", in_graphics)
                if phase == "game":
                    game.key("Right")
                    time.sleep(0.3)
                else:
                    game.key("Escape", "space")
                    game.wait_shot("the menu", in_menu)
                own.proc.kill()
                self.assertEqual(game.exit_status(timeout=5.0), 1)
                self.assertEqual(game.proc.stderr.read().decode().splitlines(),
                                 ["wormfield: the connection to the X display was lost"])

    def test_no_window_to_open(self):
        """Asking for the window where none can be shown fails with one line and status 1:
        no display named, a display that is not there, and SDL drivers that draw into
        memory; the default display then falls back to the terminal."""
        def run(env, *args):
            env = {k: v for k, v in {**self.x.env, **env}.items() if v is not None}
            return subprocess.run([WORMFIELD, "--display=window", *args], env=env,
                                  capture_output=True, text=True, timeout=10,
                                  stdin=subprocess.DEVNULL)
        cases = [({"DISPLAY": None}, "wormfield: cannot open a window: no graphical display"),
                 ({"DISPLAY": ":65000"},
                  "wormfield: cannot open a window: cannot open the X display :65000")]
        cases += [({"SDL_VIDEODRIVER": d}, "wormfield: cannot open a window: SDL's video "
                   "driver '%s' shows no window" % d) for d in ("dummy", "offscreen", "evdev")]
        for env, line in cases:
            with self.subTest(env=env):
                result = run(env)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertTrue(result.stderr.startswith(line), result.stderr)
                self.assertEqual(result.stdout, "")

        # The default display: the terminal it runs in, here a pseudo-terminal.
        run = PtyRun(term="xterm", args=(), environ={**self.x.env, "SDL_VIDEODRIVER": "dummy"})
        self.addCleanup(run.close)
        alternate_screen = b"\x1b[?1049h"
        self.assertTrue(run.wait_output(alternate_screen), "the terminal not taken")

    def test_other_clients_gone_windows(self):
        """Another client's drag naming a source window that is already gone, in a game and
        in the menu, is no end of the program: it plays on, and says so in one line at most."""
        game = self.start()
        game.wait_shot("the playfield", in_graphics)
        drag = [DRAG_SOURCE, game.window, "gone-source"]
        subprocess.run(drag, env=self.x.env, check=True, timeout=10)
        game.key("Right")
        game.wait_shot("the head", lambda s: box_of(s, BLACK, 151, 151, 399, 399))
        game.key("Escape", "space")
        game.wait_shot("the menu", in_menu)
        subprocess.run(drag, env=self.x.env, check=True, timeout=10)
        game.key("3")
        game.wait_shot("a new game", in_graphics)
        game.key("Escape", "space")
        game.wait_shot("the menu", in_menu)
        game.key("Escape")
        self.assertLessEqual(len(self.assert_quiet_exit(game, 0, "Esc in the menu")), 1)

    def test_dropped_files_are_freed(self):
        """Files dropped on the window again and again, 1290 names a drop, leave its memory
        where it was: every name SDL hands over is freed. In the sanitizer build,
        LeakSanitizer finds nothing left at the end; in the others, the memory stays flat."""
        leaks = os.path.join(os.path.dirname(os.path.abspath(__file__)), "display_leaks.supp")
        game = self.start(env={
            "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=1",
            "LSAN_OPTIONS": "suppressions=" + leaks})
        game.wait_shot("the playfield", in_graphics)
        game.key("Escape", "space")
        game.wait_shot("the menu", in_menu)

        def drop(times):
            subprocess.run([DRAG_SOURCE, game.window, "drop", "1290", str(times)],
                           env=self.x.env, check=True, timeout=120)
        # SDL queues a drop's names as events until the program takes them, and its queue
        # holds up to 65535 (about 9 MB of names): how full it gets depends on how busy the
        # machine is, and the allocator keeps what it once held. A first round reaches that
        # high mark; the second would keep 33 MB more if the names stayed.
        drop(100)
        before = resident_kib(game.proc.pid)
        drop(300)
        sanitized = any("libasan" in lib for lib in mapped_libraries(game.proc.pid))
        grown = resident_kib(game.proc.pid) - before
        if not sanitized:  # the sanitizer keeps freed memory back for a while
            self.assertLess(grown, 16384, "300 drops kept %d KiB" % grown)
        game.key("Escape")
        got = game.exit_status(timeout=30.0)
        stderr = game.proc.stderr.read().decode()
        self.assertNotIn("LeakSanitizer", stderr)
        self.assertEqual(got, 0, stderr[-2000:])

    def test_sdl_variables(self):
        """SDL's variables in the environment: a GL framebuffer asked for, or an empty,
        unknown or GL renderer named, still play in the window's own pixels with no GL
        driver loaded where there is no graphics card; a window SDL cannot make is refused
        with its reason named."""
        for env in ({"SDL_FRAMEBUFFER_ACCELERATION": "1"},
                    {"SDL_FRAMEBUFFER_ACCELERATION": "opengl"},
                    {"SDL_RENDER_DRIVER": ""}, {"SDL_RENDER_DRIVER": "no-such-renderer"},
                    {"SDL_RENDER_DRIVER": "opengl"}):
            with self.subTest(env=env):
                game = self.start(env=env)
                check_start_picture(game.wait_shot("the playfield", in_graphics))
                self.assertEqual(gl_libraries(game.proc.pid), [], "a GL driver is loaded")
                time.sleep(0.5)  # a window made anew would be seen gone by now
                game.key("Escape", "space")
                game.wait_shot("the menu", in_menu)
                game.key("Escape")
                self.assertEqual(self.assert_quiet_exit(game, 0, "Esc in the menu"), [])
        result = subprocess.run([WORMFIELD, "--display=window"], capture_output=True, text=True,
                                env={**self.x.env, "SDL_VIDEO_X11_WINDOW_VISUALID": "99"},
                                timeout=10, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 1)
        lines = result.stderr.splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        prefix = "wormfield: cannot open a window: "
        self.assertTrue(lines[0].startswith(prefix), lines[0])
        self.assertIn("SDL_VIDEO_X11_WINDOW_VISUALID=99", lines[0][len(prefix):])

    def test_hung_display(self):
        """An X server that takes connections and never answers: opening the window gives up
        with one line and status 1, the default display plays in the terminal instead; and
        with the server stopped mid-game, SIGTERM, SIGINT and SIGHUP still end the program,
        with the statuses they give when it answers."""
        with Xvfb() as hung:
            hung.proc.send_signal(signal.SIGSTOP)
            try:
                result = subprocess.run([WORMFIELD, "--display=window"], env=hung.env,
                                        capture_output=True, text=True, timeout=60,
                                        stdin=subprocess.DEVNULL)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.splitlines(),
                                 ["wormfield: cannot open a window: the X display %s does not "
                                  "answer" % hung.env["DISPLAY"]])
                run = PtyRun(term="xterm", args=(), environ=hung.env)
                self.addCleanup(run.close)
                self.assertTrue(run.wait_output(b"\x1b[?1049h", timeout=30),
                                "the terminal not taken")
            finally:
                hung.proc.send_signal(signal.SIGCONT)

        for sig, status in ((signal.SIGTERM, 255), (signal.SIGINT, 255),
                            (signal.SIGHUP, -signal.SIGHUP)):
            with self.subTest(signal=sig.name), Xvfb() as own:
                game = self.start(x=own)
                game.wait_shot("the playfield", in_graphics)
                game.key("Right")  # the worm runs: every step draws
                own.proc.send_signal(signal.SIGSTOP)
                try:
                    time.sleep(0.5)  # the program is stuck in a request by now
                    game.proc.send_signal(sig)
                    self.assertEqual(game.exit_status(timeout=30.0), status)
                finally:
                    own.proc.send_signal(signal.SIGCONT)

    def test_closed_standard_descriptors(self):
        """Started with its standard input and error closed, the program has them on
        /dev/null, not on its X connection, and plays."""
        proc = subprocess.Popen([WORMFIELD, "--display=window"], env=self.x.env,
                                stdout=subprocess.DEVNULL,
                                preexec_fn=lambda: (os.close(0), os.close(2)))
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.wait()))
        game = Wormfield.__new__(Wormfield)
        game.x, game.proc = self.x, proc
        game.window = wait_for("the window", lambda: self.x.run(
            "xdotool", "search", "--onlyvisible", "--name", WINDOW_NAME,
            check_ok=False).split())[0]
        for fd in (0, 2):
            self.assertEqual(os.readlink("/proc/%d/fd/%d" % (proc.pid, fd)), "/dev/null")
        game.wait_shot("the playfield", in_graphics)
        self.x.run("xdotool", "windowfocus", "--sync", game.window)
        game.key("Escape", "space")
        game.wait_shot("the menu", in_menu)
        game.key("Escape")
        self.assertEqual(game.exit_status(), 0)


if __name__ == "__main__":
    unittest.main()
