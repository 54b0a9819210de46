"""End-to-end harness: runs the Windows build of Quenvar under Wine on a
private X display and looks at it from the inside with the probe program.

Configuration comes from the environment (CTest sets it):
  QUENVAR_E2E_APP_DIR    folder with quenvar.exe, in.reg, out.reg (or several, ':'-separated)
  QUENVAR_E2E_TOOLS_DIR  folder with probe.exe and tor.exe, the relay double (likewise)
  QUENVAR_E2E_WINE       Wine loader; by default /usr/lib/wine/wine for a 32-bit
                         program, /usr/lib/wine/wine64 for a 64-bit one
  QUENVAR_E2E_WORK       work folder (Wine prefix, per-test copies, screenshots)
  QUENVAR_E2E_NATIVE_TOOLS_DIR  folder with a probe.exe of the host's own
                         architecture: the harness looks through it where
                         32-bit programs are emulated (optional)
  QUENVAR_E2E_TIME_SCALE factor on every time limit of the harness (default 1)
  QUENVAR_E2E_EMULATE    1: --i386 emulates even where the kernel runs 32-bit code

Command line:
  harness.py --list MODULE     print the test ids of MODULE, one a line
  harness.py --prepare         create the shared Wine prefix if it is missing
  harness.py --cleanup         end what a killed run left running in the prefix
  harness.py --i386 ARGS...    run "python3 ARGS..." where 32-bit programs run:
                               directly where the kernel runs them (unless
                               QUENVAR_E2E_EMULATE=1), else in a private user
                               namespace whose binfmt_misc hands every i386
                               ELF to qemu-i386-static
  harness.py --loopback-only ARGS...  run "python3 ARGS..." in a network
                               namespace that holds loopback alone (the real
                               Tor client's suites; tor_network.py refuses to
                               start a tor anywhere else)

Where 32-bit programs are emulated, Wine's own services run natively from a
64-bit prefix and each 32-bit Windows program (and its Wine loader) under qemu;
the loader folder is a private copy beside the prefix, with Debian's 32-bit
preloader unpacked into it, since the plain 32-bit loader hangs under qemu.
"""

import sys
import unittest

from common import HERE
from display import cleanup
from emulation import exec_i386, exec_i386_inside
from loopback_world import exec_loopback_only, run_loopback_only_inside
from prefix import ensure_prefix
from wine_config import Config


def list_tests(module):
    sys.path.insert(0, HERE)
    suite = unittest.defaultTestLoader.loadTestsFromName(module)

    def walk(s):
        for t in s:
            if isinstance(t, unittest.TestSuite):
                yield from walk(t)
            else:
                yield t.id()
    for tid in walk(suite):
        print(tid)


def main(argv):
    if len(argv) == 3 and argv[1] == "--list":
        list_tests(argv[2])
        return 0
    if len(argv) == 2 and argv[1] == "--prepare":
        ensure_prefix(Config())
        return 0
    if len(argv) == 2 and argv[1] == "--cleanup":
        cleanup(Config())
        return 0
    if len(argv) >= 3 and argv[1] == "--i386":
        exec_i386(argv[2:])
    if len(argv) >= 4 and argv[1] == "--i386-inside":
        exec_i386_inside(argv[2], argv[3:])
    if len(argv) >= 3 and argv[1] == "--loopback-only":
        exec_loopback_only(argv[2:])
    if len(argv) >= 3 and argv[1] == "--loopback-only-inside":
        return run_loopback_only_inside(argv[2:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
