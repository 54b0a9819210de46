"""The relay's port: each test's own, written into its in.reg and played by
the relay double."""

import os
import socket


SHIPPED_RELAY = "127.0.0.1:9050"


def free_port():
    """A port nothing listens on now; Wine's sockets are the host's."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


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
