"""What the tests of the hosts on the desktop (the terminal's and the
window's) share: a power-supply folder written as the kernel shows one, and
the wait for what the program shows."""

import os
import time

WAIT_S = 20  # generous: the machine may be busy, and nothing here is timed


def write_battery(supplies, level, charging=False):
    """A battery at level percent and the charger, in the folder supplies;
    each file replaced whole, so that a reading never sees half of one."""
    files = {
        "BAT0/type": "Battery\n",
        "BAT0/capacity": "%d\n" % level,
        "BAT0/status": "Charging\n" if charging else "Discharging\n",
        "AC/type": "Mains\n",
        "AC/online": "1\n" if charging else "0\n",
    }
    for name, text in files.items():
        path = os.path.join(supplies, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path + ".new", "w") as f:
            f.write(text)
        os.rename(path + ".new", path)


def wait_for(condition, timeout=WAIT_S):
    """condition()'s value once it is true, or its last one when timeout
    seconds have gone."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.05)
