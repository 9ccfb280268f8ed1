#!/usr/bin/env python3
"""End-to-end tests of game pads in the window: the real window host in a private Xvfb,
with virtual pads (SDL's virtual joysticks) that window_pad_driver plugs in and pushes as
told on its standard input; no keyboard at all.

usage: WINDOW_PAD_DRIVER=... window_pad_e2e.py [WindowPads.test_NAME]
"""

import sys
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from harness.pads import PadGame, play_with_pads  # noqa: E402
from harness.pictures import in_graphics  # noqa: E402
from harness.waits import check, wait_for  # noqa: E402
from harness.xserver import Xvfb  # noqa: E402

# The keys explained in the title, in each mode.
GRAPHICS_HELP = "Arrows steer, any other key stops the worm, Esc ends the game, then a key: menu"
MENU_HELP = "Menu: 1 coordinate listing, 2 items collected, 3 new game, Esc leaves"


class WindowPads(unittest.TestCase):
    def setUp(self):
        x = Xvfb()
        x.__enter__()
        self.addCleanup(x.__exit__)
        self.x = x
        self.game = PadGame(x)
        self.addCleanup(self.game.kill)

    def test_game_and_menu(self):
        """A whole game and every menu entry with pads alone: the stick and the d-pad
        steer, a shoulder stops the worm, B ends the game, A closes the final picture and
        the reports, X and Y show them, Start starts a game; a second pad plugged in and the
        first pulled out, B leaves the program with status 0. The title shows the layout
        while a pad is connected."""
        game = self.game
        game.wait_shot("the playfield", in_graphics)
        check(game.title() == "wormfield - " + GRAPHICS_HELP, "title without a pad: %r" % game.title())
        first = game.connect()
        wait_for("the layout in the title", lambda: "A or Start 3" in game.title())

        second = play_with_pads(game, first)
        check("A or Start 3" in game.title(), "layout gone with a pad still there")
        game.disconnect(second)
        wait_for("the title without a pad", lambda: game.title() in (
            "wormfield - " + GRAPHICS_HELP, "wormfield - " + MENU_HELP))
        game.push(game.connect(), "b")  # Esc as soon as it is pushed
        self.assertEqual(game.exit_status(), 0)

    def test_break_chord(self):
        """Back and Start held together for a moment are no key; held for a second they
        break the program off, status 255."""
        game = self.game
        game.wait_shot("the playfield", in_graphics)
        game.pad("attach", "press 0 back", "press 0 start")
        time.sleep(0.3)
        game.pad("release 0 start", "release 0 back")
        time.sleep(0.3)
        check(game.proc.poll() is None and in_graphics(game.shot()), "a short chord ended the game")
        game.pad("press 0 back", "press 0 start")
        self.assertEqual(game.exit_status(), 255)
        check(game.proc.stdout.read() == "", "output after the break")

    def test_idle_wakes(self):
        """The window sleeps in its event wait while the field waits for a key: without a
        pad it does not wake at all; with one connected it wakes at most once a frame to
        read it, not at the millisecond pace of SDL's own joystick polling."""
        game = self.game
        game.wait_shot("the playfield", in_graphics)
        time.sleep(0.5)
        before = game.main_thread_wakes()
        time.sleep(2.0)
        without = game.main_thread_wakes() - before
        game.pad("attach")
        time.sleep(0.5)
        before = game.main_thread_wakes()
        start = time.monotonic()
        time.sleep(2.0)
        with_pad = game.main_thread_wakes() - before
        elapsed = time.monotonic() - start
        print("main thread wakes in 2 s: %d without a pad, %d with one" % (without, with_pad))
        self.assertLessEqual(without, 2)
        # A frame is 16 ms; each wake may take a sleep or two in the X library as well.
        self.assertLessEqual(with_pad, 3 * (elapsed * 1000 / 16 + 2))


if __name__ == "__main__":
    unittest.main()
