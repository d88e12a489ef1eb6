#!/usr/bin/python3
"""An R3302 controller's HTTP/JSON API, the peer of the server's R3302 client
in tests.

It listens on one loopback address of its own (given by the caller, who makes
sure no other peer uses it): plain HTTP (port 80), HTTPS (port 443) and,
when asked, a third listener on any port, plain or TLS. Each speaks HTTP/1.1
with keep-alive on http.server's request handler, one thread per connection,
and can be switched off and on while it runs (off: connects are refused).
What the endpoints answer is in r3302_api.

It records every TCP connection it accepts (per listener, with the TLS
version agreed or the handshake's failure) and every request (method, target
as sent, headers in the order received, body). Faults make the next requests
to a method and path misbehave: a delay, a status, a body of choice, a
redirect, a connection dropped without reply, a connection closed after the
reply; see Fault.

Tests steer it over a control channel: one JSON object per line in, one per
line out ({"ok": true, ...} or {"ok": false, "error": "..."}); COMMANDS holds
the commands. Byte texts (bodies, CSV texts) travel in JSON as strings whose
code points are the bytes (Latin-1).

On start it prints one line,
READY {"address": ..., "http": ..., "https": ..., "extra": ..., "mdns": ...,
"control": ...} (the ports; extra and mdns 0 when there is none), and it ends on the control command
quit, on SIGTERM, or when its standard input closes, so it never outlives the
test that started it.

With --mdns-port it also answers service queries on UDP (MdnsResponder):
each datagram that arrives is logged with its sender and answered, from the
port it arrived on, with a DNS reply whose PTR record names an R3302
instance, or with bytes of the test's choice, or not at all.

The alarm websocket: an upgrade request for /ws-alarms (any query) on the
plain or TLS listener becomes a websocket (AlarmSocket, on websockets'
sans-I/O protocol) served by the connection's thread. Tests push alarm
messages to every open websocket (ws_push), switch the answers to pings off
and on (ws_pongs), close the websockets (ws_close) and read the record of
every upgrade (ws_sessions: when, on which listener and connection, whether
still open, pings received, messages pushed).

Later peers of the same controller join as further services of Simulator
beside the listeners, with their commands added to COMMANDS.
"""

import argparse
import json
import os
import socket
import ssl
import sys
import threading
import select
import time
from http.server import BaseHTTPRequestHandler

from websockets.frames import Opcode
from websockets.server import ServerConnection

import r3302_api

MAX_CONTROL_LINE = 64 << 20
MAX_BODY = 64 << 20
MAX_LOGGED_REQUESTS = 100000
MAX_LOGGED_CONNECTIONS = 100000
HANDSHAKE_LIMIT = 10.0
LISTENERS = ("http", "https", "extra")
MAX_DATAGRAM = 9000
DEFAULT_INSTANCE = "R3302-000001"
ALARM_SOCKET_PATH = "/ws-alarms"
SOCKET_POLL = 0.02


def dns_name(text):
    """A DNS name as length-prefixed labels ending in the empty label."""
    out = bytearray()
    for label in text.split("."):
        encoded = label.encode()
        if not 0 < len(encoded) < 64:
            raise ValueError(f"bad label in {text!r}")
        out += bytes([len(encoded)]) + encoded
    return bytes(out + b"\0")


def ptr_reply(instance):
    """A DNS response (id 0, authoritative) with one PTR answer:
    _http._tcp.local -> <instance>._http._tcp.local, TTL 120."""
    service = "_http._tcp.local"
    target = dns_name(instance + "." + service)
    header = (0).to_bytes(2, "big") + (0x8400).to_bytes(2, "big") + (0).to_bytes(2, "big") \
        + (1).to_bytes(2, "big") + bytes(4)
    record = dns_name(service) + (12).to_bytes(2, "big") + (1).to_bytes(2, "big") + (120).to_bytes(4, "big") \
        + len(target).to_bytes(2, "big") + target
    return header + record


class MdnsResponder:
    """Answers each datagram on its UDP port; see the module's description."""

    def __init__(self, simulator, port):
        self.simulator = simulator
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        # Another responder may hold the wildcard address on this port.
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind((simulator.address, port))
        self.port = self.sock.getsockname()[1]
        self.reply = ptr_reply(DEFAULT_INSTANCE)  # None: no answer
        self.copies = 1
        self.delay_ms = 0
        self.queries = []
        self.thread = threading.Thread(target=self.receive_loop, name="mdns", daemon=True)
        self.thread.start()

    def receive_loop(self):
        while True:
            try:
                data, peer = self.sock.recvfrom(MAX_DATAGRAM)
            except OSError:
                return
            simulator = self.simulator
            with simulator.lock:
                if len(self.queries) < MAX_LOGGED_REQUESTS:
                    self.queries.append({"time_ms": simulator.milliseconds(), "host": peer[0], "port": peer[1],
                                         "data": data.hex().upper()})
                reply, copies, delay_ms = self.reply, self.copies, self.delay_ms
            if reply is None:
                continue
            if delay_ms:
                threading.Thread(target=self.answer, args=(reply, copies, peer, delay_ms), daemon=True).start()
            else:
                self.answer(reply, copies, peer, 0)

    def answer(self, reply, copies, peer, delay_ms):
        if delay_ms:
            time.sleep(delay_ms / 1000)
        for _ in range(copies):
            try:
                self.sock.sendto(reply, peer)
            except OSError:
                return

    def stop(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()
        self.thread.join(2)


def to_text(data):
    return data.decode("latin-1")


def to_bytes(text):
    try:
        return text.encode("latin-1")
    except UnicodeEncodeError as error:
        raise ValueError("byte texts hold code points up to 255 only") from error


def shut_down(stream):
    """Ends both directions of a connection at once, without a TLS goodbye;
    safe while another thread reads it (an SSLSocket's own shutdown is not)."""
    try:
        socket.socket.shutdown(stream, socket.SHUT_RDWR)
    except OSError:
        pass


def tls_context(cert, key, versions):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    if versions == "1.2":
        context.maximum_version = ssl.TLSVersion.TLSv1_2
    elif versions == "1.3":
        context.minimum_version = ssl.TLSVersion.TLSv1_3
    elif versions != "any":
        raise ValueError(f"unknown TLS versions {versions}")
    return context


class Fault:
    """What the simulator does to the next `count` requests (-1: until
    cleared) whose method and path match (None: any). The parts combine: the
    delay comes first; then drop closes the connection without a reply, or a
    status, location or body replaces the endpoint's answer (a location alone
    is a 302); close ends the connection after the reply."""

    def __init__(self, spec):
        self.method = spec.get("method") or None
        if self.method is not None:
            self.method = self.method.upper()
        self.path = r3302_api.normal_path(spec["path"]) if spec.get("path") else None
        self.count = int(spec.get("count", 1))
        if self.count == 0 or self.count < -1:
            raise ValueError("count is -1 or at least 1")
        self.delay_ms = int(spec.get("delay_ms", 0))
        self.drop = bool(spec.get("drop", False))
        self.status = int(spec.get("status", 0))
        self.location = spec.get("location")
        self.body = to_bytes(spec["body"]) if "body" in spec else None
        self.content_type = spec.get("content_type", r3302_api.JSON)
        self.close = bool(spec.get("close", False))
        if self.status and not 100 <= self.status <= 599:
            raise ValueError(f"status {self.status} is not an HTTP status")

    def matches(self, method, path):
        return (self.method is None or self.method == method) and (self.path is None or self.path == path)

    def replaces_answer(self):
        return bool(self.status or self.location or self.body is not None)


class Listener:
    """One listening socket of the simulator's address; serves its
    connections while on. Its port is bound from the start, so a free port
    (0) has its number even while the listener is off; connects to a port
    bound but not listening are refused."""

    def __init__(self, simulator, name, port, tls):
        self.simulator = simulator
        self.name = name
        self.tls = tls
        self.sock = self.bound(port)
        self.port = self.sock.getsockname()[1]
        self.thread = None

    def bound(self, port):
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        # Connections of a previous listener on the port may be in TIME_WAIT.
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            sock.bind((self.simulator.address, port))
        except OSError:
            sock.close()
            raise
        return sock

    def start(self):
        if self.thread is not None:
            return
        if self.sock is None:
            self.sock = self.bound(self.port)
        self.sock.listen(64)
        self.thread = threading.Thread(target=self.accept_loop, args=(self.sock,), name=f"{self.name}-listener",
                                       daemon=True)
        self.thread.start()

    def stop(self):
        sock, self.sock = self.sock, None
        if sock is None:
            return
        try:
            sock.shutdown(socket.SHUT_RDWR)  # wakes the accept
        except OSError:
            pass
        sock.close()
        if self.thread is not None:
            self.thread.join()
            self.thread = None

    def accept_loop(self, sock):
        while True:
            try:
                conn, peer = sock.accept()
            except OSError:
                return
            threading.Thread(target=self.simulator.serve_connection, args=(self, conn, peer),
                             name=f"{self.name}-connection", daemon=True).start()


class Connection:
    """What the request handler sees as its server: the simulator and where
    the request came in."""

    def __init__(self, simulator, listener, number):
        self.simulator = simulator
        self.listener = listener
        self.number = number


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def version_string(self):
        return "velto-test-controller"

    def target(self):
        """The request target as sent: http.server folds a leading "//" of
        self.path into "/"."""
        words = self.requestline.split()
        return words[1] if len(words) >= 2 else self.path

    def log_message(self, format, *args):  # pylint: disable=redefined-builtin
        pass  # the request record says it all

    def do_GET(self):  # pylint: disable=invalid-name
        self.serve()

    do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = do_OPTIONS = do_GET

    def read_body(self):
        """The request body, or None after answering a body it cannot take."""
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            body = b""
            while True:
                size = int(self.rfile.readline(1024).split(b";")[0], 16)
                if size == 0:
                    while self.rfile.readline(65537) not in (b"\r\n", b"\n", b""):
                        pass
                    return body
                if len(body) + size > MAX_BODY:
                    self.reply(413, *r3302_api.error_reply(413, "body too large")[1:], close=True)
                    return None
                body += self.rfile.read(size)
                self.rfile.readline(1024)
        length = self.headers.get("Content-Length", "0")
        if not length.isdigit():
            self.reply(400, *r3302_api.error_reply(400, "bad Content-Length")[1:], close=True)
            return None
        if int(length) > MAX_BODY:
            self.reply(413, *r3302_api.error_reply(413, "body too large")[1:], close=True)
            return None
        return self.rfile.read(int(length))

    def serve(self):
        try:
            body = self.read_body()
        except ValueError:
            self.reply(400, *r3302_api.error_reply(400, "bad chunked body")[1:], close=True)
            return
        if body is None:
            return
        simulator = self.server.simulator
        method = self.command
        path = r3302_api.normal_path(self.target())
        fault = simulator.take(self, body)
        if fault is None and path == ALARM_SOCKET_PATH and self.headers.get("Upgrade", "").lower() == "websocket":
            simulator.serve_alarm_socket(self)
            return
        if fault is not None:
            # A simulator stopping during the delay drops the connection.
            stopping = fault.delay_ms > 0 and simulator.stopped.wait(fault.delay_ms / 1000)
            if fault.drop or stopping:
                self.drop()
                return
            if fault.replaces_answer():
                headers = [("Location", fault.location)] if fault.location else []
                status = fault.status or (302 if fault.location else 200)
                if fault.body is not None:
                    reply = fault.body
                elif fault.location or status < 400:
                    reply = b""
                else:
                    reply = r3302_api.error_reply(status, f"status {status} scripted")[2]
                self.reply(status, fault.content_type, reply, headers, fault.close)
                return
        with simulator.lock:
            status, content_type, reply = simulator.api.answer(method, path, body)
        self.reply(status, content_type, reply, close=fault is not None and fault.close)

    def reply(self, status, content_type, body, headers=(), close=False):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        if close:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def drop(self):
        self.close_connection = True
        shut_down(self.connection)


class AlarmProtocol(ServerConnection):
    """websockets' server protocol whose answers to pings can be switched
    off."""

    def __init__(self, answers_pings):
        super().__init__(max_size=MAX_BODY)
        self.answers_pings = answers_pings

    def recv_frame(self, frame):
        if frame.opcode is Opcode.PING and not self.answers_pings():
            self.events.append(frame)
            return
        super().recv_frame(frame)


class AlarmSocket:
    """One upgraded connection: its record, and the messages waiting to be
    pushed. The connection's thread does all its I/O."""

    def __init__(self, record):
        self.record = record
        self.outbox = []  # guarded by the simulator's lock
        self.closing = False


class Simulator:
    def __init__(self, arguments):
        self.lock = threading.Lock()  # guards everything below that changes
        self.stopped = threading.Event()
        self.started = time.monotonic()
        self.address = arguments.address
        self.api = r3302_api.Api(arguments.fixtures)
        self.tls_versions = arguments.tls
        self.tls = tls_context(arguments.cert, arguments.key, self.tls_versions)
        self.listeners = {
            "http": Listener(self, "http", arguments.http_port, False),
            "https": Listener(self, "https", arguments.https_port, True),
        }
        if arguments.extra_port:
            self.listeners["extra"] = Listener(self, "extra", arguments.extra_port, arguments.extra_tls)
        self.faults = []
        self.requests = []
        self.connections = []  # records of the connections accepted, oldest first
        self.counts = dict.fromkeys(LISTENERS, 0)
        self.next_connection = 1
        self.open = {}  # connection number -> socket
        self.mdns = MdnsResponder(self, arguments.mdns_port) if arguments.mdns_port >= 0 else None
        self.alarm_sockets = []  # every AlarmSocket, oldest first
        self.pongs = True

    def milliseconds(self):
        return round((time.monotonic() - self.started) * 1000, 3)

    def serve_connection(self, listener, conn, peer):
        with self.lock:
            number = self.next_connection
            self.next_connection += 1
            self.counts[listener.name] += 1
            record = {"number": number, "listener": listener.name, "peer_port": peer[1],
                      "time_ms": self.milliseconds(), "tls_version": None, "tls_error": None, "open": True}
            if len(self.connections) < MAX_LOGGED_CONNECTIONS:
                self.connections.append(record)
            self.open[number] = conn
            context = self.tls if listener.tls else None
        try:
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            stream = conn
            if context is not None:
                conn.settimeout(HANDSHAKE_LIMIT)
                try:
                    stream = context.wrap_socket(conn, server_side=True)
                except (ssl.SSLError, OSError) as error:
                    with self.lock:
                        record["tls_error"] = str(error)
                    return
                stream.settimeout(None)
                with self.lock:
                    record["tls_version"] = stream.version()
                    self.open[number] = stream
            Handler(stream, peer, Connection(self, listener.name, number))
        except (OSError, ValueError):
            pass  # the client went, or the simulator closed the connection
        finally:
            with self.lock:
                record["open"] = False
                stream = self.open.pop(number, conn)
            try:
                stream.close()
            except OSError:
                pass

    def take(self, handler, body):
        """Records the request and answers the fault that applies to it, if any."""
        method = handler.command
        target = handler.target()
        path = r3302_api.normal_path(target)
        with self.lock:
            if len(self.requests) < MAX_LOGGED_REQUESTS:
                self.requests.append({
                    "time_ms": self.milliseconds(),
                    "listener": handler.server.listener,
                    "connection": handler.server.number,
                    "method": method,
                    "target": target,
                    "version": handler.request_version,
                    "headers": [[name, value] for name, value in handler.headers.items()],
                    "body": to_text(body),
                })
            for fault in self.faults:
                if fault.matches(method, path):
                    if fault.count > 0:
                        fault.count -= 1
                        if fault.count == 0:
                            self.faults.remove(fault)
                    return fault
        return None

    def serve_alarm_socket(self, handler):
        """Upgrades the handler's connection and serves it as an alarm
        websocket until either side closes it."""
        handler.close_connection = True
        stream = handler.connection
        protocol = AlarmProtocol(lambda: self.pongs)
        head = handler.raw_requestline + "".join(f"{name}: {value}\r\n" for name, value in
                                                 handler.headers.items()).encode("latin-1") + b"\r\n"
        protocol.receive_data(head)
        request = protocol.events_received()[0]
        response = protocol.accept(request)
        protocol.send_response(response)
        for data in protocol.data_to_send():
            stream.sendall(data)
        if response.status_code != 101:
            return
        with self.lock:
            socket_ = AlarmSocket({"number": len(self.alarm_sockets) + 1, "listener": handler.server.listener,
                                   "connection": handler.server.number, "time_ms": self.milliseconds(),
                                   "open": True, "pings": 0, "pushed": 0})
            self.alarm_sockets.append(socket_)
        try:
            self.alarm_socket_loop(stream, protocol, socket_)
        finally:
            with self.lock:
                socket_.record["open"] = False

    def alarm_socket_loop(self, stream, protocol, socket_):
        while not self.stopped.is_set():
            with self.lock:
                outbox, socket_.outbox = socket_.outbox, []
                closing = socket_.closing
            if closing:
                return
            for text in outbox:
                protocol.send_text(text.encode("utf-8"))
            for data in protocol.data_to_send():
                if not data:
                    return  # the protocol's end of the connection
                stream.sendall(data)
            # TLS may hold a decrypted record that select cannot see.
            buffered = isinstance(stream, ssl.SSLSocket) and stream.pending() > 0
            if not buffered and not select.select([stream], [], [], SOCKET_POLL)[0]:
                continue
            data = stream.recv(65536)
            if not data:
                return
            protocol.receive_data(data)
            for event in protocol.events_received():
                if event.opcode is Opcode.PING:
                    with self.lock:
                        socket_.record["pings"] += 1
            if protocol.close_expected():
                for data in protocol.data_to_send():
                    if data:
                        stream.sendall(data)
                return

    def push_alarms(self, text):
        with self.lock:
            open_sockets = [s for s in self.alarm_sockets if s.record["open"] and not s.closing]
            for socket_ in open_sockets:
                socket_.outbox.append(text)
                socket_.record["pushed"] += 1
        return len(open_sockets)

    def disconnect(self):
        with self.lock:
            streams = list(self.open.values())
        for stream in streams:
            shut_down(stream)

    def stop(self):
        for listener in self.listeners.values():
            listener.stop()
        self.disconnect()
        if self.mdns is not None:
            self.mdns.stop()


# ---- control commands: each takes the simulator and the command object ----


def listener_of(simulator, command):
    name = command["listener"]
    if name not in simulator.listeners:
        raise ValueError(f"no listener {name}")
    return simulator.listeners[name]


def command_listener(simulator, command):
    """Switches a listener on or off; answers its port."""
    listener = listener_of(simulator, command)
    if command["on"]:
        listener.start()
    else:
        listener.stop()
    return {"port": listener.port}


def command_certificate(simulator, command):
    """The certificate and key of TLS connections accepted from now on."""
    context = tls_context(command["cert"], command["key"], simulator.tls_versions)
    with simulator.lock:
        simulator.tls = context


def command_disconnect(simulator, _command):
    simulator.disconnect()


def command_reply(simulator, command):
    """What a method and path answer from now on: "body" as bytes, with
    "status" (200) and "content_type" (JSON)."""
    with simulator.lock:
        simulator.api.set_reply(command["method"], command["path"], int(command.get("status", 200)),
                                command.get("content_type", r3302_api.JSON), to_bytes(command["body"]))


def command_system_info(simulator, command):
    """"values" laid over "system_info" of the configuration answer; a null
    value leaves that key out."""
    with simulator.lock:
        simulator.api.set_system_info(dict(command["values"]))


def command_reset_replies(simulator, _command):
    with simulator.lock:
        simulator.api.reset_replies()


def command_fault(simulator, command):
    fault = Fault(command)
    with simulator.lock:
        simulator.faults.append(fault)


def command_clear_faults(simulator, _command):
    with simulator.lock:
        simulator.faults.clear()


def command_requests(simulator, _command):
    with simulator.lock:
        return {"requests": list(simulator.requests)}


def command_clear_requests(simulator, _command):
    with simulator.lock:
        simulator.requests = []


def command_connections(simulator, _command):
    with simulator.lock:
        return {"counts": dict(simulator.counts), "connections": [dict(c) for c in simulator.connections]}


def command_clear_connections(simulator, _command):
    with simulator.lock:
        simulator.counts = dict.fromkeys(LISTENERS, 0)
        simulator.connections = []


def command_log(simulator, command):
    """A CSV text for the log that a download body names: "kind" triggered
    with "file_timestamp", "string_index" and "sub_type", or continuous with
    "string_index" and "utc_timestamp"."""
    csv = to_bytes(command["csv"])
    with simulator.lock:
        if command["kind"] == "triggered":
            simulator.api.set_triggered_log(int(command["file_timestamp"]), int(command["string_index"]),
                                            str(command["sub_type"]), csv)
        elif command["kind"] == "continuous":
            simulator.api.set_continuous_log(int(command["string_index"]), int(command["utc_timestamp"]), csv)
        else:
            raise ValueError(f"unknown log kind {command['kind']}")


def command_download(simulator, command):
    """The answer of the next `count` downloads of a kind (-1: until
    cleared), whatever they ask for: "csv" zipped as entry "entry", "raw"
    bytes as they are, or "empty" for an empty body."""
    if "csv" in command:
        answer = ("csv", command.get("entry", "log.csv"), to_bytes(command["csv"]))
    elif "raw" in command:
        answer = ("raw", to_bytes(command["raw"]))
    elif command.get("empty"):
        answer = ("empty",)
    else:
        raise ValueError("a download answer is csv, raw or empty")
    count = int(command.get("count", 1))
    if count == 0 or count < -1:
        raise ValueError("count is -1 or at least 1")
    with simulator.lock:
        simulator.api.queue_download(command["kind"], answer, count)


def command_clear_downloads(simulator, _command):
    with simulator.lock:
        simulator.api.clear_downloads()


def mdns_of(simulator):
    if simulator.mdns is None:
        raise ValueError("no mDNS responder")
    return simulator.mdns


def command_mdns_reply(simulator, command):
    """{"instance": name} (a PTR reply naming it), {"raw": bytes as text}, or
    {"none": true}; "copies" replies to each query, "delay_ms" before them."""
    mdns = mdns_of(simulator)
    if command.get("none"):
        reply = None
    elif "raw" in command:
        reply = to_bytes(command["raw"])
    else:
        reply = ptr_reply(command.get("instance", DEFAULT_INSTANCE))
    copies = int(command.get("copies", 1))
    delay_ms = int(command.get("delay_ms", 0))
    if copies < 1 or delay_ms < 0:
        raise ValueError("copies from 1, delay_ms from 0")
    with simulator.lock:
        mdns.reply, mdns.copies, mdns.delay_ms = reply, copies, delay_ms


def command_mdns_queries(simulator, _command):
    mdns = mdns_of(simulator)
    with simulator.lock:
        return {"queries": list(mdns.queries)}


def command_clear_mdns_queries(simulator, _command):
    mdns = mdns_of(simulator)
    with simulator.lock:
        mdns.queries.clear()


def command_ws_push(simulator, command):
    """Pushes "text" to every open alarm websocket; answers to how many."""
    return {"sockets": simulator.push_alarms(command["text"])}


def command_ws_pongs(simulator, command):
    """Whether pings of the alarm websockets are answered (on at start)."""
    with simulator.lock:
        simulator.pongs = bool(command["on"])


def command_ws_close(simulator, _command):
    """Drops the connection of every alarm websocket."""
    with simulator.lock:
        for socket_ in simulator.alarm_sockets:
            socket_.closing = True


def command_ws_sessions(simulator, _command):
    with simulator.lock:
        return {"sessions": [dict(s.record) for s in simulator.alarm_sockets]}


def command_quit(simulator, _command):
    simulator.stopped.set()


COMMANDS = {
    "listener": command_listener,
    "certificate": command_certificate,
    "disconnect": command_disconnect,
    "reply": command_reply,
    "reset_replies": command_reset_replies,
    "system_info": command_system_info,
    "fault": command_fault,
    "clear_faults": command_clear_faults,
    "requests": command_requests,
    "clear_requests": command_clear_requests,
    "connections": command_connections,
    "clear_connections": command_clear_connections,
    "log": command_log,
    "download": command_download,
    "clear_downloads": command_clear_downloads,
    "mdns_reply": command_mdns_reply,
    "mdns_queries": command_mdns_queries,
    "clear_mdns_queries": command_clear_mdns_queries,
    "ws_push": command_ws_push,
    "ws_pongs": command_ws_pongs,
    "ws_close": command_ws_close,
    "ws_sessions": command_ws_sessions,
    "quit": command_quit,
}


def run_command(simulator, line):
    try:
        command = json.loads(line)
        handler = COMMANDS.get(command["cmd"])
        if handler is None:
            raise ValueError(f"unknown command {command['cmd']}")
        answer = {"ok": True}
        answer.update(handler(simulator, command) or {})
    except (ValueError, KeyError, TypeError, AttributeError, OSError, ssl.SSLError) as error:
        answer = {"ok": False, "error": f"{type(error).__name__}: {error}"}
    return answer


def serve_control(simulator, control):
    """One control connection at a time, commands in order."""
    while not simulator.stopped.is_set():
        try:
            conn, _ = control.accept()
        except OSError:
            return
        with conn, conn.makefile("rb") as lines:
            for line in lines:
                if len(line) > MAX_CONTROL_LINE:
                    answer = {"ok": False, "error": "control line too long"}
                else:
                    answer = run_command(simulator, line)
                try:
                    conn.sendall(json.dumps(answer).encode() + b"\n")
                except OSError:
                    break
                if simulator.stopped.is_set():
                    break


def watch_stdin(stopped):
    while True:
        try:
            if not os.read(sys.stdin.fileno(), 4096):
                break
        except OSError:
            break
    stopped.set()


def main(arguments):
    simulator = Simulator(arguments)
    for name, listener in simulator.listeners.items():
        if name not in arguments.off:
            listener.start()
    control = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    control.bind(("127.0.0.1", 0))
    control.listen(1)
    threading.Thread(target=serve_control, args=(simulator, control), name="control", daemon=True).start()
    threading.Thread(target=watch_stdin, args=(simulator.stopped,), name="stdin", daemon=True).start()

    ready = {
        "address": simulator.address,
        "http": simulator.listeners["http"].port,
        "https": simulator.listeners["https"].port,
        "extra": simulator.listeners["extra"].port if "extra" in simulator.listeners else 0,
        "mdns": simulator.mdns.port if simulator.mdns is not None else 0,
        "control": control.getsockname()[1],
    }
    print("READY " + json.dumps(ready), flush=True)
    simulator.stopped.wait()
    control.close()
    simulator.stop()


def arguments_of(argv):
    parser = argparse.ArgumentParser(description="An R3302 controller's HTTP/JSON API, for tests.")
    parser.add_argument("--address", required=True, help="the loopback address to listen on")
    parser.add_argument("--http-port", type=int, default=80, help="0: a free port")
    parser.add_argument("--https-port", type=int, default=443, help="0: a free port")
    parser.add_argument("--extra-port", type=int, default=0, help="a third listener; 0: none")
    parser.add_argument("--extra-tls", action="store_true", help="the third listener speaks TLS")
    parser.add_argument("--off", action="append", default=[], choices=LISTENERS, help="a listener to start off")
    parser.add_argument(
        "--mdns-port", type=int, default=-1, help="UDP port answering service queries (0: a free port, -1: none)"
    )
    parser.add_argument("--cert", required=True, help="PEM certificate (chain) of the TLS listeners")
    parser.add_argument("--key", required=True, help="PEM private key of the TLS listeners")
    parser.add_argument("--tls", choices=("any", "1.2", "1.3"), default="any", help="TLS versions accepted")
    parser.add_argument("--fixtures", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures"))
    return parser.parse_args(argv)


if __name__ == "__main__":
    main(arguments_of(sys.argv[1:]))
