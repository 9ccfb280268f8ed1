#!/usr/bin/env python3
"""End-to-end tests of game pads in the window: the real window host in a private Xvfb,
with virtual pads (SDL's virtual joysticks) that window_pad_driver plugs in and pushes as
told on its standard input; no keyboard at all.

usage: WINDOW_PAD_DRIVER=... window_pad_e2e.py [WindowPads.test_NAME]
"""

import os
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_e2e as e2e  # noqa: E402
from window_e2e import BLACK, GREY, RED, box_of, check, in_graphics, in_menu  # noqa: E402

DRIVER = os.environ.get("WINDOW_PAD_DRIVER")
FIELD = (151, 151, 399, 399)


class PadGame(e2e.Wormfield):
    """The game in the window with pads driven through the driver's input."""

    def __init__(self, x):
        self.x = x
        self.proc = subprocess.Popen([DRIVER], env=x.env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.pads = 0
        self.window = e2e.wait_for("the window", self.find_window)

    def pad(self, *commands):
        for command in commands:
            self.proc.stdin.write(command + "\n")
            self.proc.stdin.flush()
            answer = self.proc.stdout.readline().strip()
            check(answer == "ok", "%r: %r" % (command, answer))

    def connect(self):
        """Plugs in a pad; its number."""
        self.pad("attach")
        self.pads += 1
        return self.pads - 1

    def disconnect(self, n):
        self.pad("detach %d" % n)

    def push(self, n, button, down=True):
        self.pad("%s %d %s" % ("press" if down else "release", n, button))

    def stick(self, n, x, y):
        self.pad("stick %d %g %g" % (n, x, y))

    def tap(self, n, button):
        """Pushes a button and lets it go, as a person does: held for a tenth of a second."""
        self.push(n, button)
        time.sleep(0.1)
        self.push(n, button, False)

    def title(self):
        return self.x.run("xdotool", "getwindowname", self.window).strip()

    def main_thread_wakes(self):
        """How often the program's main thread has slept and woken so far."""
        with open("/proc/%d/task/%d/status" % (self.proc.pid, self.proc.pid)) as status:
            for line in status:
                if line.startswith("voluntary_ctxt_switches:"):
                    return int(line.split()[1])
        raise e2e.Failed("no context switches in the status")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for stream in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            try:
                stream.close()
            except BrokenPipeError:  # input it had not read when it ended
                pass


def head_of(shot):
    return box_of(shot, BLACK, *FIELD)


def listing(shot):
    """The coordinate listing: its first line's dashes at the top left, no menu."""
    return GREY in shot.cell_colours(3, 1) and not in_menu(shot)


def count(shot):
    """The collected count: one line at (20,10) and nothing at the top."""
    return GREY in shot.cell_colours(20, 10) and shot.cell_colours(1, 1) == {BLACK}


def play_with_pads(game, first):
    """A game and every menu entry with pads alone, on `game` (the window or the page) with
    pad `first` connected and its field waiting: the stick and the d-pad steer, a shoulder
    stops the worm, B ends the game, A closes the final picture and the reports, X and Y
    show them, Start starts a game; then a second pad plugged in and the first pulled out
    plays it to the menu. The second pad's number."""
    game.stick(first, 1, 0)  # pushed right, held past the repeat's delay
    start = game.wait_shot("the head", head_of)
    time.sleep(0.7)
    game.stick(first, 0, 0)
    game.tap(first, "lb")  # any key: the worm stops
    shot = game.wait_still()
    head = head_of(shot)
    check(head[1] == 251 and head[0] > head_of(start)[0], "the worm did not go right: %s" % (head,))
    check(box_of(shot, RED, *FIELD) is not None, "no item")
    game.tap(first, "down")
    game.wait_shot("the d-pad turning the worm down",
                   lambda s: (head_of(s) or (0, 0, 0, 0))[3] > head[3])
    game.tap(first, "rb")
    game.wait_still()

    game.tap(first, "b")  # Esc: the game ends, its picture stays
    time.sleep(0.4)
    check(in_graphics(game.shot()), "final picture did not stay until a button")
    game.tap(first, "a")
    game.wait_shot("the menu", in_menu)
    for button, report, shows in (("x", "the coordinate listing", listing),
                                  ("y", "the collected count", count)):
        game.tap(first, button)
        game.wait_shot(report, shows)
        game.tap(first, "a")
        game.wait_shot("the menu after " + report, in_menu)

    game.tap(first, "start")
    game.wait_shot("a new game", in_graphics)
    second = game.connect()
    game.disconnect(first)
    game.tap(second, "up")
    game.wait_shot("the head going up", lambda s: (head_of(s) or (0, 999))[1] < 251)
    game.tap(second, "back")
    time.sleep(0.4)
    game.tap(second, "a")
    game.wait_shot("the menu", in_menu)
    return second


class WindowPads(unittest.TestCase):
    def setUp(self):
        x = e2e.Xvfb()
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
        check(game.title() == "wormfield", "title without a pad: %r" % game.title())
        first = game.connect()
        e2e.wait_for("the layout in the title", lambda: "A or Start 3" in game.title())

        second = play_with_pads(game, first)
        check("A or Start 3" in game.title(), "layout gone with a pad still there")
        game.disconnect(second)
        e2e.wait_for("the title without a pad", lambda: game.title() == "wormfield")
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
