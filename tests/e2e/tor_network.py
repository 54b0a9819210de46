"""A private Tor network on loopback, from Debian's tor: three directory
authorities, one exit relay and an obfs4 bridge that publishes nothing
(Tor's test-network tool, chutney, is the model), a tiny web server on
127.0.0.1, and the settings a client of the network needs. Every tor runs
only inside a network namespace that holds nothing but loopback
(harness.py --loopback-only): the module refuses to start one anywhere else.

The network's own tors run as the user debian-tor where this namespace can
switch users, so that a firewall rule can block the direct way to the
relays for every other process (the client under test) while the network
still talks: block_direct_way() and unblock_direct_way(). The bridge lines
a blocked client can use, and the Windows bundle's transports folder that
names them, come from obfs4_bridge_line(), and as the bundle ships its
lines (several a way, some dead) from obfs4_bridge_lines(),
snowflake_bridge_lines(), meek_bridge_line() and bundle_config(). Refusals come as on Windows,
after connect() returned: refuse_late()."""

import contextlib
import http.server
import json
import os
import pwd
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

from common import TIME_SCALE, HarnessError
from relay_port import free_port


TOR = shutil.which("tor") or "/usr/sbin/tor"
GENCERT = shutil.which("tor-gencert") or "/usr/bin/tor-gencert"
OBFS4PROXY = shutil.which("obfs4proxy") or "/usr/bin/obfs4proxy"
NFT = shutil.which("nft") or "/usr/sbin/nft"
# The network's tors run as this user; the direct way is blocked for every other.
TOR_USER = "debian-tor"
AUTHORITIES = 3
OR_PORT_BASE, DIR_PORT_BASE = 5000, 7000
# The relays' ports (the authorities', then the exit's).
RELAY_PORTS = f"{OR_PORT_BASE}-{OR_PORT_BASE + AUTHORITIES}, {DIR_PORT_BASE}-{DIR_PORT_BASE + AUTHORITIES}"
FIREWALL_TABLE = "torlab"
# The obfs4 bridge: tor number AUTHORITIES + 1 (ORPort 5004), its transport's port.
OBFS4_BRIDGE = "obfs4bridge"
OBFS4_BRIDGE_NUMBER = AUTHORITIES + 1
OBFS4_PORT = 5104
OBFS4_BRIDGE_TIMEOUT = 60
# A port nothing listens on: the snowflake broker and the meek server that never answer.
UNANSWERED_PORT = 5999
# Some relay's identity, for bridge lines that never reach one.
UNREACHED_FINGERPRINT = "0123456789ABCDEF0123456789ABCDEF01234567"
# The bundle's dead obfs4 bridges (some always are): ports nothing listens
# on, one of them on IPv6, each with an identity of its own.
DEAD_OBFS4_BRIDGES = [("127.0.0.1:5998", "1" * 40), ("[::1]:5997", "2" * 40), ("127.0.0.1:5996", "3" * 40)]
# Every bundle bridge has an identity of its own: Tor holds back a second try
# at an identity that failed, whichever way's line named it.
MEEK_FINGERPRINT = "4" * 40
# The bundle's second snowflake line: another bridge behind the same broker.
SECOND_SNOWFLAKE_FINGERPRINT = "8838024498816A039FCBBAB14E6F40A0843051FA"
# Ports nothing in the namespace listens on: authorities that refuse every connection.
CLOSED_OR_PORT_BASE, CLOSED_DIR_PORT_BASE = 6000, 8000
CLOSED_PORTS = (f"{CLOSED_OR_PORT_BASE}-{CLOSED_OR_PORT_BASE + AUTHORITIES}, "
                f"{CLOSED_DIR_PORT_BASE}-{CLOSED_DIR_PORT_BASE + AUTHORITIES}")
CLOSED_PORTS_TABLE = "torlab_closed"
# Votes every 20 s. The authorities must start in the first seconds of an
# interval, else the first consensus misses relays and it takes twice as
# long: the schedule is shifted to begin as they start.
VOTING_INTERVAL = 20
WEB_NAME = "www.torlab.test"
PAGE_MARK = "quenvar-torlab-page"
READY_TIMEOUT = 120
# What the exit's edge log says of each stream it opens.
EXIT_CONNECTED = "Exit connection (connecting) to 127.0.0.1:{port} established."

SHARED = [
    "TestingTorNetwork 1",
    "PathsNeededToBuildCircuits 0.67",
    "UseDefaultFallbackDirs 0",
    "ShutdownWaitLength 0",
    "SafeLogging 0",
    "LogTimeGranularity 1",
    # No GeoIP tables: nothing to look up here, and 0.75 s of CPU saved per tor.
    "GeoIPFile /dev/null",
    "GeoIPv6File /dev/null",
    "RunAsDaemon 0",
]
RELAY = SHARED + [
    "TestingDirAuthVoteExit *",
    "TestingDirAuthVoteHSDir *",
    "TestingDirAuthVoteGuard *",
    "TestingMinExitFlagThreshold 0",
    "V3AuthNIntervalsValid 2",
    "Address 127.0.0.1",
    "AssumeReachable 1",
    "SocksPort 0",
]
AUTHORITY = [
    "AuthoritativeDirectory 1",
    "V3AuthoritativeDirectory 1",
    "ExitRelay 0",
    f"V3AuthVotingInterval {VOTING_INTERVAL}",
    "V3AuthVoteDelay 4",
    "V3AuthDistDelay 4",
    f"TestingV3AuthInitialVotingInterval {VOTING_INTERVAL}",
    "TestingV3AuthInitialVoteDelay 4",
    "TestingV3AuthInitialDistDelay 4",
]
# Streams to any address, and no probing of the world's name servers. A
# client with microdescriptors (every bridge client) reads an exit policy by
# its summary, which counts only what is open to every address; the network
# namespace, which holds loopback alone, keeps the streams on this machine.
EXIT = [
    "ExitRelay 1",
    "ExitPolicy accept 127.0.0.0/8:*",
    "ExitPolicy accept *:*",
    "ExitPolicyRejectPrivate 0",
    "IPv6Exit 0",
    "ServerDNSDetectHijacking 0",
    "ServerDNSTestAddresses",
]
# An obfs4 bridge that publishes nothing: clients learn it from their
# Bridge line alone, and fetch the directory from it over its ORPort.
OBFS4 = [
    "BridgeRelay 1",
    "PublishServerDescriptor 0",
    "ExitRelay 0",
    "ExitPolicy reject *:*",
    "ExtORPort auto",
    f"ServerTransportPlugin obfs4 exec {OBFS4PROXY}",
    f"ServerTransportListenAddr obfs4 127.0.0.1:{OBFS4_PORT}",
]
# Full descriptors: the client judges the exit by its whole policy.
CLIENT = SHARED[:2] + ["UseDefaultFallbackDirs 0", "UseMicrodescriptors 0",
                       f"MapAddress {WEB_NAME} 127.0.0.1"]
# The first authority, a relay, serves as a bridge too.
BRIDGE_OR_PORT = OR_PORT_BASE


def interfaces():
    out = subprocess.run(["ip", "-o", "link"], stdin=subprocess.DEVNULL, capture_output=True,
                         text=True, timeout=10, check=True).stdout
    return {line.split(":")[1].strip().split("@")[0]: line for line in out.splitlines()}


def require_loopback_only():
    """Refuses to go on unless this network namespace holds loopback alone, up."""
    found = interfaces()
    if list(found) != ["lo"]:
        raise HarnessError(f"a real tor runs only where loopback is the one interface; "
                           f"here: {sorted(found)} (run under harness.py --loopback-only)")
    if not re.search(r"<[^>]*\bUP\b", found["lo"]):
        raise HarnessError("loopback is down (harness.py --loopback-only brings it up)")


class QuietServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that has its page may hang up on a request it no longer needs.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class WebServer:
    """Answers every GET with a small page holding PAGE_MARK; notes the Host
    header of each request."""

    def __init__(self):
        hosts = self.hosts = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                hosts.append(self.headers.get("Host", ""))
                body = (f"<html><head><title>torlab</title></head><body><p id='mark'>{PAGE_MARK}"
                        f"</p></body></html>").encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = QuietServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    @property
    def url(self):
        return f"http://{WEB_NAME}:{self.port}/"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def socks5_get(socks_port, host, port, timeout=10):
    """Fetches / from host:port through a SOCKS5 proxy, the name left to the
    proxy; returns the reply's text, or None when the proxy refused."""
    with socket.create_connection(("127.0.0.1", socks_port), timeout=timeout) as s:
        s.sendall(b"\x05\x01\x00")
        if s.recv(2) != b"\x05\x00":
            return None
        name = host.encode()
        s.sendall(b"\x05\x01\x00\x03" + bytes([len(name)]) + name + struct.pack(">H", port))
        head = s.recv(10)
        if len(head) < 2 or head[1] != 0:
            return None
        s.sendall(f"GET / HTTP/1.0\r\nHost: {host}\r\n\r\n".encode())
        reply = b""
        while chunk := s.recv(4096):
            reply += chunk
        return reply.decode("latin-1")


def tor_user():
    """The uid and gid the network's tors run as, or None where this user
    namespace maps no other user than root (harness.py --i386)."""
    try:
        entry = pwd.getpwnam(TOR_USER)
    except KeyError:
        return None
    with open("/proc/self/uid_map") as f:
        identity = f.read().split()[:3] == ["0", "0", "4294967295"]
    return (entry.pw_uid, entry.pw_gid) if identity and os.getuid() == 0 else None


def _run(args, cwd=None, stdin=None):
    r = subprocess.run(args, cwd=cwd, input=stdin, capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        raise HarnessError(f"{' '.join(args)} failed: {r.stderr or r.stdout}")
    return r.stdout


class TorNetwork:
    """The network under root: a folder per tor, each with its torrc, keys,
    data and logs."""

    def __init__(self, root):
        self.root = root
        self.procs = []
        self.torrcs = {}
        self.dir_authorities = []
        self.web = None
        self.user = tor_user()

    # -- setting up ------------------------------------------------------------

    def _folder(self, name):
        folder = os.path.join(self.root, name)
        os.makedirs(folder, mode=0o700, exist_ok=True)
        return folder

    def _authority_line(self, n):
        """Keys of authority n, and its DirAuthority line."""
        data = self._folder(f"auth{n}")
        keys = self._folder(f"auth{n}/keys")
        dir_address = f"127.0.0.1:{DIR_PORT_BASE + n}"
        _run([GENCERT, "--create-identity-key", "--passphrase-fd", "0", "-m", "12",
              "-i", "authority_identity_key", "-s", "authority_signing_key",
              "-c", "authority_certificate", "-a", dir_address], cwd=keys, stdin="\n")
        with open(os.path.join(keys, "authority_certificate")) as f:
            v3ident = re.search(r"^fingerprint (\w+)", f.read(), re.M).group(1)
        out = _run([TOR, "--ignore-missing-torrc", "-f", "/nonexistent", "--defaults-torrc",
                    "/dev/null", "--orport", "1", "--datadirectory", data, "--list-fingerprint",
                    "--quiet"])
        fingerprint = out.strip().splitlines()[-1].split(" ", 1)[1].replace(" ", "")
        return (f"DirAuthority auth{n} orport={OR_PORT_BASE + n} no-v2 v3ident={v3ident} "
                f"{dir_address} {fingerprint}")

    def _write_torrc(self, name, n, lines, dir_port=True):
        """Writes the torrc of tor n and returns its path."""
        data = self._folder(name)
        torrc = os.path.join(data, "torrc")
        ports = [f"ORPort {OR_PORT_BASE + n}"] + ([f"DirPort {DIR_PORT_BASE + n}"] if dir_port else [])
        with open(torrc, "w") as f:
            f.write("\n".join([f"DataDirectory {data}", f"Nickname {name}"] + ports
                              + [f"Log notice file {data}/notice.log"]
                              + lines + self.dir_authorities) + "\n")
        return torrc

    def _start_tor(self, torrc, name):
        command = [TOR, "-f", torrc, "--defaults-torrc", "/dev/null"]
        if self.user:
            # Its data folder its own, as tor wants it.
            data = os.path.dirname(torrc)
            for folder, _, files in os.walk(data):
                for path in [folder] + [os.path.join(folder, f) for f in files]:
                    os.chown(path, *self.user)
            command = ["setpriv", f"--reuid={self.user[0]}", f"--regid={self.user[1]}",
                       "--init-groups"] + command
        log = open(os.path.join(self.root, f"{name}.out"), "ab")
        with log:
            proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.procs.append(proc)
        self.torrcs[proc.pid] = (name, torrc)
        return proc

    def _proc_named(self, name):
        return next(p for p in self.procs if self.torrcs[p.pid][0] == name and p.poll() is None)

    def end_bridge(self):
        """Ends the bridge (the first authority) at once, as a bridge that is
        blocked or goes down: its connections drop, new ones are refused. The
        other two authorities keep the consensus."""
        proc = self._proc_named("auth0")
        proc.kill()
        proc.wait()
        self.procs.remove(proc)

    def restart_bridge(self):
        """The bridge back, with its keys and data."""
        torrc = next(t for name, t in self.torrcs.values() if name == "auth0")
        self._start_tor(torrc, "auth0")

    def start(self):
        """Brings the network up and returns once a page came through it."""
        require_loopback_only()
        shutil.rmtree(self.root, ignore_errors=True)
        os.makedirs(self.root)
        self.web = WebServer()
        self.dir_authorities = [self._authority_line(n) for n in range(AUTHORITIES)]
        # Intervals start at whole seconds that are multiples of the interval
        # plus this offset: one starts now.
        offset = int(time.time()) % VOTING_INTERVAL
        torrcs = [(f"auth{n}", self._write_torrc(f"auth{n}", n, RELAY + AUTHORITY + [
            f"TestingV3AuthVotingStartOffset {offset}"])) for n in range(AUTHORITIES)]
        resolv = os.path.join(self._folder("exit"), "resolv.conf")
        with open(resolv, "w") as f:
            f.write("nameserver 127.0.0.1\n")
        self.exit_log = os.path.join(self.root, "exit", "edge.log")
        torrcs.append(("exit", self._write_torrc("exit", AUTHORITIES, RELAY + EXIT + [
            f"ServerDNSResolvConfFile {resolv}", f"Log [edge]info file {self.exit_log}"])))
        for name, torrc in torrcs:
            self._start_tor(torrc, name)
        self._wait_page_through()
        # Started with the others, the bridge asks before there is a consensus
        # and then waits out its retries (up to half a minute); started now it
        # has one in seconds, while the first tests run (obfs4_bridge_line waits).
        self._start_tor(self._write_torrc(OBFS4_BRIDGE, OBFS4_BRIDGE_NUMBER, RELAY + OBFS4, dir_port=False),
                        OBFS4_BRIDGE)

    def client_lines(self):
        """What a client of this network needs in its torrc, besides its own
        data folder, SOCKS port and logs."""
        return CLIENT + self.dir_authorities

    def unreachable_client_lines(self):
        """A client's lines naming this network's authorities at ports nothing
        listens on: each connection to them is refused at once."""
        moved = []
        for n, line in enumerate(self.dir_authorities):
            line = line.replace(f"orport={OR_PORT_BASE + n} ", f"orport={CLOSED_OR_PORT_BASE + n} ")
            moved.append(line.replace(f" 127.0.0.1:{DIR_PORT_BASE + n} ",
                                      f" 127.0.0.1:{CLOSED_DIR_PORT_BASE + n} "))
        return CLIENT + moved

    def bridge_client_lines(self):
        """A client's lines whose only way in is a bridge, the first authority:
        it fetches the directory from the bridge and builds every circuit
        through it. A bridge client with full descriptors never counts its
        bridge as a first hop (Tor 0.4.9: "0/3 direct routers suitable"): it
        keeps Tor's default, microdescriptors."""
        plain = [line for line in self.client_lines() if not line.startswith("UseMicrodescriptors ")]
        return ["UseBridges 1", f"Bridge 127.0.0.1:{BRIDGE_OR_PORT}"] + plain

    def switchable_client_lines(self):
        """A client's lines for the direct way that it may leave for a bridge
        by SETCONF later: Tor's default, microdescriptors, which every bridge
        client needs (the exit's policy is open to all addresses for them)."""
        return [line for line in self.client_lines() if not line.startswith("UseMicrodescriptors ")]

    # -- bridges and the direct way blocked ------------------------------------

    def obfs4_bridge_line(self):
        """The obfs4 bridge's line as a Bridge option's value ("obfs4
        127.0.0.1:5104 FINGERPRINT cert=… iat-mode=0"), once the bridge can
        serve a client: its transport's line written and a consensus of its own."""
        data = os.path.join(self.root, OBFS4_BRIDGE)
        line_file = os.path.join(data, "pt_state", "obfs4_bridgeline.txt")
        deadline = time.monotonic() + OBFS4_BRIDGE_TIMEOUT * TIME_SCALE
        while True:
            with contextlib.suppress(FileNotFoundError, IndexError, AttributeError):
                # Its last line: "Bridge obfs4 <IP ADDRESS>:<PORT> <FINGERPRINT> cert=… iat-mode=0".
                with open(line_file) as f:
                    keys = re.findall(r"^Bridge obfs4 .* (cert=\S+ iat-mode=\d+)$", f.read(), re.M)[-1]
                with open(os.path.join(data, "fingerprint")) as f:
                    fingerprint = f.read().split()[1]
                if os.path.exists(os.path.join(data, "cached-microdesc-consensus")):
                    return f"obfs4 127.0.0.1:{OBFS4_PORT} {fingerprint} {keys}"
            if time.monotonic() > deadline:
                raise HarnessError(f"the obfs4 bridge was not ready in {OBFS4_BRIDGE_TIMEOUT * TIME_SCALE}s, "
                                   f"see {data}")
            time.sleep(0.2)

    def obfs4_bridge_lines(self):
        """The bundle's obfs4 lines as it ships them, several a way and some
        always down: a dead bridge first, the live one, a dead IPv6 one and
        a dead one last."""
        live = self.obfs4_bridge_line()
        keys = live.split(" ", 3)[3]
        dead = [f"obfs4 {address} {fingerprint} {keys}" for address, fingerprint in DEAD_OBFS4_BRIDGES]
        return [dead[0], live] + dead[1:]

    @staticmethod
    def snowflake_bridge_lines():
        """The bundle's two snowflake lines, whose broker (and STUN server)
        nothing answers: snowflake-client reports each failed offer."""
        unanswered = f"127.0.0.1:{UNANSWERED_PORT}"
        return [(f"snowflake 127.0.0.1:{n} {fingerprint} fingerprint={fingerprint} "
                 f"url=http://{unanswered}/ ice=stun:{unanswered}")
                for n, fingerprint in ((1, UNREACHED_FINGERPRINT), (3, SECOND_SNOWFLAKE_FINGERPRINT))]

    @staticmethod
    def meek_bridge_line():
        """A meek_lite bridge line whose server nothing answers."""
        return f"meek_lite 127.0.0.1:2 {MEEK_FINGERPRINT} url=http://127.0.0.1:{UNANSWERED_PORT}/"

    def bundle_config(self):
        """pt_config.json of Tor's Windows bundle, in its shape (the lyrebird
        and snowflake plugin lines naming one program, the conjure line whose
        program no bridge here needs), whose bridges are this network's."""
        plugin = "ClientTransportPlugin {} exec ${{pt_path}}{}.exe"
        return {
            "recommendedDefault": "obfs4",
            "pluggableTransports": {
                "lyrebird": plugin.format("meek_lite,obfs2,obfs3,obfs4,scramblesuit,webtunnel", "lyrebird"),
                "snowflake": plugin.format("snowflake", "lyrebird"),
                "conjure": plugin.format("conjure", "conjure-client")
                + f" -registerURL http://127.0.0.1:{UNANSWERED_PORT}/api",
            },
            "bridges": {
                "meek": [self.meek_bridge_line()],
                "obfs4": self.obfs4_bridge_lines(),
                "snowflake": self.snowflake_bridge_lines(),
            },
        }

    def block_direct_way(self):
        """Every connection to the relays' ports from a process that is not
        one of the network's own tors is refused (refuse_late), as by a
        censor's firewall; the bridge's ports stay open."""
        if not self.user:
            raise HarnessError(f"the direct way can be blocked only where the network's tors run as "
                               f"{TOR_USER} (this user namespace maps root alone)")
        self.unblock_direct_way()
        refuse_late(FIREWALL_TABLE, RELAY_PORTS, ["meta", "skuid", "!=", TOR_USER])

    def unblock_direct_way(self):
        with contextlib.suppress(HarnessError):
            _run([NFT, "delete", "table", "inet", FIREWALL_TABLE])

    def _wait_page_through(self):
        """A throwaway client fetches the page by name: then the exit takes streams."""
        data = self._folder("ready-client")
        socks = free_port()
        torrc = os.path.join(data, "torrc")
        with open(torrc, "w") as f:
            f.write("\n".join([f"DataDirectory {data}", f"SocksPort 127.0.0.1:{socks}",
                               f"Log notice file {data}/notice.log", "GeoIPFile /dev/null",
                               "GeoIPv6File /dev/null", "ShutdownWaitLength 0"]
                              + self.client_lines()) + "\n")
        client = self._start_tor(torrc, "ready-client")
        deadline = time.monotonic() + READY_TIMEOUT * TIME_SCALE
        last = None
        try:
            while time.monotonic() < deadline:
                for proc in self.procs:
                    if proc.poll() is not None:
                        raise HarnessError(f"a tor of the private network ended with code "
                                           f"{proc.returncode}, see {self.root}")
                with contextlib.suppress(OSError):
                    last = socks5_get(socks, WEB_NAME, self.web.port)
                    if last and PAGE_MARK in last:
                        return
                time.sleep(1)
            raise HarnessError(f"no page came through the private network in "
                               f"{READY_TIMEOUT * TIME_SCALE}s (last: {last!r}), see {self.root}")
        finally:
            self._end(client)

    # -- looking and ending --------------------------------------------------

    def exit_log_size(self):
        with contextlib.suppress(FileNotFoundError):
            return os.path.getsize(self.exit_log)
        return 0

    def exit_log_since(self, offset):
        with open(self.exit_log, "rb") as f:
            f.seek(offset)
            return f.read().decode("utf-8", "replace")

    def pids(self):
        return {p.pid for p in self.procs if p.poll() is None}

    def _end(self, proc):
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        with contextlib.suppress(ValueError):
            self.procs.remove(proc)

    def stop(self):
        for proc in list(self.procs):
            self._end(proc)
        if self.web:
            self.web.close()


def refuse_late(table, ports, who=()):
    """Connections to ports (from processes who matches) refused as Windows
    refuses them: some time after connect() returned, once a SYN was
    answered with a reset. On loopback the kernel's reset arrives while
    Wine's connect() still runs, and Tor for Windows then says nothing of the
    refusal (it stays at 0 %, "starting"). So each connection's first SYN is
    dropped here, and its retry a second later is reset."""
    match = ["tcp", "dport", f"{{ {ports} }}", *who]
    for rule in (["add", "table", "inet", table],
                 ["add", "set", "inet", table, "tried",
                  "{ type inet_service . inet_service; flags dynamic,timeout; timeout 1m; }"],
                 ["add", "chain", "inet", table, "output", "{ type filter hook output priority 0; }"],
                 ["add", "rule", "inet", table, "output", *match, "tcp", "flags", "syn",
                  "tcp", "sport", ".", "tcp", "dport", "@tried", "reject", "with", "tcp", "reset"],
                 ["add", "rule", "inet", table, "output", *match, "tcp", "flags", "syn",
                  "add", "@tried", "{", "tcp", "sport", ".", "tcp", "dport", "}", "drop"],
                 ["add", "rule", "inet", table, "output", *match, "reject", "with", "tcp", "reset"]):
        _run([NFT] + rule)


def linux_tors():
    """Every tor process this namespace shows, running: pid and command line."""
    tor = os.path.realpath(TOR)
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.readlink(f"/proc/{entry}/exe") != tor:
                continue
            with open(f"/proc/{entry}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                argv = [a.decode("utf-8", "replace") for a in f.read().split(b"\0") if a]
        except OSError:
            continue
        # A zombie has ended; only its parent's reaping is left.
        if state != "Z":
            found[int(entry)] = argv
    return found
