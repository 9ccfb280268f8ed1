#!/usr/bin/env python3
"""End-to-end tests of what a player sees in a terminal: the real binary on a
pseudo-terminal, its output read by an independent VT emulator (pyte), so that colours
painted by erasing count as much as written characters. Terminal types, locales (made with
localedef into a private directory) and COLORTERM vary from test to test.

Run one test: WORMFIELD=build/wormfield python3 terminal_screen.py TerminalScreen.test_x"""

import codecs
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import pyte

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from harness.pty_run import ImageTerminal, PtyRun  # noqa: E402
from harness.waits import wait_for  # noqa: E402

# The VGA colours by RGB, and the names pyte gives the eight ANSI colours.
VGA = [(0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
       (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
       (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
       (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]
ANSI = {"black": 0, "blue": 1, "green": 2, "cyan": 3, "red": 4, "magenta": 5, "brown": 6,
        "white": 7}
BLACK, GREEN, RED = 0, 2, 4
QUARTERS = set("▘▝▖▗▞▚▛▜▙▟▌▐")


def vga(colour):
    """The VGA colour nearest to a pyte colour; None for the terminal's default."""
    if colour == "default":
        return None
    if colour in ANSI:
        return ANSI[colour]
    rgb = tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))
    return min(range(16), key=lambda n: sum((a - b) ** 2 for a, b in zip(rgb, VGA[n])))


class Screen(pyte.Screen):
    """pyte's screen, erasing whole lines: its own erase of the display skips the cells
    of a line nothing was written to, which a real terminal paints in the background."""

    def erase_in_display(self, how=0, *args, **kwargs):
        lines = {0: range(self.cursor.y + 1, self.lines), 1: range(self.cursor.y)}.get(
            how, range(self.lines))
        for y in lines:
            line = self.buffer[y]
            for x in range(self.columns):
                line[x] = self.cursor.attrs
        self.dirty.update(lines)
        if how in (0, 1):
            self.erase_in_line(how)


class Run(PtyRun):
    """wormfield on a pseudo-terminal of the given size, its output fed to an emulator; the
    program's environment holds PATH, LANG and `env` alone."""

    def __init__(self, width, height, term="xterm-256color", env=None, charset="utf-8",
                 args=("--display=terminal",)):
        self.screen = Screen(width, height)
        self.stream = pyte.Stream(self.screen)
        self.decoder = codecs.getincrementaldecoder(charset)()
        base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8"}
        super().__init__(width, height, term, args=args, environ={**base, **(env or {})})

    def pump(self, seconds):
        start = len(self.chunks)
        super().pump(seconds)
        for _, data in self.chunks[start:]:
            self.stream.feed(self.decoder.decode(data))

    def settle(self, quiet=1.2, timeout=30.0):
        """Reads the output until the screen has not changed for `quiet` seconds, longer
        than a step of a running worm; Failed when it keeps changing until the timeout."""
        state = {"screen": None, "since": 0.0}

        def still():
            self.pump(0.05)
            shown = (self.text(), self.pixels())
            if shown != state["screen"]:
                state["screen"], state["since"] = shown, time.monotonic()
                return None
            return time.monotonic() - state["since"] >= quiet
        return wait_for("the screen to settle", still, timeout, interval=0)

    def wait_for(self, predicate, timeout=20.0):
        """Reads the output until the screen satisfies predicate; Failed, with the screen's
        text, if it never does."""
        return wait_for("the screen to show what the test looks for",
                        lambda: predicate() or self.pump(0.05), timeout, interval=0,
                        detail=self.text)

    # What the screen shows
    def cell(self, column, row):
        """The character and VGA colours of a cell, both counted from 0."""
        char = self.screen.buffer[row][column]
        return char.data, vga(char.fg), vga(char.bg)

    def text(self):
        return "\n".join(self.screen.display)

    def pixels(self):
        """The terminal's pixels as rows of VGA colours: a half block's two halves, or a
        cell's one background twice."""
        rows = []
        for y in range(self.screen.lines):
            upper, lower = [], []
            for x in range(self.screen.columns):
                char, fg, bg = self.cell(x, y)
                upper.append(fg if char == "▀" else bg)
                lower.append(bg)
            rows += [upper, lower]
        return rows


class KittyKeyboardRun(Run):
    """A terminal that answers that it has the kitty keyboard protocol."""

    def pump(self, seconds):
        start = len(self.chunks)
        super().pump(seconds)
        for _, data in self.chunks[start:]:
            if b"\x1b[?u" in data:
                self.send(b"\x1b[?0u")
            if b"\x1b[c" in data:
                self.send(b"\x1b[?62;c")


def green_box(pixels):
    """Width and height of the terminal pixels that show green."""
    points = [(x, y) for y, row in enumerate(pixels) for x, c in enumerate(row) if c == GREEN]
    if not points:
        return 0, 0
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return max(xs) + 1 - min(xs), max(ys) + 1 - min(ys)


class TerminalScreen(unittest.TestCase):
    def start(self, *args, **kwargs):
        run = Run(*args, **kwargs)
        self.addCleanup(run.close)
        return run

    def locale(self, name, source, charset):
        """A locale made with localedef in a directory of this test's own (LOCPATH)."""
        directory = tempfile.mkdtemp(prefix="wormfield-locale-")
        self.addCleanup(shutil.rmtree, directory, True)
        result = subprocess.run(["localedef", "-i", source, "-f", charset,
                                 os.path.join(directory, name)], capture_output=True, text=True)
        self.assertIn(result.returncode, (0, 1), result.stderr)  # 1: warnings only
        return {"LOCPATH": directory, "LANG": name, "LC_ALL": name}

    def reach_menu(self, run):
        self.assertTrue(run.wait_for(lambda: "Humbrelt" in run.text()), run.text())
        run.send(b"\x1b")
        run.pump(0.2)
        run.send(b"x")
        self.assertTrue(run.wait_for(lambda: "===Menü===" in run.text()), run.text())

    def test_green_field_is_the_playable_field(self):
        # One terminal pixel a cell at 80x24 and 80x25, two at 100x40.
        for (width, height, cells) in [(80, 24, 25), (80, 25, 25), (100, 40, 50)]:
            with self.subTest(size="%dx%d" % (width, height)):
                run = self.start(width, height)
                self.assertTrue(run.wait_for(lambda: green_box(run.pixels()) == (cells, cells)),
                                green_box(run.pixels()))

    def test_text_screen_sits_in_black(self):
        run = self.start(100, 40)
        self.reach_menu(run)
        for column, row in [(85, 5), (99, 39), (10, 30)]:
            self.assertEqual(run.cell(column, row), (" ", run.cell(column, row)[1], BLACK),
                             (column, row))

    def test_keys_help_below_an_image_picture(self):
        # 100x32 cells of 8x16 pixels: the 640x480 picture covers the top 30 rows.
        graphics = "Arrows steer, any other key stops the worm, Esc ends the game, then a key: menu"
        for protocol, image in (("kitty", b"\x1b_Ga=T"), ("sixel", b"\x1bP")):
            for args, bottom in ((), graphics), (("--quiet",), ""):
                with self.subTest(protocol=protocol, args=args):
                    run = ImageTerminal(protocol, 100, 32, (8, 16), ("--display=terminal", *args))
                    self.addCleanup(run.close)
                    run.wait_output(image)
                    run.pump(0.3)
                    # The images taken out, what is left drawn as a terminal would.
                    screen = Screen(100, 32)
                    text = re.sub(rb"\x1b[_P].*?\x1b\\", b"", run.output(), flags=re.S)
                    pyte.Stream(screen).feed(text.decode())
                    rows = [line.rstrip() for line in screen.display]
                    self.assertEqual(rows[30:], ["", bottom], rows)
                    self.assertEqual(rows[:30], [""] * 30, rows)

    def test_held_keys_count_once_where_the_terminal_marks_repeats(self):
        # A held Right, then Down: twenty repeats fill the PC's 15-key buffer, which drops
        # the Down, and the worm runs off the field to the right; counted once, the worm
        # turns down after one step and runs off the bottom.
        right, down = [(10, 0)], [(0, 10)]
        for args, pushed, keys, moves in [
                ((), b"\x1b[>1u", b"\x1b[C" * 21 + b"\x1b[B", right * 15),
                (("--held-keys=once",), b"\x1b[>15u",
                 b"\x1b[C" + b"\x1b[1;1:2C" * 20 + b"\x1b[1;1:3C\x1b[B", right + down * 15)]:
            with self.subTest(args=args):
                run = KittyKeyboardRun(80, 25, args=("--display=terminal", *args))
                self.addCleanup(run.close)
                run.wait_output(pushed)
                self.assertTrue(run.wait_for(lambda: "Humbrelt" in run.text()), run.text())
                run.send(keys)
                run.settle(quiet=2.5)  # the head has left the field: the final picture stays
                run.send(b"x")
                self.assertTrue(run.wait_for(lambda: "===Menü===" in run.text()), run.text())
                run.send(b"1")
                run.wait_for(lambda: any("FX1 = " in line for line in run.screen.display))
                run.pump(0.3)
                lines = [line for line in run.screen.display if "FX1 = " in line]
                # The head's corners from the start (251,251) on; the first line is no step.
                at = [(251, 251)] + [tuple(int(v) for v in re.findall(r"= (\d+)", line)[:2])
                                     for line in lines[1:]]
                self.assertEqual([(b[0] - a[0], b[1] - a[1]) for a, b in zip(at, at[1:])], moves,
                                 lines)

    def test_latin2_locale_gets_its_own_charset(self):
        env = self.locale("hu_HU.ISO-8859-2", "hu_HU", "ISO-8859-2")
        # Coloured blanks, one cell of the field two terminal cells wide: 31 rows needed.
        run = self.start(80, 32, env=env, charset="iso-8859-2")
        self.assertTrue(run.wait_for(lambda: "Készítette: Humbrelt" in run.text()), run.text())
        self.assertTrue(run.wait_for(lambda: green_box(run.pixels()) == (50, 50)),
                        green_box(run.pixels()))
        self.assertNotIn("▀", run.text())
        self.reach_menu(run)
        self.assertIn("2. Összegyűjtött izék kiírása.", run.text())
        self.assertIn("3. Új játék.", run.text())
        # The picture asks for room it can be shown in; a letter the charset lacks is near.
        small = self.start(80, 24, env=env, charset="iso-8859-2")
        self.assertTrue(small.wait_for(lambda: "at least 70x31" in small.text()), small.text())

    def test_a_charset_without_a_letter_gets_a_stand_in(self):
        env = self.locale("en_US.ISO-8859-1", "en_US", "ISO-8859-1")
        run = self.start(80, 32, env=env, charset="iso-8859-1")
        self.reach_menu(run)
        self.assertIn("2. Összegyüjtött izék kiírása.", run.text())

    def test_a_utf8_locale_not_installed_still_writes_utf8(self):
        run = self.start(80, 24, env={"LANG": "xx_YY.UTF-8", "LC_ALL": "xx_YY.UTF-8"})
        self.assertTrue(run.wait_for(lambda: green_box(run.pixels()) == (25, 25)))
        self.assertIn("Készítette: Humbrelt", run.text())
        self.assertIn("▀", run.text())

    def test_colorterm_truecolor_gives_the_vga_colours_exactly(self):
        run = self.start(80, 24, env={"COLORTERM": "truecolor"})
        self.assertTrue(run.wait_for(lambda: green_box(run.pixels()) == (25, 25)))
        raw = run.screen.buffer[8][25]
        self.assertEqual(raw.bg, "00aa00")
        self.assertEqual(run.screen.buffer[1][1].bg, "000000")

    def test_direct_colour_black_is_black_not_the_palette(self):
        if subprocess.run(["infocmp", "xterm-direct"], capture_output=True).returncode != 0:
            self.fail("the terminfo entry xterm-direct is missing (Debian package ncurses-term)")
        run = self.start(80, 24, term="xterm-direct")
        self.assertTrue(run.wait_for(lambda: green_box(run.pixels()) == (25, 25)))
        self.assertEqual(run.screen.buffer[1][1].bg, "000000")
        self.assertNotIn(b"\x1b[40m", run.output())
        self.assertNotIn(b"\x1b[30m", run.output())

    def test_monochrome_head_and_item_differ_in_shape(self):
        for term in ("vt100", "vt220"):
            with self.subTest(term=term):
                run = self.start(80, 24, term=term)
                self.assertTrue(run.wait_for(lambda: "Humbrelt" in run.text()), run.text())
                run.send(b"\x1b[C")  # the first step draws the head and the item
                # The head one cell right of (250,250): the dark upper half of a lit cell.
                self.assertTrue(run.wait_for(lambda: run.cell(28, 9)[0] == "▄"), run.text())
                self.assertTrue(run.wait_for(lambda: QUARTERS & set(run.text())), run.text())


if __name__ == "__main__":
    unittest.main()
