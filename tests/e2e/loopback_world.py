"""The world of the real-Tor suites: a network namespace that holds nothing
but loopback, with its own process ids, so that no tor started in it can
reach another machine and none outlives the suite; where nothing listens on
the ports a test names as closed, a connection is refused as Windows
refuses it (tor_network.refuse_late)."""

import os
import subprocess
import sys

from common import HERE
from tor_network import CLOSED_PORTS, CLOSED_PORTS_TABLE, refuse_late, require_loopback_only


def exec_loopback_only(args):
    """Replaces this process with "python3 ARGS" in a namespace of its own;
    every process in it ends with its first one."""
    os.execvp("unshare", ["unshare", "--net", "--pid", "--fork", "--kill-child", "--mount-proc",
                          "--", sys.executable, "-B", os.path.join(HERE, "harness.py"),
                          "--loopback-only-inside"] + args)


def run_loopback_only_inside(args):
    """As the namespace's first process: brings loopback up, checks that it is
    alone, runs "python3 ARGS" and reaps every orphan (a tor of the network,
    Wine's server) until that ends; returns its exit code."""
    subprocess.run(["ip", "link", "set", "lo", "up"], stdin=subprocess.DEVNULL, check=True,
                   timeout=10)
    require_loopback_only()
    # Here, before any user namespace of the suite's own, where nft may act.
    refuse_late(CLOSED_PORTS_TABLE, CLOSED_PORTS)
    child = os.fork()
    if child == 0:
        os.execv(sys.executable, [sys.executable, "-B"] + args)
    while True:
        pid, status = os.wait()
        if pid == child:
            code = os.waitstatus_to_exitcode(status)
            return code if code >= 0 else 128 - code
