#!/usr/bin/env python3
"""End-to-end tests of wormfield's terminal display: the real binary in tmux, its screens
read with capture-pane, its exit status and the terminal settings it leaves behind.

Run one test: WORMFIELD=build/wormfield python3 terminal_e2e.py TerminalEndToEnd.test_menu"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from harness.pane import CREDIT, CREDIT_AT, MENU, MENU_TITLE, Pane, PaneTestCase, listing  # noqa: E402
from harness.pty_run import BINARY, UTF8, PtyRun, bursts  # noqa: E402
from harness.waits import wait_for  # noqa: E402


class TerminalEndToEnd(PaneTestCase):
    def next_step(self, pane):
        """Waits for the worm's next step: the screen changing."""
        before = pane.lines()
        wait_for("the next step", lambda: pane.lines() != before)

    def reach_menu(self, pane):
        """From the start of a game: Esc ends it, one more key closes the graphics."""
        self.assertTrue(pane.shows(*CREDIT_AT, CREDIT), pane.lines())
        pane.keys("Escape")
        pane.keys("x")
        self.assertTrue(pane.shows(20, 5, MENU_TITLE), pane.lines())

    def test_menu_and_reports(self):
        pane = self.start()
        self.assertTrue(pane.shows(*CREDIT_AT, CREDIT), pane.lines())
        self.assertFalse(pane.cursor()[2], "cursor hidden in graphics mode")
        self.reach_menu(pane)
        for column, row, text in MENU:
            self.assertEqual(pane.text_at(column, row, len(text)), text)
        self.assertEqual(pane.cursor(), (31, 11, True))

        pane.keys("2")
        self.assertTrue(pane.shows(20, 10, "Sajnos nem vettél fel egyet sem."), pane.lines())
        pane.keys("x")
        self.assertTrue(pane.shows(20, 11, "Esc. Kilép."))
        pane.keys("1")
        self.assertTrue(wait_for("the listing", lambda: listing(pane) == [(1, 300, 300, 300, 300)],
                                 detail=pane.lines))
        pane.keys("Escape")  # ends the report, not the program
        self.assertTrue(pane.shows(20, 5, MENU_TITLE))
        pane.keys("3")  # a new game
        self.assertTrue(pane.shows(*CREDIT_AT, CREDIT), pane.lines())
        self.reach_menu(pane)
        pane.keys("Escape")
        self.assertEqual(pane.status(), 0)
        self.assert_restored(pane)
        self.assertTrue(pane.cursor()[2], "cursor shown after the program")

    def test_short_game_steered_by_arrows(self):
        pane = self.start()
        self.assertTrue(pane.shows(*CREDIT_AT, CREDIT))
        pane.keys("Right")
        # The head one cell right of (250,250): the upper half of a cell, in the field.
        self.assertTrue(pane.shows(29, 10, "▀"), pane.lines())
        self.next_step(pane)  # one more to the right
        pane.keys("Down")
        self.next_step(pane)  # and one down
        pane.keys("Escape")
        pane.keys("x")
        self.assertTrue(pane.shows(20, 5, MENU_TITLE))
        pane.keys("1")
        entries = wait_for("the listing", lambda: listing(pane))
        self.assertEqual(entries[0], (1, 300, 300, 300, 300))
        self.assertEqual(entries[1], (2, 261, 251, 269, 259))
        self.assertEqual([e[0] for e in entries], list(range(1, len(entries) + 1)))
        moves = [(b[1] - a[1], b[2] - a[2]) for a, b in zip(entries[1:], entries[2:])]
        turn = moves.index((0, 10)) if (0, 10) in moves else len(moves)
        self.assertGreaterEqual(turn, 1, moves)
        self.assertEqual(moves, [(10, 0)] * turn + [(0, 10)] * (len(moves) - turn), moves)
        self.assertGreater(len(moves) - turn, 0, "the worm turned down")
        pane.keys("x", "Escape")
        self.assertEqual(pane.status(), 0)

    def test_running_off_the_field_ends_the_game(self):
        pane = self.start()
        self.assertTrue(pane.shows(*CREDIT_AT, CREDIT))
        pane.keys("Up")  # 11 steps of half a second from (250,250) to y = 140
        self.assertTrue(pane.contains("▀"), pane.lines())
        pane.settle(quiet=2.0, timeout=40.0)  # the worm has left the field
        self.assertEqual(pane.text_at(20, 5, 10), " " * 10, "the final picture stays")
        pane.keys("x")
        self.assertTrue(pane.shows(20, 5, MENU_TITLE), pane.lines())
        pane.keys("1")
        entries = wait_for("the listing", lambda: listing(pane))
        self.assertEqual(entries[-1], (12, 251, 141, 259, 149))
        pane.keys("x", "Escape")
        self.assertEqual(pane.status(), 0)
        self.assert_restored(pane)

    def test_ctrl_c_breaks_off_with_255(self):
        pane = self.start()
        self.assertTrue(pane.shows(*CREDIT_AT, CREDIT))
        pane.keys("Right")
        time.sleep(0.3)
        pane.keys("C-c")
        self.assertEqual(pane.status(), 255)
        self.assert_restored(pane)
        self.assertTrue(pane.contains("^C"), pane.lines())

    def test_signals_restore_the_terminal_and_end_the_program(self):
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGSEGV):
            with self.subTest(signal=number.name):
                pane = Pane()
                try:
                    self.assertTrue(pane.shows(*CREDIT_AT, CREDIT))
                    os.kill(pane.pid(), number)
                    self.assertEqual(pane.status(), 128 + number)
                    self.assert_restored(pane)
                    self.assertTrue(pane.cursor()[2])
                finally:
                    pane.close()

    def test_ctrl_z_suspends_and_resumes(self):
        pane = self.start(interactive_shell=True)
        self.assertTrue(pane.contains("$"))
        pane.keys("cd %s && stty -g > before; TERM=tmux-256color %s --display=terminal"
                  % (pane.dir, BINARY), "Enter")
        self.assertTrue(pane.shows(*CREDIT_AT, CREDIT), pane.lines())
        pane.keys("C-z")
        self.assertTrue(pane.contains("Stopped"), pane.lines())
        pane.keys("stty -g > during", "Enter")
        self.assertTrue(wait_for("stty -g during", lambda: pane.read("during")))
        self.assertEqual(pane.read("before"), pane.read("during"))
        pane.keys("fg", "Enter")
        self.assertTrue(pane.shows(*CREDIT_AT, CREDIT), pane.lines())
        self.reach_menu(pane)
        pane.keys("Escape")
        prompt = lambda: [line for line in pane.lines() if line.strip()][-1] == "$"  # noqa: E731
        self.assertTrue(wait_for("the prompt", prompt, detail=pane.lines))
        pane.keys("echo status=$?; stty -g > after", "Enter")
        self.assertTrue(pane.contains("status=0"), pane.lines())
        self.assertTrue(wait_for("stty -g after", lambda: pane.read("after")))
        self.assertEqual(pane.read("before"), pane.read("after"))

    def test_small_terminal_holds_the_game_until_it_grows(self):
        pane = self.start(width=80, height=24)
        self.assertTrue(pane.contains(CREDIT), pane.lines())
        pane.keys("Right")
        self.assertTrue(pane.contains("▀"))
        pane.resize(40, 10)
        self.assertTrue(pane.contains("Please make the"), pane.lines())
        time.sleep(2.0)  # four steps' time, while the game is held
        pane.resize(80, 24)
        self.assertTrue(pane.contains(CREDIT), pane.lines())
        pane.keys("Escape")
        pane.keys("x")
        # An 80x24 terminal shows the menu's rows 1-24: row 25 is blank.
        self.assertTrue(pane.shows(20, 5, MENU_TITLE), pane.lines())
        self.assertEqual(pane.cursor(), (31, 11, True))
        pane.keys("1")
        entries = wait_for("the listing", lambda: listing(pane))
        self.assertLessEqual(len(entries), 5, "the worm moved while the game was held")
        pane.keys("x")
        self.assertTrue(pane.shows(20, 5, MENU_TITLE))
        pane.resize(79, 24)
        self.assertTrue(pane.contains("at least 80x24"), pane.lines())
        pane.resize(80, 25)
        self.assertTrue(pane.shows(20, 11, "Esc. Kilép."), pane.lines())
        pane.keys("Escape")
        self.assertEqual(pane.status(), 0)
        self.assert_restored(pane)

    def test_keys_help_in_the_rows_the_screen_leaves_free(self):
        graphics = "Arrows steer, any other key stops the worm, Esc ends the game, then a key: menu"
        text = "Menu: 1 coordinate listing, 2 items collected, 3 new game, Esc leaves"

        def help_rows(pane):
            return [(row, line.strip()) for row, line in enumerate(pane.lines(), 1)
                    if "Esc" in line and "Kil" not in line]

        def to_menu(pane):
            self.assertTrue(pane.contains(CREDIT), pane.lines())
            pane.keys("Escape")
            pane.keys("x")
            self.assertTrue(pane.shows(20, 5, MENU_TITLE), pane.lines())

        pane = self.start(width=80, height=30)
        self.assertTrue(pane.shows(1, 30, graphics), pane.lines())
        to_menu(pane)
        self.assertTrue(pane.shows(1, 30, text), pane.lines())
        self.assertEqual(help_rows(pane), [(30, text)])
        # Redrawn at each size: none where the text screen fills the terminal, then back.
        pane.resize(80, 25)
        self.assertTrue(wait_for("the help gone", lambda: help_rows(pane) == [], detail=pane.lines))
        self.assertTrue(pane.shows(20, 11, "Esc. Kilép."))
        pane.resize(100, 40)
        self.assertTrue(pane.shows(1, 40, text), pane.lines())
        pane.keys("3")
        self.assertTrue(pane.shows(1, 40, graphics), pane.lines())
        self.assertEqual(help_rows(pane), [(40, graphics)])
        pane.keys("Escape")
        pane.keys("x")
        pane.keys("Escape")
        self.assertEqual(pane.status(), 0)

        # 80x24: the half-block picture leaves rows below it, the text screen none.
        pane = self.start(width=80, height=24)
        self.assertTrue(pane.shows(1, 24, graphics), pane.lines())
        to_menu(pane)
        self.assertEqual(help_rows(pane), [])
        pane.keys("Escape")
        self.assertEqual(pane.status(), 0)

        # --quiet: none in either mode.
        pane = self.start(width=80, height=30, args=("--display=terminal", "--quiet"))
        self.assertTrue(pane.contains(CREDIT), pane.lines())
        self.assertEqual(help_rows(pane), [])
        to_menu(pane)
        self.assertEqual(help_rows(pane), [])
        pane.keys("Escape")
        self.assertEqual(pane.status(), 0)

    def test_unknown_terminal_type_is_refused(self):
        pane = self.start(width=120, term="no-such-terminal")
        self.assertEqual(pane.status(), 1)
        self.assertTrue(pane.contains("not known"), pane.lines())
        self.assert_restored(pane)

    def test_command_line(self):
        def run(*args, env=None, stdout=subprocess.PIPE):
            return subprocess.run([BINARY, *args], stdin=subprocess.DEVNULL, stdout=stdout,
                                  stderr=subprocess.PIPE, timeout=30, env=env or {**os.environ, **UTF8})

        result = run("--help")
        self.assertEqual(result.returncode, 0)
        for word in (b"--display=terminal", b"Esc", b"Ctrl-C", b"--scale=whole", b"--quiet",
                     b"--held-keys=once", b"--colour-blind"):
            self.assertIn(word, result.stdout)
        result = run("--version")
        self.assertEqual((result.returncode, result.stdout.split()[0]), (0, b"wormfield"))
        # A failed write of the help or version text is an error, as in GNU programs.
        with open("/dev/full", "wb") as full:
            for args in (("--help",), ("-h",), ("--version",)):
                result = run(*args, stdout=full)
                self.assertEqual(result.returncode, 1, args)
                self.assertEqual(result.stderr, b"wormfield: write error: No space left on device\n", args)

        # Wrong arguments: getopt's wording on one line, what was typed made harmless.
        hint = "; try 'wormfield --help'\n"
        for args, message in [
            (("--bogus",), "unrecognized option '--bogus'"),
            (("--display=tv",), "invalid argument 'tv' for '--display'; valid arguments are 'auto', 'window', 'terminal'"),
            (("--display", "tv"), "invalid argument 'tv' for '--display'; valid arguments are 'auto', 'window', 'terminal'"),
            (("--display",), "option '--display' requires an argument"),
            (("--help=x",), "option '--help' doesn't allow an argument"),
            (("--quiet=no",), "option '--quiet' doesn't allow an argument"),
            (("--colour-blind=yes",), "option '--colour-blind' doesn't allow an argument"),
            (("--he",), "option '--he' is ambiguous; possibilities: '--held-keys' '--help'"),
            (("--scale=big",), "invalid argument 'big' for '--scale'; valid arguments are 'fit', 'whole'"),
            (("--scale",), "option '--scale' requires an argument"),
            (("--held-keys=twice",), "invalid argument 'twice' for '--held-keys'; valid arguments are 'repeat', 'once'"),
            (("--held-keys", ""), "invalid argument '' for '--held-keys'; valid arguments are 'repeat', 'once'"),
            (("-x",), "invalid option -- 'x'"),
            (("extra",), "extra operand 'extra'"),
            (("--display=auto", "extra"), "extra operand 'extra'"),
            (("--\x1b]0;owned\x07\x9b",), "unrecognized option '--\\x1b]0;owned\\x07\\x9b'"),
            (("--force",), "--force goes with --record or --render"),
            (("--render=a.gif",), "--render goes with --replay"),
        ]:
            result = run(*(a.encode("latin-1") for a in args))
            self.assertEqual((result.returncode, result.stderr.decode("latin-1")), (2, "wormfield: " + message + hint), args)

        # Not a terminal and no graphical display: a clear line, status 1, at once; every
        # spelling of the option is read as the same choice.
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for args in ((), ("--display=terminal",), ("--display", "terminal"), ("--disp=term",),
                     ("--display", "t"), ("--display=window", "--display=terminal"),
                     ("--scale=whole", "--scale", "fit", "--sc=w"), ("--held-keys=once",),
                     ("--held-keys", "repeat", "--held=o"), ("--quiet",), ("--qu", "--display=t"),
                     ("--colour-blind",), ("--col",)):
            result = run(*args, env={**env, **UTF8})
            self.assertEqual(result.returncode, 1, args)
            self.assertIn(b"not a terminal", result.stderr, args)
            self.assertEqual(len(result.stderr.strip().split(b"\n")), 1, result.stderr)
        result = run("--display=w", env={**env, **UTF8})
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stderr.startswith(b"wormfield: cannot open a window: "), result.stderr)

    def test_bad_records_are_refused_with_one_line_and_the_terminal_untouched(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        def file(name, data):
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(data)
            return path
        existing = file("kept.rec", b"")
        for args, message in [
            (("--replay=" + file("cut.rec", b"WORMREC\x1a\x01\x05"),),
             "cannot replay '%s/cut.rec': truncated record: it ends inside an entry, at byte 10"),
            (("--replay=" + file("new.rec", b"WORMREC\x1a\x09\x03v99"),),
             "cannot replay '%s/new.rec': a record of a newer format (9) than this wormfield reads (1)"),
            (("--replay=" + file("png.rec", b"\x89PNG\r\n\x1a\n"),),
             "cannot replay '%s/png.rec': not a wormfield record"),
            (("--record=" + existing,), "cannot record to '%s/kept.rec': File exists (--force overwrites it)"),
            (("--record=%s/no/such.rec" % folder,), "cannot record to '%s/no/such.rec': No such file or directory"),
        ]:
            run = PtyRun(80, 24, args=("--display=terminal", *args))
            status = run.wait_end()
            run.close()
            self.assertEqual(status, 2, args)
            self.assertEqual(run.output(), ("wormfield: " + message % folder + "\r\n").encode(), args)

    def test_a_step_sends_a_few_cells_not_a_redraw(self):
        run = PtyRun(80, 24)
        self.addCleanup(run.close)
        run.pump(1.0)
        first = sum(len(data) for _, data in run.chunks)
        run.send(b"\x1b[C")  # right
        started = time.monotonic()
        # Steady play, one burst a step, counted from the output whatever the time it takes.
        steps = wait_for("four steps", lambda: run.pump(0.1) or (
            lambda found: found if len(found) >= 4 else None)(bursts(run.chunks, started + 0.8)),
            timeout=40.0, interval=0)
        self.assertGreaterEqual(len(steps), 4, steps)
        self.assertGreater(first, 500, "the first picture is drawn whole")
        self.assertLess(max(steps), 200, steps)


if __name__ == "__main__":
    unittest.main()
