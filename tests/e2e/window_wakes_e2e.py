#!/usr/bin/env python3
"""End-to-end test of how often the window host wakes for keys: the real host in a private
Xvfb (window_wake_counter), keys typed into it through XTEST and sent to it as X events by
xdotool, the host's wakes counted by the program itself.

usage: WINDOW_WAKE_COUNTER=... window_wakes_e2e.py [WindowWakes.test_NAME]
"""

import os
import sys
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from harness.waits import check  # noqa: E402
from harness.window import Wormfield  # noqa: E402
from harness.xserver import Xvfb  # noqa: E402

COUNTER = os.environ.get("WINDOW_WAKE_COUNTER")


class WindowWakes(unittest.TestCase):
    def setUp(self):
        x = Xvfb()
        x.__enter__()
        self.addCleanup(x.__exit__)
        self.x = x
        self.game = Wormfield(x, args=(), binary=COUNTER)
        self.addCleanup(self.game.kill)

    def test_a_key_wakes_the_host_for_its_press_and_release_only(self):
        """Keys the program takes (a letter) and keys it ignores (F12, Shift), typed or sent as
        synthetic events, wake the host at most once for each press and each release, and
        the host sleeps once they are in: no wake of one SDL event leads to another."""
        game = self.game
        typed = ["a"] * 5 + ["F12"] * 5 + ["Shift_L"] * 5
        game.key(*typed)
        sent = 5
        for _ in range(sent):
            self.x.run("xdotool", "key", "--window", game.window, "a")
        time.sleep(1.0)  # room for wakes that would go on by themselves
        game.key("Escape")
        out, err = game.proc.communicate(timeout=20)
        self.assertEqual(game.proc.returncode, 0, err.decode())
        words = out.decode().split()
        check(len(words) == 4 and words[0] == "wakes" and words[2] == "keys", "output: %r" % out)
        wakes, keys = int(words[1]), int(words[3])
        presses = len(typed) + sent
        print("%d wakes for %d keys (%d keystrokes)" % (wakes, presses, keys))
        self.assertEqual(keys, 5 + sent)  # F12 and Shift type nothing
        # Beside the keys, the window's own start: shown, exposed, given the keyboard.
        self.assertLessEqual(wakes, 2 * presses + 2)


if __name__ == "__main__":
    unittest.main()
