#!/usr/bin/env python3
"""End-to-end tests of what the program loads: `--version`, `--help` and a game in the
terminal never map a display or audio library, even with an X display there, nor the image
libraries while the picture is in half-blocks; a window does, from its module, and a
terminal that shows pixels the library that encodes them; and a program whose module is
missing says so in one line, then plays in the terminal when the display was left to it.

Run one test: WORMFIELD=build/wormfield python3 loaded_libraries_e2e.py Loaded.test_terminal_game"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from harness.pty_run import BINARY, UTF8, ImageTerminal, PtyRun  # noqa: E402
from harness.waits import wait_for  # noqa: E402
from harness.xserver import Xvfb  # noqa: E402

# The libraries of displays, sound and what SDL brings with them.
DISPLAY_OR_AUDIO = re.compile(
    r"lib(SDL2|X11|xcb|Xext|Xi|Xrandr|Xcursor|wayland-[a-z]+|decor|xkbcommon|gbm|drm|EGL|GL|"
    r"pulse|pulsecommon|asound|sndfile|dbus|systemd)[-.][^/]*\.so")
# The libraries that encode the terminal's images.
IMAGE_LIBRARIES = re.compile(r"lib(sixel|z)\.so")
ENTER_TERMINAL = b"\x1b[?1049h"  # the terminal's own screen, taken when a game starts
RIGHT = b"\x1b[C"


def loaded_by_ld_debug(args, env):
    """The shared objects the dynamic loader maps for a run of the program that ends by
    itself (its whole life, dlopen included), from LD_DEBUG=files; and its exit status."""
    result = subprocess.run([BINARY, *args], env={**env, "LD_DEBUG": "files"},
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30)
    return re.findall(r"file=(\S+) \[0\];\s+(?:generating link map|needed by|dynamically)",
                      result.stderr), result.returncode


def mapped(pid):
    """The files the running process has mapped, from /proc."""
    with open("/proc/%d/maps" % pid) as maps:
        return {line.split()[-1] for line in maps if len(line.split()) >= 6}


def display_or_audio(files):
    return sorted(f for f in files if DISPLAY_OR_AUDIO.search(os.path.basename(f)))


class Loaded(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = Xvfb().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.x.__exit__(None, None, None)

    def assert_terminal_only(self, run, label):
        """Maps of a game on the pseudo-terminal in half-blocks: the terminal's library, none
        of a display, none for images."""
        files = mapped(run.pid)
        self.assertTrue(any("libtinfo" in f for f in files), "%s: maps %s" % (label, files))
        self.assertEqual(display_or_audio(files), [], label)
        self.assertEqual([f for f in files if IMAGE_LIBRARIES.search(os.path.basename(f))], [],
                         label)

    def terminal_game(self, args, environ):
        """A game started on a pseudo-terminal, the worm running: the run, still going."""
        run = PtyRun(args=args, environ={**environ, **UTF8}, stderr=True)
        self.addCleanup(run.close)
        run.wait_output(ENTER_TERMINAL)
        run.pump(0.5)
        self.assertIsNone(run.exit_status(), "the program ended: %r" % run.output()[-300:])
        return run

    def test_version_and_help(self):
        """With an X display there, --version, --help and a wrong argument load the
        program's libraries alone, from start to end."""
        for args, status in ((["--version"], 0), (["--help"], 0), (["--display=nowhere"], 2)):
            with self.subTest(args=args):
                loaded, code = loaded_by_ld_debug(args, self.x.env)
                self.assertEqual(code, status)
                self.assertTrue(any("libc.so" in f for f in loaded), loaded)
                self.assertEqual(display_or_audio(loaded), [])

    def test_terminal_game(self):
        """A game in the terminal, asked for with an X display there and left to the
        default with none named, maps no display or audio library, at its start and with
        the worm running."""
        no_display = {k: v for k, v in self.x.env.items()
                      if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        for args, environ in ((("--display=terminal",), self.x.env), ((), no_display)):
            with self.subTest(args=args, display=environ.get("DISPLAY")):
                run = self.terminal_game(args, environ)
                self.assert_terminal_only(run, "at the start")
                run.send(RIGHT, pause=1.2)  # the worm runs: steps drawn
                self.assert_terminal_only(run, "with the worm running")

    def test_images_map_their_library(self):
        """A terminal that shows sixel or kitty images gets its picture in them, encoded by
        the library loaded for it."""
        for protocol, start, library in (("sixel", b"\x1bP", "libsixel.so"),
                                         ("kitty", b"\x1b_Ga=T", "libz.so")):
            with self.subTest(protocol=protocol):
                run = ImageTerminal(protocol, 100, 32, (8, 16))
                self.addCleanup(run.close)
                run.wait_output(start)
                self.assertIn(library, " ".join(mapped(run.pid)))

    def test_window_maps_its_libraries(self):
        """The window, by default where a display is, maps SDL and X from its module: the
        libraries the other runs are checked not to map are seen where they are."""
        proc = subprocess.Popen([BINARY], env=self.x.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.wait()))
        wait_for("the window's libraries mapped",
                 lambda: proc.poll() is None and "libSDL2" in " ".join(mapped(proc.pid)), 20)
        files = mapped(proc.pid)
        self.assertTrue(any(f.endswith("/wormfield-window.so") for f in files), files)
        self.assertIn("libX11", " ".join(display_or_audio(files)))

    def test_missing_module(self):
        """The program copied where no window module is: a window asked for ends with one
        line and status 1; by default it says so and plays in the terminal instead."""
        directory = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, directory)
        copy = os.path.join(directory, "wormfield")
        shutil.copy2(BINARY, copy)
        # Where it is installed relative to the program, then beside it.
        missing = re.compile(r"the window module is not installed \(looked for %s/\.\./lib\S*/"
                             r"wormfield/wormfield-window\.so and %s/wormfield-window\.so\)$"
                             % (re.escape(directory), re.escape(directory)))

        result = subprocess.run([copy, "--display=window"], env=self.x.env, timeout=30,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        self.assertRegex(result.stderr, "^wormfield: cannot open a window: " + missing.pattern)

        run = PtyRun(args=(), environ={**self.x.env, **UTF8}, stderr=True, binary=copy)
        self.addCleanup(run.close)
        run.wait_output(ENTER_TERMINAL)
        self.assert_terminal_only(run, "without the module")
        run.send(b"\x03")  # Ctrl-C: Ctrl-Break
        status, errors = run.finish()
        self.assertEqual(status, 255)
        self.assertEqual(len(errors.splitlines()), 1, errors)
        self.assertRegex(errors, "^wormfield: no window, the terminal instead: " + missing.pattern)


if __name__ == "__main__":
    unittest.main()
