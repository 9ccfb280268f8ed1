#!/usr/bin/env python3
"""End-to-end tests of wormfield's terminal display under faults: its input closing, random
bytes typed for seconds, a terminal resized to tiny and back during a game, sizes no
terminal has, sizes left in the environment, signals, and terminals it cannot use. Each run
must end in an orderly way, never hang, and leave the terminal as it was.

Run one test: WORMFIELD=build/wormfield python3 terminal_faults.py TerminalFaults.test_hangup
The random bytes are drawn from WORMFIELD_E2E_SEED (a fixed seed by default), which every
failure message of that test names."""

import os
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time
import tty
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from harness.pane import CREDIT, CREDIT_AT, MENU, MENU_TITLE, PaneTestCase, listing  # noqa: E402
from harness.pty_run import BINARY, UTF8, PtyRun  # noqa: E402
from harness.waits import Failed, wait_for  # noqa: E402

INPUT_CLOSED = "wormfield: the terminal's input has closed"
CTRL_C, CTRL_Z, ESC = 0x03, 0x1A, 0x1B


def pty_program(columns=80, rows=24, env=None, open_files=None, term="xterm-256color",
                ignore_hangup=False, stderr_closed=False):
    """wormfield on a pseudo-terminal of its own of the given size, its stderr in a pipe (or
    closed), started with `env` added to the environment, at most `open_files` descriptors,
    and SIGHUP ignored if asked (as under a parent that ignores it: it stays ignored)."""
    def before_exec():
        if stderr_closed:
            os.close(2)
        if open_files is not None:  # counted from the three standard ones, whatever was inherited
            os.closerange(3, resource.getrlimit(resource.RLIMIT_NOFILE)[0])
            resource.setrlimit(resource.RLIMIT_NOFILE, (open_files, open_files))
        if ignore_hangup:
            signal.signal(signal.SIGHUP, signal.SIG_IGN)
    return PtyRun(columns, rows, term, environ={**os.environ, **UTF8, **(env or {})},
                  before_exec=before_exec, stderr=True)


def random_keys(rng, length):
    """Random bytes as a burst of typing. Ctrl-C (Ctrl-Break, ending the program with 255)
    and Ctrl-Z (suspend) are left out, and a burst never ends in Esc: a lone Esc would be
    the Esc key, which may leave the program from the menu. An Esc inside a burst begins a
    sequence, as a terminal's keys send them."""
    data = bytearray(rng.choice([b for b in range(256) if b not in (CTRL_C, CTRL_Z)])
                     for _ in range(length))
    if data[-1] == ESC:
        data[-1] = ord("x")
    return bytes(data)


def play(program, steps):
    """Plays the steps, (bytes to send, output to wait for) pairs: with no output named, it
    reads past the escape delay, so that the next key is its own."""
    for data, expect in steps:
        since = len(program.chunks) if data else 0  # shown in answer to what was sent
        if data:
            program.send(data)
        if expect is None:
            program.pump(0.3)
        else:
            program.wait_output(expect, since)


class TerminalFaults(PaneTestCase):
    def assert_restored(self, pane):
        """The terminal's settings as before the program, and its screen as a fresh pane's:
        the normal screen, the cursor shown, the keypad and cursor keys in normal mode."""
        super().assert_restored(pane)
        modes = ("alternate_on", "cursor_flag", "keypad_flag", "keypad_cursor_flag", "mouse_any_flag")
        shown = pane.tmux("display", "-p", " ".join("#{%s}" % m for m in modes)).split()
        self.assertEqual(dict(zip(modes, shown)), dict(zip(modes, "01000")))

    def assert_consistent_listing(self, pane, context=""):
        """The listing on the screen: numbered without a gap, one cell between neighbours."""
        entries = wait_for("the listing", lambda: listing(pane))
        self.assertTrue(entries, "no listing %s%s" % (context, pane.lines()))
        numbers = [e[0] for e in entries]
        self.assertEqual(numbers, list(range(numbers[0], numbers[0] + len(numbers))), context)
        moves = {(b[1] - a[1], b[2] - a[2]) for a, b in zip(entries, entries[1:]) if a[0] > 1}
        self.assertLessEqual(moves, {(10, 0), (-10, 0), (0, 10), (0, -10)}, context)
        return entries

    def type_randomly(self, pane, rng, seconds, context):
        """Random bytes, 64 at a time, as fast as tmux takes them; the program must keep up
        and stay alive."""
        typed, end = 0, time.monotonic() + seconds
        while time.monotonic() < end:
            pane.type_bytes(random_keys(rng, 64))
            typed += 64
        self.assertIsNone(pane.read("status"), "the program ended %s%s" % (context, pane.lines()))
        return typed

    def back_to_menu(self, pane, context):
        """From wherever the typing left the program, with keys safe in every state: 'x'
        stops the worm, closes a report or a game's final picture and is nothing in the
        menu; Esc is sent only while the screen at rest shows a game."""
        for _ in range(8):
            try:
                lines = pane.settle(timeout=3.0)
            except Failed:  # the worm runs
                lines = None
            screen = "\n".join(lines or [])
            if MENU_TITLE in screen and "Esc. Kilép." in screen:
                return
            if lines is not None and CREDIT in screen:
                pane.keys("Escape")  # ends the stopped game, or closes its final picture
            pane.keys("x")
        self.fail("never back in the menu %s%s" % (context, pane.lines()))

    # -----------------------------------------------------------------------------------
    # Random typing

    def test_random_bytes_typed_for_seconds(self):
        """Seconds of random bytes, into a running game and then into the menu, wherever
        they lead (reports, new games): nothing crashes, the keys still work afterwards, the
        last game's listing is whole, and Esc ends the program cleanly. The bytes repeat
        with the seed; where they land in the game's time does not."""
        seed = int(os.environ.get("WORMFIELD_E2E_SEED", "1990"))
        rng = random.Random(seed)
        context = "(WORMFIELD_E2E_SEED=%d) " % seed
        pane = self.start()
        self.assertTrue(pane.contains(CREDIT), pane.lines())
        pane.keys("Right")
        self.assertTrue(pane.shows(29, 10, "▀"), pane.lines())
        self.type_randomly(pane, rng, 3.0, context)
        self.back_to_menu(pane, context)
        self.type_randomly(pane, rng, 2.0, context)
        self.back_to_menu(pane, context)

        pane.keys("1")
        self.assert_consistent_listing(pane, context)
        pane.keys("x")
        self.assertTrue(pane.shows(20, 11, "Esc. Kilép."), context + str(pane.lines()))
        pane.keys("Escape")
        self.assertEqual(pane.status(), 0, context + str(pane.lines()))
        self.assert_restored(pane)

    def test_a_flood_of_input_starves_nothing(self):
        """A megabyte of input as fast as the terminal takes it, of sequences that are no
        keys, into a running game: the worm goes on stepping all the while, memory stays
        flat, and a Ctrl-C after the flood ends the program with 255."""
        program = pty_program()
        self.addCleanup(program.close)
        self.assertTrue(program.wait_output(b"Humbrelt"))
        program.send(b"\x1b[C", pause=0.3)  # the worm runs: every step writes
        with open("/proc/%d/status" % program.pid) as f:
            before = int(next(l for l in f if l.startswith("VmRSS:")).split()[1])
        flooding = threading.Event()
        flooding.set()
        sent = [0]

        def flood():
            chunk = b"\x1b[9999z" * 4096  # a control sequence no key sends, dropped whole
            while flooding.is_set():
                try:
                    sent[0] += os.write(program.master, chunk)
                except OSError:
                    return
        writer = threading.Thread(target=flood)
        writer.start()
        try:
            wait_for("the flood under way", lambda: sent[0] > 1 << 16)
            mark, sent_at_mark = len(program.chunks), sent[0]

            def flooded_while_stepping():
                program.pump(0.1)
                return sent[0] - sent_at_mark > 1 << 20 and program.output(mark)
            # However slow the machine, a megabyte of flood is taken in and a step drawn
            # meanwhile; a reader that never returns draws nothing and times out here.
            wait_for("a step drawn while a megabyte floods in", flooded_while_stepping,
                     timeout=45.0)
            with open("/proc/%d/status" % program.pid) as f:
                after = int(next(l for l in f if l.startswith("VmRSS:")).split()[1])
        finally:
            flooding.clear()
            writer.join()
        self.assertLess(after - before, 8 * 1024, "memory grew by %d KiB" % (after - before))
        os.write(program.master, b"\x03")
        self.assertEqual(program.finish(), (255, ""))

    # -----------------------------------------------------------------------------------
    # Resizing

    def test_resized_to_tiny_and_back_during_a_game(self):
        """A running game through a tiny terminal, back to 80x24, to 120x40 and a burst of
        sizes: it holds while too small, each size is drawn afresh at once, and the worm's
        steps go on one cell at a time with no catching up for the time it was held."""
        pane = self.start(width=80, height=24)

        def credit():
            """Where the credit line stands (column, row from 1), and how often it is shown."""
            lines = pane.lines()
            places = [(line.index(CREDIT) + 1, row + 1) for row, line in enumerate(lines) if CREDIT in line]
            return places[0] if len(places) == 1 else len(places)

        def credit_shown(where):
            """Waits until the credit line is shown once, at a place `where` accepts."""
            return wait_for("the credit line in its place",
                            lambda: isinstance(credit(), tuple) and where(credit()))

        self.assertTrue(pane.contains(CREDIT), pane.lines())
        at_80x24 = credit()
        pane.keys("Right")
        started = time.monotonic()
        self.assertTrue(pane.contains("▀"), pane.lines())
        time.sleep(0.6)

        held_from = time.monotonic()
        pane.resize(10, 5)
        self.assertTrue(pane.contains("Please", timeout=2.0), pane.lines())
        time.sleep(0.7)
        pane.resize(1, 1)
        time.sleep(0.8)
        pane.resize(80, 24)
        held = time.monotonic() - held_from
        self.assertTrue(credit_shown(lambda at: at == at_80x24), pane.lines())
        time.sleep(0.6)

        pane.resize(120, 40)  # a larger picture, laid out afresh
        self.assertTrue(credit_shown(lambda at: at != at_80x24), pane.lines())
        time.sleep(0.6)

        for width, height in ((10, 5), (120, 40), (20, 8), (200, 60), (80, 24)):
            pane.resize(width, height)
        self.assertTrue(credit_shown(lambda at: at == at_80x24), pane.lines())
        walked = pane.lines()
        # The worm walks on: its next step changes the screen (a redraw at the same size
        # does not).
        self.assertTrue(wait_for("a step after the resizes", lambda: pane.lines() != walked))
        pane.keys("Escape")
        ran = time.monotonic() - started - held

        pane.keys("x")
        self.assertTrue(pane.shows(20, 11, "Esc. Kilép."), pane.lines())
        pane.keys("1")
        entries = self.assert_consistent_listing(pane)
        self.assertEqual({(b[1] - a[1], b[2] - a[2]) for a, b in zip(entries[1:], entries[2:])},
                         {(10, 0)}, entries)
        # A step a half second from the key on, none while held: never more (a busy machine
        # only makes fewer).
        steps = len(entries) - 1
        self.assertLessEqual(steps, ran / 0.5 + 1.5, (ran, held, entries))
        pane.keys("x")
        self.assertTrue(pane.shows(20, 11, "Esc. Kilép."), pane.lines())
        pane.keys("Escape")
        self.assertEqual(pane.status(), 0)
        self.assert_restored(pane)

    # -----------------------------------------------------------------------------------
    # Sizes and refusals

    def play_to_the_end(self, program, context):
        """From the first picture: Esc ends the game, a key shows the menu, Esc leaves."""
        self.assertTrue(program.wait_output(b"Humbrelt"), context)
        since = len(program.chunks)
        program.send(b"\x1b", pause=0.3)
        program.send(b"x", pause=0.3)
        self.assertTrue(program.wait_output(MENU_TITLE.encode(), since), context)
        program.send(b"\x1b", pause=0.3)

    def test_absurd_terminal_sizes(self):
        """Whatever size the terminal reports, at the start or on a resize, the picture is
        drawn and the game plays to its end (what such a size costs, make bench shows)."""
        for columns, rows in ((10000, 10000), (32767, 32767), (32768, 32768), (65535, 65535),
                              (65535, 1), (1, 65535)):
            with self.subTest(size=(columns, rows)):
                program = pty_program(columns, rows)
                self.addCleanup(program.close)
                if rows == 1 or columns == 1:  # held, asking for more (a letter a row when 1 wide)
                    self.assertTrue(program.wait_output(b"(it is 65535x1)." if columns > 1 else b"P"))
                    program.resize(80, 24)
                self.play_to_the_end(program, (columns, rows))
                self.assertEqual(program.finish(), (0, ""))

        # A terminal that reports no size has the one its description gives, as absurd.
        entries = tempfile.mkdtemp(prefix="wormfield-terminfo-")
        self.addCleanup(shutil.rmtree, entries, True)
        with open(os.path.join(entries, "huge.src"), "w") as f:
            f.write("wormfield-huge|a terminal of no size of its own,\n"
                    "\tuse=xterm-256color, cols#40000, lines#40000,\n")
        subprocess.run(["tic", "-x", "-o", entries, os.path.join(entries, "huge.src")], check=True)
        program = pty_program(0, 0, env={"TERMINFO": entries}, term="wormfield-huge")
        self.addCleanup(program.close)
        self.play_to_the_end(program, "a terminal of no size of its own")
        self.assertEqual(program.finish(), (0, ""))

        program = pty_program(80, 24)
        self.addCleanup(program.close)
        self.assertTrue(program.wait_output(b"Humbrelt"))
        for columns, rows in ((65535, 65535), (40000, 3), (80, 24), (32768, 100)):
            since = len(program.chunks)
            program.resize(columns, rows)
            # A terminal too low is told its own size, not the one composed.
            expected = b"(it is 40000x3)." if rows < 16 else b"Humbrelt"
            self.assertTrue(program.wait_output(expected, since), (columns, rows))
        self.play_to_the_end(program, "after the resizes")
        self.assertEqual(program.finish(), (0, ""))

    def test_the_size_comes_from_the_terminal_not_the_environment(self):
        """COLUMNS and LINES left over from another terminal change nothing: the picture and
        the menu are laid out for the terminal's own 80x25."""
        sizes = (("120", "40"), ("60", "20"), ("40000", "40000"))
        panes = [(size, self.start(env={"COLUMNS": size[0], "LINES": size[1]})) for size in sizes]
        for size, pane in panes:
            with self.subTest(COLUMNS=size[0], LINES=size[1]):
                self.assertTrue(pane.shows(*CREDIT_AT, CREDIT), pane.lines())
                pane.keys("Escape")
                pane.keys("x")
                self.assertTrue(pane.shows(20, 5, MENU_TITLE), pane.lines())
                for column, row, text in MENU:
                    self.assertEqual(pane.text_at(column, row, len(text)), text)
                self.assertEqual(pane.cursor(), (31, 11, True))
                pane.keys("Escape")
                self.assertEqual(pane.status(), 0)

    def test_a_refused_start_says_why_and_leaves_the_terminal_alone(self):
        """A terminal that cannot be used is refused with its real reason, the terminal's
        type made harmless, and nothing written to the terminal or changed in its settings."""
        refused = "wormfield: cannot use the terminal: "
        cases = [
            # how it is started, what stderr says
            (dict(term="dumb"), refused + "the terminal type 'dumb' cannot place the cursor\n"),
            (dict(term="no-such-terminal"), refused + "the terminal type 'no-such-terminal' is not known\n"),
            (dict(term="\x1b]0;owned\x07"), refused + "the terminal type '\\x1b]0;owned\\x07' is not known\n"),
            (dict(open_files=4), refused + "cannot make a pipe: Too many open files\n"),
            (dict(open_files=5), refused + "cannot read the terminal's description: Too many open files\n"),
        ]
        master, slave = os.openpty()
        fresh = termios.tcgetattr(slave)  # the settings every new terminal starts with
        os.close(master)
        os.close(slave)
        for how, message in cases:
            with self.subTest(**how):
                program = pty_program(**how)
                self.addCleanup(program.close)
                self.assertEqual(program.finish(), (1, message))
                self.assertEqual(program.output(), b"")
                self.assertEqual(program.settings, fresh)

    def test_a_closed_stderr_is_opened_on_dev_null(self):
        """Started with stderr closed, the program has it on /dev/null, not on the pipe that
        wakes it for signals, and plays to the end of the menu."""
        program = pty_program(stderr_closed=True)
        self.addCleanup(program.close)
        self.assertTrue(program.wait_output(b"Humbrelt"))
        self.assertEqual(os.readlink("/proc/%d/fd/2" % program.pid), "/dev/null")
        program.resize(100, 30)  # a signal through the wake-up pipe
        os.kill(program.pid, signal.SIGWINCH)
        program.send(b"\x1b", pause=0.3)
        mark = len(program.chunks)
        program.send(b"x", pause=0.3)
        self.assertTrue(program.wait_output("===Men".encode(), since=mark))
        program.send(b"\x1b", pause=0.3)
        self.assertEqual(program.finish(), (0, ""))

    def test_out_of_memory_gives_the_terminal_back(self):
        """A kitty picture as large as a terminal of 65000 pixels allows, with too little
        memory to encode it: the terminal is given back whole and one line says why."""
        with open(BINARY, "rb") as binary:
            if b"libasan" in binary.read():
                self.skipTest("the sanitizers need more address space than any limit leaves")
        master, slave = os.openpty()
        fresh = termios.tcgetattr(slave)
        os.close(master)
        os.close(slave)

        def little_memory():
            resource.setrlimit(resource.RLIMIT_AS, (50 << 20, 50 << 20))
        program = PtyRun(1000, 400, args=("--display=terminal", "--graphics=kitty"),
                         environ={**os.environ, **UTF8}, cell=(65, 163),
                         before_exec=little_memory, stderr=True)
        self.addCleanup(program.close)
        self.assertEqual(program.finish(), (1, "wormfield: out of memory\n"))
        self.assertIn(b"\x1b[?1049l", program.output(), "the normal screen not given back")
        self.assertEqual(program.settings, fresh)

    # -----------------------------------------------------------------------------------
    # Signals

    def test_every_ending_signal_gives_the_terminal_back(self):
        """Signals whose default ends the process, sent during a game, each to a run of its
        own: the terminal is given back (settings, normal screen, cursor, keypad) and the
        program ends by that signal, as it would have without the terminal."""
        names = ("SIGPIPE", "SIGUSR1", "SIGUSR2", "SIGALRM", "SIGXCPU", "SIGXFSZ", "SIGVTALRM",
                 "SIGPROF", "SIGPOLL", "SIGPWR", "SIGSTKFLT", "SIGTRAP", "SIGSYS")
        numbers = [getattr(signal, name) for name in names]
        numbers += [signal.SIGRTMIN, signal.SIGRTMIN + 7, signal.SIGRTMAX]
        panes = [(number, self.start()) for number in numbers]  # side by side: they start at once
        for number, pane in panes:
            self.assertTrue(pane.contains(CREDIT), (number, pane.lines()))
            os.kill(pane.pid(), number)
        for number, pane in panes:
            with self.subTest(signal=number):
                self.assertEqual(pane.status(), 128 + number)
                self.assert_restored(pane)

    # -----------------------------------------------------------------------------------
    # Input closed

    def test_hangup(self):
        """The terminal hangs up (a dropped ssh connection, a closed terminal window): the
        program ends whether it gets SIGHUP or, ignoring it, reads the end of its input
        (how soon, and the CPU the run took, make bench measures)."""
        start = [(None, b"Humbrelt")]
        menu = start + [(b"\x1b", None), (b"x", b"===Men")]
        running = start + [(b"\x1b[C", None)]
        cases = [
            # what happens, steps before the hangup, SIGHUP ignored, exit status or signal, stderr
            ("SIGHUP in a running game", running, False, -signal.SIGHUP, ""),
            ("end of input in a running game", running, True, 1, INPUT_CLOSED + "\n"),
            ("end of input in the menu", menu, True, 1, INPUT_CLOSED + "\n"),
        ]
        for name, steps, ignore_hangup, expected, stderr in cases:
            with self.subTest(name):
                program = pty_program(ignore_hangup=ignore_hangup)
                self.addCleanup(program.close)
                play(program, steps)
                program.hang_up()
                status, err = program.finish()
                self.assertIsNotNone(status, "still running 20 s after the hangup")
                self.assertEqual(status, expected)
                self.assertEqual(err, stderr)

    def test_input_closed_while_the_display_stays(self):
        """Keys from a terminal other than the one the program draws on: when that one
        closes during a game, the program ends with one clear line and the terminal it drew
        on is as it was. Keys from a file that is no terminal are refused at the start."""
        master, slave = os.openpty()
        tty.setraw(slave)  # the program sets up only the terminal it draws on
        still_open = {master, slave}
        self.addCleanup(lambda: [os.close(fd) for fd in still_open])
        pane = self.start(stdin=os.ttyname(slave))
        self.assertTrue(pane.contains(CREDIT), pane.lines())
        os.close(slave)
        still_open.remove(slave)
        os.write(master, b"\x1b[C")  # right: the worm runs
        self.assertTrue(pane.shows(29, 10, "▀"), pane.lines())
        time.sleep(0.7)
        os.close(master)
        still_open.remove(master)
        self.assertEqual(pane.status(), 1, pane.lines())
        self.assertTrue(pane.contains(INPUT_CLOSED), pane.lines())
        self.assert_restored(pane)

        pane = self.start(stdin="/dev/null")
        self.assertEqual(pane.status(), 1)
        self.assertTrue(pane.contains("not a terminal"), pane.lines())
        self.assert_restored(pane)


if __name__ == "__main__":
    unittest.main()
