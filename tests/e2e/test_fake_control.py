"""The stand-in client (fake_tor/) plays Tor's control port as the program
will use it: started in the prefix with the program's exact command line,
it is talked to from here as the program will talk to it. Needs Wine and the
stand-in only, not the program."""

import os
import re
import shutil
import socket
import time
import types
import unittest

from common import TIME_SCALE
from quenvar_case import QuenvarCase
from relay_port import free_port, write_socks_play
from session import wait_until
from tor_control_link import CONTROLLER_TO_SERVER, SERVER_TO_CONTROLLER, ControlLink, safe_cookie_proof

PORT_FILE = re.compile(rb"PORT=127\.0\.0\.1:(\d+)\r\n\Z")
AUTH_CHALLENGE = re.compile(r"250 AUTHCHALLENGE SERVERHASH=([0-9A-F]{64}) SERVERNONCE=([0-9A-F]{64})\Z")
# A folder with a space and Chinese in its name, as users have.
CLIENT_FOLDER = "客户端 tor"
STARTING = "NOTICE BOOTSTRAP PROGRESS=0 TAG=starting SUMMARY=\"Starting\""
USUAL_PHASES = [
    (5, "conn", "Connecting to a relay"),
    (10, "conn_done", "Connected to a relay"),
    (50, "loading_descriptors", "Loading relay descriptors"),
    (75, "enough_dirinfo", "Loaded enough directory info to build circuits"),
    (90, "ap_handshake_done", "Handshake finished with a relay to build circuits"),
    (100, "done", "Done"),
]
DONE = "650 STATUS_CLIENT NOTICE BOOTSTRAP PROGRESS=100 TAG=done SUMMARY=\"Done\""
# Long enough to tell "stopped" from "slow" when steps are 20 ms.
QUIET_S = 1.0


def notice(progress, tag, summary):
    return f"NOTICE BOOTSTRAP PROGRESS={progress} TAG={tag} SUMMARY=\"{summary}\""


def tor_quoted(text):
    """How Tor quotes a value for a controller: C escapes, other bytes in octal."""
    out = '"'
    for byte in text.encode("utf-8"):
        char = chr(byte)
        if char in "\\\"'":
            out += "\\" + char
        elif 0x20 <= byte < 0x7F:
            out += char
        else:
            out += f"\\{byte:03o}"
    return out + '"'


class ControlCase(QuenvarCase):
    """Starts the stand-in as the program will and talks to its control port."""

    def start_client(self, sub=CLIENT_FOLDER, socks_port=None, relay_port=None, **play):
        """The stand-in in a folder of its own, started with the program's
        command line (SocksPort relay_port, by default this test's port);
        play goes to socks.txt, and socks_port there when given."""
        folder = os.path.join(self.s.log_dir, sub)
        os.makedirs(folder)
        exe = os.path.join(folder, "tor.exe")
        shutil.copy2(self.cfg.tor_exe, exe)
        write_socks_play(folder, socks_port, **play)
        client = types.SimpleNamespace(folder=folder, torrc=os.path.join(folder, "torrc"),
                                       port_file=os.path.join(folder, "control port.txt"),
                                       cookie_file=os.path.join(folder, "control_auth_cookie"))
        open(client.torrc, "w").close()
        win = self.windows_path
        line = (f'"{win(exe)}" -f "{win(client.torrc)}" ControlPort auto ControlPortWriteToFile '
                f'"{win(client.port_file)}" CookieAuthentication 1 CookieAuthFile "{win(client.cookie_file)}" '
                f"SocksPort 127.0.0.1:{relay_port or self.s.socks_port}")
        client.pid = self.probe.call("start", line=line, cwd=win(folder))["pid"]
        return client

    def control_port(self, client):
        def written():
            if not os.path.exists(client.port_file):
                return None
            with open(client.port_file, "rb") as f:
                return f.read()
        content = wait_until(written, 20, what="the control port file")
        match = PORT_FILE.match(content)
        self.assertIsNotNone(match, f"port file {content!r}")
        return int(match.group(1))

    def cookie(self, client):
        with open(client.cookie_file, "rb") as f:
            return f.read()

    def connect(self, client):
        link = ControlLink(self.control_port(client))
        self.addCleanup(link.close)
        return link

    def safe_cookie(self, link, client):
        """SAFECOOKIE from the challenge on; returns the controller's proof
        after checking the client's."""
        client_nonce = os.urandom(32)
        reply = link.command("AUTHCHALLENGE SAFECOOKIE " + client_nonce.hex())
        self.assertEqual(len(reply), 1, reply)
        match = AUTH_CHALLENGE.match(reply[0])
        self.assertIsNotNone(match, reply)
        server_hash, server_nonce = bytes.fromhex(match.group(1)), bytes.fromhex(match.group(2))
        cookie = self.cookie(client)
        self.assertEqual(server_hash, safe_cookie_proof(SERVER_TO_CONTROLLER, cookie, client_nonce, server_nonce),
                         "the client's proof does not follow from the cookie")
        return safe_cookie_proof(CONTROLLER_TO_SERVER, cookie, client_nonce, server_nonce)

    def authenticated(self, client):
        link = self.connect(client)
        link.command("PROTOCOLINFO 1")
        self.assertEqual(link.command("AUTHENTICATE " + self.safe_cookie(link, client).hex()), ["250 OK"])
        return link

    def watching(self, client):
        link = self.authenticated(client)
        self.assertEqual(link.command("SETEVENTS STATUS_CLIENT"), ["250 OK"])
        return link

    def phase(self, link):
        reply = link.command("GETINFO status/bootstrap-phase")
        self.assertEqual(len(reply), 2, reply)
        self.assertEqual(reply[1], "250 OK")
        prefix = "250-status/bootstrap-phase="
        self.assertTrue(reply[0].startswith(prefix), reply)
        return reply[0][len(prefix):]

    def exit_code(self, client, timeout=10):
        """The stand-in's exit code once it ended within timeout, else None."""
        reply = self.probe.call("waitexit", timeout=timeout + 20, pid=client.pid,
                                ms=int(timeout * TIME_SCALE * 1000))
        return reply["code"] if reply["exited"] else None

    @staticmethod
    def socks_greeting(port):
        """The answer to a SOCKS5 greeting on port; raises OSError when none."""
        with socket.create_connection(("127.0.0.1", port), timeout=5 * TIME_SCALE) as s:
            s.sendall(b"\x05\x01\x00")
            return s.recv(2)

    def socks_answers(self, port):
        try:
            return self.socks_greeting(port) == b"\x05\x00"
        except OSError:
            return False


class PortFile(ControlCase):
    def test_the_port_file_names_the_listening_port_in_one_line_and_the_cookie_is_32_bytes(self):
        client = self.start_client()
        port = self.control_port(client)
        self.assertEqual(len(self.cookie(client)), 32)
        leftovers = [n for n in os.listdir(client.folder) if n.endswith(".tmp")]
        self.assertEqual(leftovers, [], "a file written under another name stayed")
        link = self.connect(client)
        self.assertEqual(link.command("PROTOCOLINFO 1")[-1], "250 OK")
        # Each start has its own cookie.
        other = self.start_client(sub="second", relay_port=free_port())
        self.control_port(other)
        self.assertNotEqual(self.cookie(other), self.cookie(client))
        self.assertNotEqual(self.control_port(other), port)

    def test_control_never_writes_no_control_files_and_still_plays_socks(self):
        client = self.start_client(control_never=1)
        wait_until(lambda: self.socks_answers(self.s.socks_port), 20, what="the SOCKS port")
        self.assertFalse(os.path.exists(client.port_file))
        self.assertFalse(os.path.exists(client.cookie_file))


class Authentication(ControlCase):
    def test_protocolinfo_offers_both_cookie_ways_and_names_the_cookie_file_as_tor_quotes_it(self):
        client = self.start_client()
        reply = self.connect(client).command("PROTOCOLINFO 1")
        quoted = tor_quoted(self.windows_path(client.cookie_file))
        # "客" in UTF-8, in octal, and each backslash doubled.
        self.assertIn("\\345\\256\\242", quoted)
        self.assertIn("\\\\control_auth_cookie", quoted)
        self.assertEqual(reply, ["250-PROTOCOLINFO 1",
                                 f"250-AUTH METHODS=COOKIE,SAFECOOKIE COOKIEFILE={quoted}",
                                 "250-VERSION Tor=\"0.4.9.11\"",
                                 "250 OK"])

    def test_safecookie_proves_both_sides_and_opens_the_connection(self):
        client = self.start_client()
        link = self.authenticated(client)
        self.assertEqual(self.phase(link), STARTING)

    def test_a_wrong_safecookie_answer_is_refused_and_the_connection_closed(self):
        client = self.start_client()
        link = self.connect(client)
        proof = self.safe_cookie(link, client)
        wrong = bytes([proof[0] ^ 1]) + proof[1:]
        self.assertEqual(link.command("AUTHENTICATE " + wrong.hex()),
                         ["515 Authentication failed: Safe cookie response did not match expected value."])
        self.assertTrue(link.closed_by_peer())
        # The plain cookie is no answer to a challenge either.
        link = self.connect(client)
        self.safe_cookie(link, client)
        self.assertEqual(link.command("AUTHENTICATE " + self.cookie(client).hex()),
                         ["515 Authentication failed: Safe cookie response did not match expected value."])
        self.assertTrue(link.closed_by_peer())
        # The client goes on serving.
        self.authenticated(client)

    def test_the_plain_cookie_opens_the_connection_and_a_wrong_one_is_refused(self):
        client = self.start_client()
        link = self.connect(client)
        self.assertEqual(link.command("AUTHENTICATE " + self.cookie(client).hex().upper()), ["250 OK"])
        self.assertEqual(self.phase(link), STARTING)
        cookie = self.cookie(client)
        refusals = [
            (bytes([cookie[0] ^ 0x80]) + cookie[1:], "Authentication cookie did not match expected value."),
            (cookie[:31], "Wrong length on authentication cookie."),
        ]
        for secret, words in refusals:
            with self.subTest(words=words):
                link = self.connect(client)
                self.assertEqual(link.command("AUTHENTICATE " + secret.hex()),
                                 [f"515 Authentication failed: {words}"])
                self.assertTrue(link.closed_by_peer())

    def test_commands_before_authentication_are_refused_and_the_connection_closed(self):
        client = self.start_client()
        cases = [
            ([], "GETINFO status/bootstrap-phase"),
            ([], "SETEVENTS STATUS_CLIENT"),
            ([], "TAKEOWNERSHIP"),
            (["PROTOCOLINFO 1"], "PROTOCOLINFO 1"),
            (["AUTHCHALLENGE SAFECOOKIE " + "00" * 32], "AUTHCHALLENGE SAFECOOKIE " + "00" * 32),
        ]
        for before, command in cases:
            with self.subTest(before=before, command=command):
                link = self.connect(client)
                for line in before:
                    self.assertTrue(link.command(line)[-1].startswith("250 "))
                self.assertEqual(link.command(command), ["514 Authentication required."])
                self.assertTrue(link.closed_by_peer())


class Commands(ControlCase):
    def test_unknown_commands_events_and_keys_are_refused_in_tors_words_and_the_connection_stays(self):
        client = self.start_client()
        link = self.authenticated(client)
        cases = [
            ("SIGNAL NEWNYM", ['510 Unrecognized command "SIGNAL"']),
            ("SETEVENTS STATUS_CLIENTS", ['552 Unrecognized event "STATUS_CLIENTS"']),
            ("GETINFO status/nope status/bootstrap-phase version",
             ['552-Unrecognized key "status/nope"', '552 Unrecognized key "version"']),
            ("TAKEOWNERSHIP", ["250 OK"]),
            ("RESETCONF __OwningControllerProcess", ["250 OK"]),
        ]
        for command, reply in cases:
            with self.subTest(command=command):
                self.assertEqual(link.command(command), reply)
        self.assertEqual(self.phase(link), STARTING)
        self.assertEqual(link.command("QUIT"), ["250 closing connection"])
        self.assertTrue(link.closed_by_peer())


class Bootstrap(ControlCase):
    def test_the_bootstrap_waits_for_status_client_then_reports_each_phase_to_done(self):
        client = self.start_client(bootstrap_step_ms=200)
        link = self.authenticated(client)
        time.sleep(0.5)
        self.assertEqual(self.phase(link), STARTING, "the bootstrap began before STATUS_CLIENT was asked for")
        self.assertEqual(link.events, [])
        self.assertEqual(link.command("SETEVENTS STATUS_CLIENT"), ["250 OK"])
        events = link.events_until(lambda e: "PROGRESS=100" in e)
        self.assertEqual(events, ["650 STATUS_CLIENT " + notice(*p) for p in USUAL_PHASES])
        self.assertEqual(self.phase(link), notice(*USUAL_PHASES[-1]))

    def test_by_default_done_comes_within_a_moment(self):
        client = self.start_client()
        link = self.authenticated(client)
        asked = time.monotonic()
        self.assertEqual(link.command("SETEVENTS STATUS_CLIENT"), ["250 OK"])
        events = link.events_until(lambda e: "PROGRESS=100" in e)
        self.assertLess(time.monotonic() - asked, 1.0 * TIME_SCALE)
        self.assertEqual(events[-1], DONE)
        self.assertEqual(len(events), len(USUAL_PHASES))

    def test_a_second_controller_sees_the_phase_reached_and_the_events_from_then_on(self):
        client = self.start_client(bootstrap_step_ms=300)
        first = self.watching(client)
        first.events_until(lambda e: "PROGRESS=10 " in e)
        second = self.authenticated(client)
        self.assertRegex(self.phase(second), r"^NOTICE BOOTSTRAP PROGRESS=(10|50) ")
        self.assertEqual(second.command("SETEVENTS STATUS_CLIENT"), ["250 OK"])
        self.assertEqual(second.events_until(lambda e: "PROGRESS=100" in e)[-1], DONE)
        self.assertEqual(first.events_until(lambda e: "PROGRESS=100" in e)[-1], DONE)

    def test_a_stop_reports_tors_problem_twice_and_never_done(self):
        cases = [
            (5, "CONNECTREFUSED", "Connection refused", [(5, "conn", "Connecting to a relay")]),
            (14, "IOERROR", "Connection reset by peer",
             USUAL_PHASES[:2] + [(14, "handshake", "Handshaking with a relay")]),
            (50, "NOROUTE", "Network is unreachable", USUAL_PHASES[:3]),
            (90, "TIMEOUT", "Connection timed out", USUAL_PHASES[:5]),
        ]
        for stop, reason, warning, phases in cases:
            with self.subTest(reason=reason):
                client = self.start_client(sub=reason, relay_port=free_port(), bootstrap_step_ms=20,
                                           bootstrap_stop_at=stop, bootstrap_warn=reason)
                link = self.watching(client)
                events = link.events_until(lambda e: "COUNT=10 " in e)
                progress, tag, summary = phases[-1]
                problem = (f"WARN BOOTSTRAP PROGRESS={progress} TAG={tag} SUMMARY=\"{summary}\" "
                           f"WARNING=\"{warning}\" REASON={reason} COUNT={{}} RECOMMENDATION={{}} "
                           f"HOSTID=\"3F8E2B6C1D0A94E7B5C3A2F1E0D9C8B7A6F5E4D3\" HOSTADDR=\"127.0.0.1:5001\"")
                self.assertEqual(events, ["650 STATUS_CLIENT " + notice(*p) for p in phases] +
                                 ["650 STATUS_CLIENT " + problem.format(1, "ignore"),
                                  "650 STATUS_CLIENT " + problem.format(10, "warn")])
                self.assertIsNone(link.event(QUIET_S * TIME_SCALE))
                self.assertEqual(self.phase(link), problem.format(10, "warn"))

    def test_a_stop_without_a_problem_stays_silent_at_its_phase(self):
        client = self.start_client(bootstrap_step_ms=20, bootstrap_stop_at=75)
        link = self.watching(client)
        events = link.events_until(lambda e: "PROGRESS=75 " in e)
        self.assertEqual(events, ["650 STATUS_CLIENT " + notice(*p) for p in USUAL_PHASES[:4]])
        self.assertIsNone(link.event(QUIET_S * TIME_SCALE))
        self.assertEqual(self.phase(link), notice(*USUAL_PHASES[3]))

    def test_control_close_at_closes_every_control_connection_after_that_phase(self):
        client = self.start_client(bootstrap_step_ms=50, control_close_at=50)
        quiet = self.authenticated(client)
        link = self.watching(client)
        events = link.events_until(lambda e: "PROGRESS=50 " in e)
        self.assertEqual(events, ["650 STATUS_CLIENT " + notice(*p) for p in USUAL_PHASES[:3]])
        self.assertTrue(link.closed_by_peer())
        self.assertTrue(quiet.closed_by_peer())
        # The client itself goes on: a new controller sees the bootstrap end.
        self.assertIsNone(self.exit_code(client, timeout=0.5))
        later = self.authenticated(client)
        wait_until(lambda: self.phase(later) == notice(*USUAL_PHASES[-1]), 10, what="done")
        self.assertTrue(self.socks_answers(self.s.socks_port))


class Ownership(ControlCase):
    def test_the_client_ends_when_its_owning_connection_closes(self):
        client = self.start_client()
        link = self.watching(client)
        self.assertEqual(link.command("TAKEOWNERSHIP"), ["250 OK"])
        self.assertEqual(link.command("RESETCONF __OwningControllerProcess"), ["250 OK"])
        link.events_until(lambda e: "PROGRESS=100" in e)
        self.assertIsNone(self.exit_code(client, timeout=0.5))
        link.close()
        self.assertEqual(self.exit_code(client), 0)

    def test_a_connection_that_did_not_take_ownership_closing_changes_nothing(self):
        client = self.start_client()
        link = self.watching(client)
        link.close()
        self.assertIsNone(self.exit_code(client, timeout=1.5))
        self.authenticated(client)


class SocksPort(ControlCase):
    def test_the_command_lines_socks_port_is_played_when_socks_txt_names_none(self):
        self.start_client()
        wait_until(lambda: self.socks_answers(self.s.socks_port), 20, what="the SOCKS port of the command line")

    def test_a_port_in_socks_txt_wins_over_the_command_line(self):
        own = free_port()
        self.start_client(socks_port=own)
        wait_until(lambda: self.socks_answers(own), 20, what="socks.txt's port")
        with self.assertRaises(ConnectionRefusedError):
            self.socks_greeting(self.s.socks_port)

    def test_a_client_that_hands_over_to_a_child_passes_the_control_port_on(self):
        client = self.start_client(spawn_child=1, exit_code=0)
        self.assertEqual(self.exit_code(client), 0)
        link = self.watching(client)
        self.assertEqual(link.events_until(lambda e: "PROGRESS=100" in e)[-1], DONE)
        wait_until(lambda: self.socks_answers(self.s.socks_port), 20, what="the child's SOCKS port")



if __name__ == "__main__":
    unittest.main()
