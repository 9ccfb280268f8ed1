"""The real program in its window on a private X server: keys typed into the window through
XTEST (xdotool), and screenshots of it."""

import os
import subprocess

from harness import shots
from harness.pictures import wait_shot, wait_still
from harness.waits import Failed, check, wait_for

WORMFIELD = os.environ.get("WORMFIELD")
# The window's title: the program's name, then the keys explained unless --quiet.
WINDOW_NAME = "^wormfield( - |$)"


class Wormfield:
    """wormfield (the binary WORMFIELD names, unless `binary`) started on X server x, once
    its window shows; its standard output and error in pipes."""

    def __init__(self, x, args=("--display=window",), env=None, binary=None):
        self.x = x
        self.whole = "--scale=whole" in args
        self.proc = subprocess.Popen([binary or WORMFIELD, *args], env={**x.env, **(env or {})},
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        self.window = wait_for("the window", self.find_window)
        x.run("xdotool", "windowfocus", "--sync", self.window)

    def find_window(self):
        if self.proc.poll() is not None:
            raise Failed("wormfield ended early: %s" % self.proc.stderr.read().decode())
        ids = self.x.run("xdotool", "search", "--onlyvisible", "--name", WINDOW_NAME,
                         check_ok=False).split()
        return ids[0] if ids else None

    def key(self, *names):
        """Types keys into the window, once it has the keyboard: XTEST sends them to
        whichever window has the focus, and a window manager gives it back to a restored
        window only some time after, or now and then not at all: then it is given again."""
        def has_keyboard():
            return self.x.run("xdotool", "getwindowfocus", check_ok=False).strip() == self.window
        try:
            wait_for("the window to have the keyboard", has_keyboard, timeout=5)
        except Failed:
            self.x.run("xdotool", "windowfocus", "--sync", self.window, check_ok=False)
            wait_for("the window to have the keyboard", has_keyboard)
        self.x.run("xdotool", "key", "--delay", "40", *names)

    def shot(self, required=True):
        """A screenshot of the window; None when the window cannot be read (not mapped)
        and not required."""
        dump = shots.xwd(self.x.env, self.window)
        if dump is None:
            if required and self.proc.poll() is not None:
                raise Failed("wormfield ended with status %d: %s" %
                             (self.proc.returncode, self.proc.stderr.read().decode()))
            check(not required, "no screenshot: " + shots.xwd.error)
            return None
        return shots.Shot.of_window(dump.image, whole=getattr(self, "whole", False))

    def title(self):
        return self.x.run("xdotool", "getwindowname", self.window).strip()

    def wait_shot(self, what, predicate, timeout=15.0):
        return wait_shot(what, lambda: self.shot(required=False), predicate, timeout)

    def wait_still(self):
        return wait_still(self.shot)

    def exit_status(self, timeout=10.0):
        try:
            self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failed("wormfield did not end")
        return self.proc.returncode

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()
        self.proc.stderr.close()
