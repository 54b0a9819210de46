"""What every part of the harness shares: its folder, the time scale on
every limit, its error, and running a command into a log."""

import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))

# Every limit in time is multiplied by this: emulation runs programs slower.
TIME_SCALE = float(os.environ.get("QUENVAR_E2E_TIME_SCALE") or 1)


class HarnessError(RuntimeError):
    pass


def run_logged(args, env, log, timeout, cwd=None):
    """Runs a command to its end with its output in a file, never in a pipe."""
    with open(log, "ab") as out:
        r = subprocess.run(args, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                           stderr=subprocess.STDOUT, timeout=timeout)
    return r.returncode


def loader_runs(path):
    try:
        r = subprocess.run([path, "--version"], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
        return r.returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False
