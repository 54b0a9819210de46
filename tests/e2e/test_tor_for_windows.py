"""What the program relies on in Tor for Windows, on record: the client
built here from Debian's sources (tor_bundle.py) started as the program
starts it, from the bundle's tor\\ folder, and driven on its control port as
the program drives it, in the private Tor network on loopback. If a later
Tor behaves otherwise, these say where. Runs only inside a network namespace
that holds loopback alone (harness.py --loopback-only)."""

import contextlib
import json
import os
import re
import sys
import time
import unittest

from real_tor_case import LYREBIRD, PrivateNetwork, RealTorCase, control_quoted, events_for, some
from session import wait_until
from tor_bundle import TOR_FOLDER, TRANSPORTS_FOLDER
from tor_control_link import CONTROLLER_TO_SERVER, SERVER_TO_CONTROLLER, ControlLink, safe_cookie_proof

STALLED = re.compile(r"^650 STATUS_CLIENT WARN BOOTSTRAP PROGRESS=5 TAG=conn .*REASON=CONNECTREFUSED")
DONE = re.compile(r"^650 STATUS_CLIENT NOTICE BOOTSTRAP PROGRESS=100 ")
LAUNCHED = re.compile(r"^650 TRANSPORT_LAUNCHED client (\S+) 127\.0\.0\.1 \d+$")


def setUpModule():
    PrivateNetwork.start()


def tearDownModule():
    PrivateNetwork.stop()


class TorForWindowsCase(RealTorCase):
    BUDGET = 180
    STALL_TIMEOUT = 20
    # From the SETCONF: Tor launches a transport on its once-a-second tick.
    BRIDGED_TIMEOUT = 60

    def local_app_data(self):
        """The user's local application data: the Linux folder and the path
        the program gives Tor."""
        users = os.path.join(self.cfg.prefix, "drive_c", "users")
        user = next(u for u in sorted(os.listdir(users)) if u != "Public")
        return (os.path.join(users, user, "AppData", "Local"),
                f"C:\\users\\{user}\\AppData\\Local")

    def start_client(self, app_name="app", lyrebird="present", torrc_lines=(), args=(), network_lines=None):
        """The bundle in app_name\\tor\\, its tor.exe started there as the
        program starts it: a torrc named with -f (the network's lines, or
        network_lines, and torrc_lines, where "{lyrebird}" stands for
        lyrebird.exe's Windows path), a control port written to a file and a
        cookie, both in the user's local application data, the SOCKS port,
        and args. Returns a controller authenticated by SAFECOOKIE, the
        client's process id and the tor folder."""
        # One client at a time on the SOCKS port: a subtest's failure leaves its own.
        for running in self.clients():
            self.end_client(running["pid"])
        tor_folder = os.path.join(self.s.log_dir, app_name, TOR_FOLDER)
        lyrebird_exe = self.windows_path(self.place_bundle(tor_folder, lyrebird))
        given = os.path.join(self.s.log_dir, app_name.replace(" ", "-") + "-files")
        os.makedirs(given)
        torrc = os.path.join(given, "client.torrc")
        self.write_torrc(torrc, os.path.join(given, "tor-data"),
                         (network_lines or self.network.switchable_client_lines())
                         + [line.format(lyrebird=lyrebird_exe) for line in torrc_lines])
        local, windows_local = self.local_app_data()
        name = f"{app_name.replace(' ', '-')}-{self.s.socks_port}"
        port_file, cookie = f"control-port-{name}.txt", f"control-auth-cookie-{name}"
        os.makedirs(os.path.join(local, "Quenvar"), exist_ok=True)
        for f in (port_file, cookie):
            with contextlib.suppress(FileNotFoundError):
                os.remove(os.path.join(local, "Quenvar", f))
        self.s.start_wine([os.path.join(tor_folder, "tor.exe"), "-f", self.windows_path(torrc),
                           "ControlPort", "auto",
                           "ControlPortWriteToFile", f"{windows_local}\\Quenvar\\{port_file}",
                           "CookieAuthentication", "1", "CookieAuthFile", f"{windows_local}\\Quenvar\\{cookie}",
                           "SocksPort", f"127.0.0.1:{self.s.socks_port}", *args],
                          cwd=tor_folder, log_name=f"tor-{name}.log")
        port_path = os.path.join(local, "Quenvar", port_file)

        def port():
            with contextlib.suppress(FileNotFoundError), open(port_path, "rb") as f:
                # Written in text mode: a Windows line end.
                m = re.fullmatch(rb"PORT=127\.0\.0\.1:(\d+)\r\n", f.read())
                return m and int(m.group(1))
        control_port = wait_until(port, 30, what=f"Tor's port in {port_path}")
        client = wait_until(lambda: [p["pid"] for p in self.clients()
                                     if p["path"].lower() == self.windows_path(
                                         os.path.join(tor_folder, "tor.exe")).lower()], 10, what="tor.exe")[0]
        link = ControlLink(control_port)
        self.addCleanup(self.end_client, client)
        self.addCleanup(link.close)
        self.authenticate(link, os.path.join(local, "Quenvar", cookie), f"{windows_local}\\Quenvar\\{cookie}")
        return link, client, tor_folder

    def authenticate(self, link, cookie_file, cookie_named):
        """SAFECOOKIE, the cookie file as the program named it."""
        info = link.command("PROTOCOLINFO 1")
        self.assertIn(f"COOKIEFILE={control_quoted(cookie_named)}", " ".join(info))
        with open(cookie_file, "rb") as f:
            cookie = f.read()
        self.assertEqual(len(cookie), 32)
        nonce = os.urandom(32)
        reply = link.command("AUTHCHALLENGE SAFECOOKIE " + nonce.hex())
        m = re.fullmatch(r"250 AUTHCHALLENGE SERVERHASH=([0-9A-F]{64}) SERVERNONCE=([0-9A-F]{64})", reply[0])
        self.assertIsNotNone(m, reply)
        server_nonce = bytes.fromhex(m.group(2))
        self.assertEqual(bytes.fromhex(m.group(1)),
                         safe_cookie_proof(SERVER_TO_CONTROLLER, cookie, nonce, server_nonce))
        proof = safe_cookie_proof(CONTROLLER_TO_SERVER, cookie, nonce, server_nonce)
        self.assertEqual(link.command("AUTHENTICATE " + proof.hex()), ["250 OK"])

    def watch_stall(self, link):
        self.assertEqual(link.command("GETCONF UseBridges"), ["250 UseBridges=0"])
        self.assertEqual(link.command("SETEVENTS STATUS_CLIENT WARN NOTICE TRANSPORT_LAUNCHED"), ["250 OK"])
        began = time.monotonic()
        link.events_until(lambda e: STALLED.match(e), self.STALL_TIMEOUT)
        return time.monotonic() - began

    def bundle_setconf(self, link, tor_folder, program_folder, transports=("lyrebird", "snowflake"),
                       bridges=("obfs4",)):
        """The SETCONF the program makes of the bundle's pt_config.json, with
        its transports' folder as program_folder (absolute or relative);
        transports empty for a switch that gives none."""
        with open(os.path.join(tor_folder, TRANSPORTS_FOLDER, "pt_config.json")) as f:
            config = json.load(f)
        words = ["UseBridges=1"]
        for name in transports:
            line = config["pluggableTransports"][name].replace("${pt_path}", program_folder + "\\")
            words.append("ClientTransportPlugin=" + control_quoted(line.split(" ", 1)[1]))
        words += ["Bridge=" + control_quoted(line) for kind in bridges for line in config["bridges"][kind]]
        sent = time.monotonic()
        self.assertEqual(link.command("SETCONF " + " ".join(words)), ["250 OK"])
        return sent

    def transports_folder(self, tor_folder):
        return self.windows_path(os.path.join(tor_folder, TRANSPORTS_FOLDER))


class ProgramsOptions(TorForWindowsCase):
    def test_the_options_the_program_gives_serve_a_page_on_the_open_network(self):
        # The control files in the user's local application data (port file
        # with a Windows line end, a 32-byte cookie) and SAFECOOKIE: start_client.
        link, _, _ = self.start_client(network_lines=self.network.client_lines())
        wait_until(lambda: "PROGRESS=100" in link.command("GETINFO status/bootstrap-phase")[0], 60,
                   interval=0.5, what="100 %")
        self.assertEqual(link.command("GETINFO net/listeners/socks"),
                         [f'250-net/listeners/socks="127.0.0.1:{self.s.socks_port}"', "250 OK"])
        self.page_through_the_client()

    def test_the_command_line_is_read_in_the_ansi_code_page(self):
        # The prefix's ANSI code page is 1252: "café" survives it, Chinese
        # does not, and Tor then cannot open the torrc it was given.
        for at, (folder_name, read) in enumerate((("café", True), ("代理", False))):
            with self.subTest(folder=folder_name):
                folder = os.path.join(self.s.log_dir, folder_name)
                os.makedirs(folder)
                torrc = os.path.join(folder, "torrc")
                with open(torrc, "w", newline="\r\n") as f:
                    f.write("\n".join(["SocksPort 0"] + self.network.client_lines()) + "\n")
                tor = os.path.join(self.s.log_dir, "tor", "tor.exe")
                if not os.path.exists(tor):
                    self.place_bundle(os.path.dirname(tor))
                log = f"verify-{at}.log"
                proc = self.s.start_wine([tor, "--verify-config", "-f", self.windows_path(torrc)],
                                         cwd=os.path.dirname(tor), log_name=log)
                code = proc.wait(30)
                with open(os.path.join(self.s.log_dir, log), encoding="utf-8", errors="replace") as f:
                    said = f.read()
                self.assertEqual(code, 0 if read else 1, said)
                if not read:
                    self.assertIn("Unable to open configuration file", said)


class BridgesBySetconf(TorForWindowsCase):
    """The direct way to the relays blocked; Tor for Windows started from the
    bundle's tor\\ folder, switched by SETCONF to the bundle's transports and
    this network's bridges, as the program does."""

    FAILING_WATCH = 20
    SNOWFLAKE_TIMEOUT = 40

    def setUp(self):
        super().setUp()
        self.network.block_direct_way()
        self.addCleanup(self.network.unblock_direct_way)

    def test_the_bundles_lyrebird_and_obfs4_bridge_connect_a_blocked_client_and_carry_a_page(self):
        # As the program names it: absolute, or relative to tor.exe's folder
        # when the absolute path holds a space.
        for app_name, relative in (("app", False), ("my app", True)):
            with self.subTest(app_name=app_name):
                link, client, tor_folder = self.start_client(app_name)
                stalled = self.watch_stall(link)
                program_folder = TRANSPORTS_FOLDER if relative else self.transports_folder(tor_folder)
                sent = self.bundle_setconf(link, tor_folder, program_folder)
                link.events_until(lambda e: DONE.match(e), self.BRIDGED_TIMEOUT)
                print(f"\n{app_name}: SETCONF to 100 % in {time.monotonic() - sent:.1f}s "
                      f"(stalled {stalled:.1f}s first)", file=sys.stderr)
                # The bundle's one transport program, under the client.
                self.assertEqual(len(self.transports_of(client)), 1, self.processes())
                self.page_through_the_client()
                self.end_client(client)

    def test_lyrebird_in_the_torrc_or_on_the_command_line_connects_a_blocked_client_at_launch(self):
        bridge = ["UseBridges 1", f"Bridge {self.network.obfs4_bridge_line()}"]
        cases = (("torrc", bridge + ["ClientTransportPlugin obfs4 exec {lyrebird}"], ()),
                 ("command line", bridge, ("ClientTransportPlugin", r"obfs4 exec pluggable_transports\lyrebird.exe")))
        for where, lines, args in cases:
            with self.subTest(where=where):
                began = time.monotonic()
                link, client, _ = self.start_client(where.replace(" ", "-"), torrc_lines=lines, args=args)
                wait_until(lambda: "PROGRESS=100" in link.command("GETINFO status/bootstrap-phase")[0],
                           self.BRIDGED_TIMEOUT, interval=0.5, what="100 % through the bridge")
                print(f"\n{where}: 100 % {time.monotonic() - began:.1f}s after the start", file=sys.stderr)
                self.assertEqual(len(self.transports_of(client)), 1, self.processes())
                self.page_through_the_client()
                self.end_client(client)

    def test_a_missing_lyrebird_is_no_transport_and_said_in_tors_log(self):
        # Windows cannot start it: no transport, no progress, and Tor's log
        # says why. The x86_64 client goes on and says so on its control port
        # too; the i686 one under Wine answers nothing more: the program never
        # names a transport program that is not there.
        link, client, tor_folder = self.start_client("app-missing", "missing")
        self.watch_stall(link)
        self.bundle_setconf(link, tor_folder, self.transports_folder(tor_folder))
        seen = events_for(link, self.FAILING_WATCH)
        self.assertFalse([e for e in seen if LAUNCHED.match(e) or DONE.match(e)], some(seen))
        self.assertIn("[warn] CreateProcessA() failed: File not found.", self.client_log("app-missing"))

    def test_a_lyrebird_that_keeps_ending_is_started_again_and_again(self):
        # Go's status 2 for an argument it does not know: Tor starts it again
        # each second and says each end on the control port.
        link, client, tor_folder = self.start_client("app-ending", "keeps ending")
        self.watch_stall(link)
        self.bundle_setconf(link, tor_folder, self.transports_folder(tor_folder))
        ended = re.compile(r'^650 WARN Managed proxy ".*\\pluggable_transports\\lyrebird\.exe" having PID \d+ '
                           r"terminated with status code 2$")
        seen = events_for(link, self.FAILING_WATCH)
        self.assertGreaterEqual(len([e for e in seen if ended.match(e)]), 3, some(seen, 20))
        self.assertFalse([e for e in seen if LAUNCHED.match(e) or DONE.match(e)], some(seen))

    def client_log(self, app_name):
        with open(os.path.join(self.s.log_dir, f"{app_name}-files", "tor-data", "notice.log"), encoding="utf-8") as f:
            return f.read()

    def test_snowflake_whose_broker_nothing_answers_reports_broker_failures(self):
        link, client, tor_folder = self.start_client()
        self.watch_stall(link)
        sent = self.bundle_setconf(link, tor_folder, self.transports_folder(tor_folder),
                                   transports=("snowflake",), bridges=("snowflake",))
        failure = re.compile(r'^650 NOTICE Managed proxy ".*\\lyrebird\.exe": broker failure ')
        seen = events_for(link, self.SNOWFLAKE_TIMEOUT, until=lambda e: failure.match(e))
        self.assertTrue(failure.match(seen[-1]) if seen else False, some(seen))
        print(f"\nthe first broker failure {time.monotonic() - sent:.1f}s after the SETCONF", file=sys.stderr)
        self.assertFalse([e for e in seen if DONE.match(e)], some(seen))
        self.assertEqual(len(self.transports_of(client)), 1, self.processes())

    def test_a_switch_that_changes_the_shared_programs_transports_leaves_it_stopped_until_asked_again(self):
        # The bundle's two plugin lines run one program: Tor keeps one managed
        # transport for both. Switched from snowflake's bridge to obfs4's, Tor
        # ends it and starts it again only at the next change of its options.
        link, client, tor_folder = self.start_client()
        self.watch_stall(link)
        folder = self.transports_folder(tor_folder)
        self.bundle_setconf(link, tor_folder, folder, bridges=("snowflake",))
        seen = events_for(link, 10, until=lambda e: LAUNCHED.match(e))
        self.assertEqual([LAUNCHED.match(e).group(1) for e in seen if LAUNCHED.match(e)], ["snowflake"], some(seen))

        self.bundle_setconf(link, tor_folder, folder, transports=(), bridges=("obfs4",))
        seen = events_for(link, 15, until=lambda e: LAUNCHED.match(e))
        self.assertFalse([e for e in seen if LAUNCHED.match(e)],
                         f"Tor now starts the changed transport by itself: {some(seen)}")
        self.assertEqual(self.transports_of(client), [], "the shared program ended")

        sent = self.bundle_setconf(link, tor_folder, folder, transports=(), bridges=("obfs4",))
        seen = events_for(link, 10, until=lambda e: LAUNCHED.match(e))
        self.assertTrue(seen and LAUNCHED.match(seen[-1]), some(seen))
        print(f"\nthe same SETCONF again: transport launched {time.monotonic() - sent:.1f}s after", file=sys.stderr)
        link.events_until(lambda e: DONE.match(e), self.BRIDGED_TIMEOUT)
        self.page_through_the_client()


if __name__ == "__main__":
    unittest.main()
