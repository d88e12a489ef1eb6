#!/usr/bin/python3
"""An SMTP server that keeps what it receives, the peer of the e-mail
dispatcher's sender in tests (aiosmtpd).

One listener on --address and a free port: plain (no STARTTLS offered),
STARTTLS offered, or implicit TLS (TLS from the first byte). --max-tls11 lets
TLS 1.0 and 1.1 only. With --user, AUTH is required and checked against
--user and --password, by the mechanisms of --mechanisms (PLAIN and LOGIN are
aiosmtpd's, CRAM-MD5 is ours); the mechanisms are offered on clear
connections too, so a client that must not log in in clear is put to the test.

Every message is recorded when its data has arrived, before it is answered:
<folder>/<n>.eml (the bytes as received) and <folder>/<n>.json (mail_from,
rcpt_tos, auth_user, tls), each file written whole under a temporary name and
renamed, the .json last. Every connection's received bytes are kept, split by
whether TLS carried them (command "sessions").

Tests steer it over a control channel: one JSON object per line in, one per
line out ({"ok": true, ...} or {"ok": false, "error": "..."}). Commands:
mode {rcpt: 0|451|550, auth_fail: bool, hold: bool, close: bool, silent: bool}
(the fields given replace those set), release (answers every held message and
stops holding), status ({received, held, connections}), sessions, quit.

On start it prints one line, READY {"port": ..., "control": ...}, and it ends
on quit, on SIGTERM, or when its standard input closes.
"""

import argparse
import asyncio
import hashlib
import hmac
import json
import os
import secrets
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

MAX_CONTROL_LINE = 1 << 20


class Sink:
    def __init__(self, arguments):
        self.arguments = arguments
        self.folder = arguments.folder
        self.rcpt = 0
        self.refuse_auth = False
        self.hold = False
        self.close = False
        self.silent = False
        self.released = asyncio.Event()
        self.received = 0
        self.held = 0
        self.connections = 0
        self.sessions = []

    def write_whole(self, name, data):
        temporary = os.path.join(self.folder, "." + name + ".tmp")
        with open(temporary, "wb") as file:
            file.write(data)
        os.rename(temporary, os.path.join(self.folder, name))

    def credentials_good(self, user, password):
        return (not self.refuse_auth and self.arguments.user is not None
                and user == self.arguments.user and password == self.arguments.password)

    # aiosmtpd's handler hooks

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.rcpt == 550:
            return "550 5.1.1 Mailbox unavailable"
        if self.rcpt == 451:
            return "451 4.3.0 Try again later"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        number = self.received + 1
        self.received = number
        self.write_whole(f"{number}.eml", envelope.original_content)
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "auth_user": session.auth_data.login.decode("utf-8", "replace") if session.auth_data else "",
            "tls": server.transport.get_extra_info("ssl_object") is not None,
        }
        self.write_whole(f"{number}.json", json.dumps(record).encode())
        if self.hold:
            self.held += 1
            await self.released.wait()
            self.held -= 1
        return "250 2.0.0 Message accepted"

    async def auth_CRAM__MD5(self, server, args):
        challenge = f"<{secrets.token_hex(8)}@smtp-sink>".encode()
        answer = await server.challenge_auth(challenge)
        if not isinstance(answer, bytes):
            return AuthResult(success=False, handled=True)
        user, _, digest = answer.partition(b" ")
        if self.arguments.user is not None and not self.refuse_auth:
            expected = hmac.new(self.arguments.password.encode(), challenge, hashlib.md5).hexdigest().encode()
            if user.decode("utf-8", "replace") == self.arguments.user and hmac.compare_digest(digest, expected):
                return AuthResult(success=True, auth_data=LoginPassword(user, b""))
        return AuthResult(success=False, handled=False)

    def authenticator(self, server, session, envelope, mechanism, auth_data):
        if isinstance(auth_data, LoginPassword):
            user = auth_data.login.decode("utf-8", "replace")
            password = auth_data.password.decode("utf-8", "replace")
            if self.credentials_good(user, password):
                return AuthResult(success=True, auth_data=auth_data)
        return AuthResult(success=False, handled=False)


class SinkSMTP(SMTP):
    """Keeps every byte received, and misbehaves as the sink's mode says."""

    def __init__(self, sink, *args, **kwargs):
        super().__init__(sink, *args, **kwargs)
        self.sink = sink
        self.record = {"clear": bytearray(), "tls": bytearray()}

    def connection_made(self, transport):
        self.sink.connections += 1
        self.sink.sessions.append(self.record)
        if self.sink.close:
            transport.close()
            return
        super().connection_made(transport)

    def data_received(self, data):
        carried = "tls" if self.transport.get_extra_info("ssl_object") is not None else "clear"
        self.record[carried] += data
        super().data_received(data)

    async def _handle_client(self):
        if self.sink.silent:
            await asyncio.Event().wait()
        await super()._handle_client()


def server_context(arguments):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(arguments.cert, arguments.key)
    if arguments.max_tls11:
        context.set_ciphers("DEFAULT:@SECLEVEL=0")
        context.minimum_version = ssl.TLSVersion.TLSv1
        context.maximum_version = ssl.TLSVersion.TLSv1_1
    return context


class ControlChannel:
    def __init__(self, sink, stopped):
        self.sink = sink
        self.stopped = stopped

    async def serve(self, reader, writer):
        try:
            while not self.stopped.is_set():
                try:
                    line = await reader.readline()
                except ValueError:
                    await self.reply(writer, {"ok": False, "error": "control line too long"})
                    break
                if not line:
                    break
                try:
                    answer = {"ok": True}
                    answer.update(self.run(json.loads(line)) or {})
                except (ValueError, KeyError, TypeError) as error:
                    answer = {"ok": False, "error": f"{type(error).__name__}: {error}"}
                await self.reply(writer, answer)
        except ConnectionError:
            pass
        finally:
            writer.close()

    @staticmethod
    async def reply(writer, answer):
        writer.write(json.dumps(answer).encode() + b"\n")
        await writer.drain()

    def run(self, command):
        name = command["cmd"]
        sink = self.sink
        if name == "mode":
            rcpt = int(command.get("rcpt", sink.rcpt))
            if rcpt not in (0, 451, 550):
                raise ValueError(f"rcpt {rcpt} is not 0, 451 or 550")
            sink.rcpt = rcpt
            for flag, field in (("auth_fail", "refuse_auth"), ("hold", "hold"), ("close", "close"), ("silent", "silent")):
                if flag in command:
                    setattr(sink, field, bool(command[flag]))
            if sink.hold:
                sink.released.clear()
            return None
        if name == "release":
            sink.hold = False
            sink.released.set()
            return None
        if name == "status":
            return {"received": sink.received, "held": sink.held, "connections": sink.connections}
        if name == "sessions":
            return {"sessions": [{key: value.decode("latin-1") for key, value in record.items()}
                                 for record in sink.sessions]}
        if name == "quit":
            self.stopped.set()
            return None
        raise ValueError(f"unknown command {name}")


def watch_stdin(stopped):
    def readable():
        if not os.read(sys.stdin.fileno(), 4096):
            stopped.set()

    try:
        asyncio.get_running_loop().add_reader(sys.stdin.fileno(), readable)
    except (OSError, ValueError):
        pass  # not pollable: rely on quit and SIGTERM


async def main(arguments):
    sink = Sink(arguments)
    stopped = asyncio.Event()
    loop = asyncio.get_running_loop()
    context = server_context(arguments) if arguments.security != "plain" else None
    excluded = [m for m in ("PLAIN", "LOGIN", "CRAM-MD5") if m not in arguments.mechanisms.split(",")]

    def session():
        return SinkSMTP(
            sink,
            hostname="smtp-sink",
            tls_context=context if arguments.security == "starttls" else None,
            require_starttls=False,
            authenticator=sink.authenticator,
            auth_required=arguments.user is not None,
            auth_require_tls=False,
            auth_exclude_mechanism=excluded,
            enable_SMTPUTF8=True,
            decode_data=False,
        )

    listener = await loop.create_server(session, arguments.address, 0,
                                        ssl=context if arguments.security == "implicit" else None)
    control = ControlChannel(sink, stopped)
    control_listener = await asyncio.start_server(control.serve, "127.0.0.1", 0, limit=MAX_CONTROL_LINE)
    watch_stdin(stopped)
    loop.add_signal_handler(15, stopped.set)
    ready = {"port": listener.sockets[0].getsockname()[1], "control": control_listener.sockets[0].getsockname()[1]}
    print("READY " + json.dumps(ready), flush=True)
    await stopped.wait()
    sink.released.set()
    listener.close()
    control_listener.close()


def arguments_of(argv):
    parser = argparse.ArgumentParser(description="An SMTP server that keeps what it receives, for tests.")
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--security", choices=("plain", "starttls", "implicit"), default="plain")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--max-tls11", action="store_true")
    parser.add_argument("--user")
    parser.add_argument("--password", default="")
    parser.add_argument("--mechanisms", default="PLAIN,LOGIN,CRAM-MD5")
    parser.add_argument("--folder", required=True)
    arguments = parser.parse_args(argv)
    if arguments.security != "plain" and not (arguments.cert and arguments.key):
        parser.error("--cert and --key are needed for TLS")
    return arguments


if __name__ == "__main__":
    # aiosmtpd warns that AUTH without TLS is allowed: here it is on purpose.
    warnings.simplefilter("ignore")
    asyncio.run(main(arguments_of(sys.argv[1:])))
