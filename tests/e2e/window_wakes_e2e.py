#!/usr/bin/env python3
"""End-to-end test of how often the window host wakes for keys: the real host in a private
Xvfb (window_wake_counter), keys typed into it through XTEST and sent to it as X events by
xdotool, the host's wakes counted by the program itself.

usage: WINDOW_WAKE_COUNTER=... window_wakes_e2e.py [WindowWakes.test_NAME]
"""

import os
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from harness.waits import check, wait_for  # noqa: E402
from harness.window import WINDOW_NAME  # noqa: E402
from harness.xserver import Xvfb  # noqa: E402

COUNTER = os.environ.get("WINDOW_WAKE_COUNTER")


class WindowWakes(unittest.TestCase):
    def setUp(self):
        x = Xvfb()
        x.__enter__()
        self.addCleanup(x.__exit__)
        self.x = x
        self.proc = subprocess.Popen([COUNTER], env=x.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(self.stop)
        if self.proc.stdout.readline() != "ready\n":
            raise AssertionError("the counter did not start: %s" % self.proc.communicate()[1])
        self.window = wait_for("the window", self.find_window)
        x.run("xdotool", "windowfocus", "--sync", self.window)

    def find_window(self):
        ids = self.x.run("xdotool", "search", "--onlyvisible", "--name", WINDOW_NAME,
                         check_ok=False).split()
        return ids[0] if ids else None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.communicate()

    def test_a_key_wakes_the_host_for_its_press_and_release_only(self):
        """Keys the program takes (a letter) and keys it ignores (F12, Shift), typed or sent as
        synthetic events, wake the host at most once for each press and each release, and
        the host sleeps once they are in: no wake of one SDL event leads to another."""
        typed = ["a"] * 5 + ["F12"] * 5 + ["Shift_L"] * 5
        self.x.run("xdotool", "key", "--delay", "40", *typed)
        sent = 5
        for _ in range(sent):
            self.x.run("xdotool", "key", "--window", self.window, "a")
        time.sleep(1.0)  # room for wakes that would go on by themselves
        self.x.run("xdotool", "key", "Escape")
        out, err = self.proc.communicate(timeout=20)
        self.assertEqual(self.proc.returncode, 0, err)
        words = out.split()
        check(len(words) == 4 and words[0] == "wakes" and words[2] == "keys", "output: %r" % out)
        wakes, keys = int(words[1]), int(words[3])
        presses = len(typed) + sent
        print("%d wakes for %d keys (%d keystrokes)" % (wakes, presses, keys))
        self.assertEqual(keys, 5 + sent)  # F12 and Shift type nothing
        # Beside the keys, the window's own start: shown, exposed, given the keyboard.
        self.assertLessEqual(wakes, 2 * presses + 2)


if __name__ == "__main__":
    unittest.main()
