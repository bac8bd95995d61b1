"""Waiting for a program to catch a signal before sending it."""
import time


def wait_for_handler(pid, sig):
    """Waits until the process catches `sig`: before that (program start-up) the
    default action would end it."""
    bit = 1 << (sig - 1)
    for _ in range(2000):
        try:
            with open(f"/proc/{pid}/status") as f:
                caught = next(l for l in f if l.startswith("SigCgt:")).split()[1]
        except (OSError, StopIteration):
            return
        if int(caught, 16) & bit:
            return
        time.sleep(0.001)
