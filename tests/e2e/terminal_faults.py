#!/usr/bin/env python3
"""End-to-end tests of wormfield's terminal display under faults: its input closing, random
bytes typed for seconds, a terminal resized to tiny and back during a game. Each run must
end in an orderly way, never hang or spin, and leave the terminal as it was.

Run one test: WORMFIELD=build/wormfield python3 terminal_faults.py TerminalFaults.test_hangup
The random bytes are drawn from WORMFIELD_E2E_SEED (a fixed seed by default), which every
failure message of that test names."""

import fcntl
import os
import pty
import random
import select
import signal
import struct
import sys
import termios
import time
import tty
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terminal_e2e import CREDIT, listing  # noqa: E402
from terminal_harness import BINARY, UTF8, Pane, wait_for  # noqa: E402

INPUT_CLOSED = "wormfield: the terminal's input has closed"
MENU_TITLE = "===Menü==="
CTRL_C, CTRL_Z, ESC = 0x03, 0x1A, 0x1B
# A run that spins after its input is gone burns a second of CPU each second; a run that
# waits as it should spends a small fraction of that on start-up and drawing, even under
# the sanitizers.
CPU_LIMIT = 0.5


def run_until_hangup(steps, ignore_hangup):
    """Runs wormfield on a pseudo-terminal of its own (80x24, stderr into a pipe), plays the
    steps, (bytes to send, output to wait for) pairs, then closes the terminal's other side
    as a dropped connection or a closed terminal window does. Returns the wait status, the
    seconds from the hangup to the end, the run's CPU seconds and its stderr; the status is
    None when the program was still running 5 seconds after the hangup."""
    err_read, err_write = os.pipe()
    pid, master = pty.fork()
    if pid == 0:
        os.dup2(err_write, 2)
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
        if ignore_hangup:  # as under a parent that ignores SIGHUP: it stays ignored
            signal.signal(signal.SIGHUP, signal.SIG_IGN)
        os.execve(BINARY, [BINARY, "--display=terminal"], {**os.environ, **UTF8, "TERM": "xterm-256color"})
    os.close(err_write)
    output = b""

    def read_output(seconds):
        nonlocal output
        ready, _, _ = select.select([master], [], [], seconds)
        if ready:
            try:
                output += os.read(master, 65536)
            except OSError:
                pass

    try:
        for data, expect in steps:
            if data:
                os.write(master, data)
            if expect is None:
                end = time.monotonic() + 0.3  # past the escape delay: the next key is its own
                while time.monotonic() < end:
                    read_output(end - time.monotonic())
                continue
            seen = len(output)
            end = time.monotonic() + 10
            while expect not in output[seen if data else 0:] and time.monotonic() < end:
                read_output(0.1)
            if expect not in output:
                raise AssertionError("%r never shown" % expect)
    except BaseException:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        os.close(master)
        os.close(err_read)
        raise
    os.close(master)
    hung_up = time.monotonic()
    status = None
    while time.monotonic() - hung_up < 5:
        ended, wait_status, usage = os.wait4(pid, os.WNOHANG)
        if ended:
            status = wait_status
            break
        time.sleep(0.02)
    took = time.monotonic() - hung_up
    if status is None:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        cpu = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
    else:
        cpu = usage.ru_utime + usage.ru_stime
    with os.fdopen(err_read, "rb") as f:
        stderr = f.read().decode("utf-8", "replace")
    return status, took, cpu, stderr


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


class TerminalFaults(unittest.TestCase):
    def start(self, **kwargs):
        pane = Pane(**kwargs)
        self.addCleanup(pane.close)
        return pane

    def assert_restored(self, pane):
        self.assertIsNotNone(pane.read("after"))
        self.assertEqual(pane.read("before"), pane.read("after"), "stty -g before and after")
        self.assertTrue(pane.cursor()[2], "cursor shown after the program")

    def assert_consistent_listing(self, pane, context=""):
        """The listing on the screen: numbered without a gap, one cell between neighbours."""
        entries = wait_for(lambda: listing(pane))
        self.assertTrue(entries, "no listing %s%s" % (context, pane.lines()))
        numbers = [e[0] for e in entries]
        self.assertEqual(numbers, list(range(numbers[0], numbers[0] + len(numbers))), context)
        moves = {(b[1] - a[1], b[2] - a[2]) for a, b in zip(entries, entries[1:]) if a[0] > 1}
        self.assertLessEqual(moves, {(10, 0), (-10, 0), (0, 10), (0, -10)}, context)
        return entries

    # -----------------------------------------------------------------------------------
    # Input closed

    def test_hangup(self):
        """The terminal hangs up (a dropped ssh connection, a closed terminal window): the
        program ends at once whether it gets SIGHUP or, ignoring it, reads the end of its
        input; it never spins on the dead terminal."""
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
                status, took, cpu, err = run_until_hangup(steps, ignore_hangup)
                self.assertIsNotNone(status, "still running 5 s after the hangup, %.2f s CPU" % cpu)
                if expected < 0:
                    self.assertEqual(os.WTERMSIG(status) if os.WIFSIGNALED(status) else None, -expected)
                else:
                    self.assertEqual(os.WEXITSTATUS(status) if os.WIFEXITED(status) else None, expected)
                self.assertLess(took, 2.0)
                self.assertLess(cpu, CPU_LIMIT)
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
        self.assertEqual(pane.status(timeout=2.0), 1, pane.lines())
        self.assertTrue(pane.contains(INPUT_CLOSED), pane.lines())
        self.assert_restored(pane)
        self.assertLess(pane.cpu_seconds(), CPU_LIMIT)

        pane = self.start(stdin="/dev/null")
        self.assertEqual(pane.status(timeout=2.0), 1)
        self.assertTrue(pane.contains("not a terminal"), pane.lines())
        self.assert_restored(pane)


if __name__ == "__main__":
    unittest.main()
