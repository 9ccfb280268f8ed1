"""What the end-to-end tests, the benchmarks and scripts/screenshots share to run the real
program and read what it shows: waits (waits), a private X server (xserver), screenshots
and the PC's picture read from them (shots, pictures), pseudo-terminal runs (pty_run),
tmux panes (pane) and CPU readings (cpu)."""
