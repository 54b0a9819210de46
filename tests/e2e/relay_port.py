"""The relay's port: each test's own, written into its in.reg and played by
the relay double."""

import os
import random
import socket


SHIPPED_RELAY = "127.0.0.1:9050"


# Below them the private Tor network's fixed ports.
_LOWEST_HANDED_OUT = 10000
_handed_out = set()


def _ephemeral_floor():
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return 32768


def free_port():
    """A port nothing listens on now, and one no outgoing connection takes
    before its listener binds it: a port the kernel hands out for bind(0)
    or connect() can be some socket's own port again by then. Wine's sockets
    are the host's."""
    top = _ephemeral_floor()
    while True:
        port = random.randrange(_LOWEST_HANDED_OUT, top)
        if port in _handed_out:
            continue
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
            except OSError:
                continue
        _handed_out.add(port)
        return port


def read_script(path):
    """A registry script's text and whether it is UTF-16."""
    with open(path, "rb") as f:
        raw = f.read()
    if raw.startswith(b"\xff\xfe"):
        return raw[2:].decode("utf-16-le"), True
    return raw.decode("latin-1"), False


def write_script(path, text, utf16):
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le") if utf16 else text.encode("latin-1"))


def write_socks_play(folder, port, **play):
    """What the relay double in folder plays (fake_tor/socks_play.h lists the
    keys); port None leaves its SOCKS port to its command line."""
    with open(os.path.join(folder, "socks.txt"), "w") as f:
        f.write("" if port is None else f"port={port}\n")
        f.write("".join(f"{k}={v}\n" for k, v in play.items()))
