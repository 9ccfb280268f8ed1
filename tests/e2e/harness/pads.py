"""Game pads for the end-to-end tests and the benchmarks: the window with virtual pads the
tests' pad driver plugs in and pushes, and the pad scenario that the window's and the
page's tests share, a whole game and every menu entry played with pads alone on anything
that connects, pushes and screenshots them."""

import os
import subprocess
import time

from harness.pictures import BLACK, GREY, RED, box_of, in_graphics, in_menu
from harness.waits import Failed, check, wait_for
from harness.window import Wormfield

FIELD = (151, 151, 399, 399)


class PadGame(Wormfield):
    """The game in the window with virtual pads, driven through the input of the pad driver
    (the program WINDOW_PAD_DRIVER names, unless `driver`)."""

    def __init__(self, x, driver=None):
        self.x = x
        self.proc = subprocess.Popen([driver or os.environ.get("WINDOW_PAD_DRIVER")], env=x.env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.pads = 0
        self.window = wait_for("the window", self.find_window)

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
        """Pushes a button and lets it go, as a person does: held for a fifth of a second."""
        self.push(n, button)
        time.sleep(0.2)
        self.push(n, button, False)

    def main_thread_wakes(self):
        """How often the program's main thread has slept and woken so far."""
        with open("/proc/%d/task/%d/status" % (self.proc.pid, self.proc.pid)) as status:
            for line in status:
                if line.startswith("voluntary_ctxt_switches:"):
                    return int(line.split()[1])
        raise Failed("no context switches in the status")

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
    # Held until the worm turns: the program may not have opened the new pad yet when its
    # button goes down, and a tap it never saw would be lost.
    game.push(second, "up")
    game.wait_shot("the head going up", lambda s: (head_of(s) or (0, 999))[1] < 251)
    game.push(second, "up", False)
    game.tap(second, "back")
    time.sleep(0.4)
    game.tap(second, "a")
    game.wait_shot("the menu", in_menu)
    return second
