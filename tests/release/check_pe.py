"""Checks a Windows executable's PE header: ASLR and DEP on, and no section
both writable and executable."""

import struct
import sys
import unittest

DYNAMIC_BASE = 0x0040
NX_COMPAT = 0x0100
MEM_EXECUTE = 0x20000000
MEM_WRITE = 0x80000000


def read_pe(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"MZ":
        raise ValueError("not an MZ executable")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    machine, sections, timestamp, _, _, optional_size, characteristics = struct.unpack_from("<HHIIIHH", data, pe + 4)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    dll_characteristics = struct.unpack_from("<H", data, optional + 70)[0]
    table = optional + optional_size
    flags = {}
    for i in range(sections):
        entry = table + 40 * i
        name = data[entry:entry + 8].rstrip(b"\0").decode("ascii", "replace")
        flags[name] = struct.unpack_from("<I", data, entry + 36)[0]
    return {"machine": machine, "magic": magic, "timestamp": timestamp,
            "dll_characteristics": dll_characteristics, "sections": flags}


class PeHeader(unittest.TestCase):
    def test_hardening(self):
        for path in EXES:
            with self.subTest(path=path):
                pe = read_pe(path)
                self.assertTrue(pe["dll_characteristics"] & DYNAMIC_BASE, "ASLR (--dynamicbase) missing")
                self.assertTrue(pe["dll_characteristics"] & NX_COMPAT, "DEP (--nxcompat) missing")
                both = [n for n, f in pe["sections"].items() if f & MEM_WRITE and f & MEM_EXECUTE]
                self.assertEqual(both, [], "sections both writable and executable")
                self.assertEqual(pe["timestamp"], 0, "a build time in the header makes builds differ")


if __name__ == "__main__":
    EXES = sys.argv[1:]
    unittest.main(argv=sys.argv[:1], verbosity=2)
