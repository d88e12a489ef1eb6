#!/usr/bin/python3
"""An R3300 controller as a Modbus ASCII slave, the peer of the server's link
in tests.

Frames are decoded and replies encoded with pymodbus's ASCII framer; the
controller's own functions (83 custom read, 100 notification) are small PDU
classes of ours on the same framer. Every slave address 1-247 has its banks of
holding and input registers (unset registers read 0); address 0 is a
broadcast, executed and never answered.

Tests steer it over a control channel: one JSON object per line in, one per
line out ({"ok": true, ...} or {"ok": false, "error": "..."}). A script makes
the next matching requests misbehave (silence, exception, bad LRC, garbage,
split, delay, notification, raw reply, close); see Script. Scenario commands
fill whole controller states at once; see SCENARIOS.

Byte texts (garbage, raw replies, send_raw, the logged frames) travel in JSON
as strings whose code points are the bytes (Latin-1).

On start it prints one line, READY {"port": ..., "control": ..., "serial": ...},
and it ends on the control command quit, on SIGTERM, or when its standard
input closes (so it never outlives the test that started it).
"""

import argparse
import asyncio
import binascii
import datetime
import json
import os
import ssl
import struct
import sys
import time
import tty

from pymodbus.framer.ascii_framer import ModbusAsciiFramer
from pymodbus.pdu import (
    ExceptionResponse,
    IllegalFunctionRequest,
    ModbusExceptions,
    ModbusRequest,
    ModbusResponse,
)
from pymodbus.register_read_message import ReadHoldingRegistersRequest, ReadInputRegistersRequest
from pymodbus.register_write_message import WriteMultipleRegistersRequest, WriteSingleRegisterRequest
from pymodbus.utilities import computeLRC

CUSTOM_READ = 83
NOTIFICATION = 100
BROADCAST = 0
HIGHEST_SLAVE = 247
# A Modbus ASCII frame is at most 513 characters; longer runs without CR LF are noise.
MAX_FRAME = 1024
MAX_CONTROL_LINE = 1 << 20
MAX_LOGGED_REQUESTS = 100000
HARDWARE_ADDRESS_AT = 24
MAX_DATAGRAM = 1400


def to_text(data):
    return data.decode("latin-1")


def to_bytes(text):
    try:
        return text.encode("latin-1")
    except UnicodeEncodeError as error:
        raise ValueError("byte texts hold code points up to 255 only") from error


class CustomReadRequest(ModbusRequest):
    """Function 83: the controller answers with bytes of its own choosing."""

    function_code = CUSTOM_READ

    def __init__(self, **kwargs):
        super().__init__(**kwargs)
        self.data = b""

    def decode(self, data):
        self.data = data

    def execute(self, context):
        return RawResponse(CUSTOM_READ, context.custom_reply(self.unit_id, self.data))


class MalformedRequest(ModbusRequest):
    """A known function whose data do not decode: answered "illegal data value"."""

    def __init__(self, function_code, **kwargs):
        super().__init__(**kwargs)
        self.function_code = function_code

    def execute(self, context):
        return ExceptionResponse(self.function_code, ModbusExceptions.IllegalValue)


class RawResponse(ModbusResponse):
    def __init__(self, function_code, data, **kwargs):
        super().__init__(**kwargs)
        self.function_code = function_code
        self.data = data

    def encode(self):
        return self.data


class RequestDecoder:
    """The functions an R3300 serves; any other is an illegal function."""

    functions = {
        cls.function_code: cls
        for cls in (
            ReadHoldingRegistersRequest,
            ReadInputRegistersRequest,
            WriteSingleRegisterRequest,
            WriteMultipleRegistersRequest,
            CustomReadRequest,
        )
    }

    def decode(self, pdu):
        function = pdu[0]
        cls = self.functions.get(function)
        if cls is None:
            return IllegalFunctionRequest(function)
        request = cls()
        try:
            request.decode(pdu[1:])
        except Exception:  # pylint: disable=broad-except
            return MalformedRequest(function)
        return request


class SlaveContext:
    """The register banks of one slave address, as pymodbus's requests expect
    a data store."""

    def __init__(self, controller, slave):
        self.controller = controller
        self.slave = slave

    def validate(self, function, address, count=1):
        return 0 <= address and address + count <= 0x10000

    def getValues(self, function, address, count=1):  # pylint: disable=invalid-name
        kind = "input" if function == 4 else "holding"
        if function in (3, 4):
            hook = READ_START_HOOKS.get((kind, address))
            if hook is not None:
                hook(self.controller, self.slave)
        values = [read_register(self.controller, kind, self.slave, address + i) for i in range(count)]
        if function in (3, 4):  # reads, not the echo of a single write
            for i in range(count):
                hook = READ_HOOKS.get((kind, address + i))
                if hook is not None:
                    values[i] = hook(self.controller, self.slave)
        return values

    def setValues(self, function, address, values):  # pylint: disable=invalid-name
        targets = range(1, HIGHEST_SLAVE + 1) if self.slave == BROADCAST else (self.slave,)
        for slave in targets:
            for i, value in enumerate(values):
                write_register(self.controller, slave, address + i, value)
            hook = WRITE_HOOKS.get(address)
            if hook is not None:
                hook(self.controller, slave, values)
        record = WRITE_RECORDS.get(address)
        if record is not None:
            record(self.controller, self.slave, address, values)

    def custom_reply(self, slave, data):
        reply = mb_config_ex_reply(self.controller, slave, data)
        return reply if reply is not None else self.controller.custom.get(slave, b"")


# The functions whose request starts with the address of a register.
REGISTER_FUNCTIONS = (3, 4, 6, 16)


class Script:
    """What to do with the next `count` requests that match `function`,
    `slave` and `address`, the first register a read or write of registers
    names (None: any; count -1: until cleared). The parts combine: after the
    delay go the garbage bytes, then the notification frame, then the reply,
    unless silence or close replaces it; an exception code replaces the
    request's execution, a raw text the encoded reply, bad_lrc spoils the
    reply's LRC, and split sends all of it in chunks with pauses."""

    keys = {
        "function", "slave", "address", "count", "delay_ms", "garbage", "notify", "silence", "close",
        "exception", "bad_lrc", "reply_raw", "split",
    }

    def __init__(self, spec):
        unknown = set(spec) - self.keys - {"cmd"}
        if unknown:
            raise ValueError("unknown script fields: " + ", ".join(sorted(unknown)))
        self.function = optional_int(spec, "function", 0, 255)
        self.slave = optional_int(spec, "slave", 0, 255)
        self.address = optional_int(spec, "address", 0, 0xFFFF)
        self.count = int_in(spec.get("count", 1), -1, 1 << 30, "count")
        if self.count == 0:
            raise ValueError("count must be -1 or at least 1")
        self.delay_ms = int_in(spec.get("delay_ms", 0), 0, 600000, "delay_ms")
        self.garbage = to_bytes(spec.get("garbage", ""))
        notify = spec.get("notify")
        self.notify = None if notify is None else binascii.unhexlify(notify)
        self.silence = bool(spec.get("silence", False))
        self.close = bool(spec.get("close", False))
        self.exception = optional_int(spec, "exception", 1, 255)
        self.bad_lrc = bool(spec.get("bad_lrc", False))
        raw = spec.get("reply_raw")
        self.reply_raw = None if raw is None else to_bytes(raw)
        split = spec.get("split")
        self.split_size = 0
        self.split_pause = 0.0
        if split is not None:
            self.split_size = int_in(split.get("size", 0), 1, 1 << 16, "split size")
            self.split_pause = int_in(split.get("pause_ms", 0), 0, 600000, "split pause_ms") / 1000

    def matches(self, slave, function, address):
        return (
            self.function in (None, function)
            and self.slave in (None, slave)
            and (self.address is None or (function in REGISTER_FUNCTIONS and self.address == address))
        )


def int_in(value, low, high, name):
    if not isinstance(value, int) or isinstance(value, bool) or not low <= value <= high:
        raise ValueError(f"{name} must be a whole number from {low} to {high}")
    return value


def optional_int(spec, name, low, high):
    value = spec.get(name)
    return None if value is None else int_in(value, low, high, name)


class Link:
    """One client: a TCP or TLS connection, or the pseudo-terminal."""

    def __init__(self, writer=None, fd=None):
        self.writer = writer
        self.fd = fd
        self.closed = False

    async def send(self, data):
        if self.closed:
            return
        if self.writer is not None:
            self.writer.write(data)
            await self.writer.drain()
            return
        while data:
            try:
                data = data[os.write(self.fd, data):]
            except BlockingIOError:
                await writable(self.fd)

    def close(self):
        # A serial line cannot be hung up; its client just gets no reply.
        if self.writer is not None and not self.closed:
            self.closed = True
            self.writer.close()


async def writable(fd):
    loop = asyncio.get_running_loop()
    ready = loop.create_future()
    loop.add_writer(fd, ready.set_result, None)
    try:
        await ready
    finally:
        loop.remove_writer(fd)


def next_frame(buffer):
    """(frame or None, rest): a frame runs from its last ":" to CR LF; what
    lies before the ":" is noise."""
    while True:
        end = buffer.find(b"\r\n")
        if end < 0:
            start = buffer.rfind(b":")
            rest = buffer[start:] if start >= 0 else b""
            return None, (rest if len(rest) <= MAX_FRAME else b"")
        start = buffer.rfind(b":", 0, end)
        if start >= 0:
            return buffer[start : end + 2], buffer[end + 2 :]
        buffer = buffer[end + 2 :]


def parse_frame(frame):
    """The log entry's fields of a received frame text; slave and function
    are -1 when the text is not hex."""
    try:
        data = binascii.unhexlify(frame[1:-2])
        good = len(data) >= 3 and computeLRC(data[:-1]) == data[-1]
    except binascii.Error:
        data, good = b"", False
    return {
        "slave": data[0] if len(data) >= 1 else -1,
        "function": data[1] if len(data) >= 2 else -1,
        "data": data[2:-1].hex().upper(),
        "lrc_good": good,
    }


class Controller:
    def __init__(self):
        self.started = time.monotonic()
        self.banks = {"holding": {}, "input": {}}
        self.custom = {}
        # (slave, kind, start) -> Selection; (slave, kind, address) -> values
        self.selections = {}
        self.sequences = {}
        self.mb_stats = {}  # per slave: see mb_stats_of
        self.clears = []  # alarm clears written, see alarms_cleared
        self.memory_deletes = []  # delete commands written, see memory_delete_written
        self.clocks = {}  # per slave: see scenario_clock
        self.alarm_sequences = {}  # per slave: see scenario_alarm_status_sequence
        self.scripts = []
        self.requests = []
        self.links = set()
        self.accepted = 0
        # The discovery probe's answer: its length, the hardware address in
        # bytes 24 to 29 (as far as the length reaches), how long after the
        # probe it goes out; None: no answer.
        self.probe_reply_length = 30
        self.hardware_address = bytes(6)
        self.probe_reply_delay_ms = 0
        self.probes = []

    def bank(self, kind, slave):
        return self.banks[kind].setdefault(slave, {})

    def take_script(self, slave, function, address):
        for script in self.scripts:
            if script.matches(slave, function, address):
                if script.count > 0:
                    script.count -= 1
                    if script.count == 0:
                        self.scripts.remove(script)
                return script
        return None

    def log(self, frame):
        if len(self.requests) >= MAX_LOGGED_REQUESTS:
            del self.requests[0]
        entry = {"time_ms": (time.monotonic() - self.started) * 1000}
        entry.update(parse_frame(frame))
        entry["raw"] = to_text(frame)
        self.requests.append(entry)
        return entry

    async def serve(self, reader, link):
        """Answers the link's requests one after the other, in order."""
        framer = ModbusAsciiFramer(RequestDecoder())
        self.links.add(link)
        buffer = b""
        try:
            while not link.closed:
                chunk = await reader.read(4096)
                if not chunk:
                    break
                buffer += chunk
                while not link.closed:
                    frame, buffer = next_frame(buffer)
                    if frame is None:
                        break
                    await self.handle(frame, framer, link)
        except (ConnectionError, OSError, ssl.SSLError) as error:
            print(f"client connection ended: {error}", file=sys.stderr, flush=True)
        finally:
            self.links.discard(link)
            link.close()

    async def handle(self, frame, framer, link):
        entry = self.log(frame)
        if not entry["lrc_good"]:
            return
        slave = entry["slave"]
        function = entry["function"]
        if function == NOTIFICATION or slave > HIGHEST_SLAVE:
            return
        data = bytes.fromhex(entry["data"]) if entry["data"] else b""
        address = int.from_bytes(data[:2], "big") if len(data) >= 2 else None
        script = None if slave == BROADCAST else self.take_script(slave, function, address)
        if script is not None and script.delay_ms:
            await asyncio.sleep(script.delay_ms / 1000)

        if script is not None and script.exception is not None:
            response = ExceptionResponse(function, script.exception)
        else:
            requests = []
            framer.resetFrame()
            framer.processIncomingPacket(frame, requests.append, unit=slave, single=True)
            response = requests[0].execute(SlaveContext(self, slave))
        if slave == BROADCAST:
            return
        response.unit_id = slave
        reply = framer.buildPacket(response)
        if script is None:
            await link.send(reply)
            return

        out = script.garbage
        if script.notify is not None:
            out += framer.buildPacket(RawResponse(NOTIFICATION, script.notify, unit=slave))
        if script.bad_lrc:
            reply = reply[:-4] + b"%02X" % ((int(reply[-4:-2], 16) + 1) & 0xFF) + b"\r\n"
        if script.reply_raw is not None:
            reply = script.reply_raw
        if not (script.silence or script.close):
            out += reply
        if script.split_size:
            for i in range(0, len(out), script.split_size):
                if i:
                    await asyncio.sleep(script.split_pause)
                await link.send(out[i : i + script.split_size])
        elif out:
            await link.send(out)
        if script.close:
            link.close()


class ProbeAnswerer(asyncio.DatagramProtocol):
    """Answers every discovery probe datagram and logs what arrived."""

    def __init__(self, controller):
        self.controller = controller
        self.transport = None

    def connection_made(self, transport):
        self.transport = transport

    def datagram_received(self, data, addr):
        controller = self.controller
        if len(controller.probes) >= MAX_LOGGED_REQUESTS:
            del controller.probes[0]
        controller.probes.append(
            {
                "time_ms": (time.monotonic() - controller.started) * 1000,
                "host": addr[0],
                "port": addr[1],
                "data": binascii.hexlify(data).decode().upper(),
            }
        )
        if controller.probe_reply_length is None:
            return
        reply = bytearray(controller.probe_reply_length)
        for i, byte in enumerate(controller.hardware_address):
            if HARDWARE_ADDRESS_AT + i < len(reply):
                reply[HARDWARE_ADDRESS_AT + i] = byte
        if controller.probe_reply_delay_ms > 0:
            asyncio.get_running_loop().call_later(
                controller.probe_reply_delay_ms / 1000, self.send_late, bytes(reply), addr
            )
        else:
            self.transport.sendto(bytes(reply), addr)

    def send_late(self, reply, addr):
        if not self.transport.is_closing():
            self.transport.sendto(reply, addr)


class ControlChannel:
    def __init__(self, controller, stopped):
        self.controller = controller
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
                    command = json.loads(line)
                    answer = {"ok": True}
                    answer.update(await self.run(command) or {})
                except (ValueError, KeyError, TypeError, AttributeError) as error:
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

    async def run(self, command):
        name = command["cmd"]
        controller = self.controller
        if name == "set_registers":
            bank, start = self.registers(command, len(command["values"]))
            for i, value in enumerate(command["values"]):
                bank[start + i] = int_in(value, 0, 0xFFFF, "register value")
        elif name == "get_registers":
            bank, start = self.registers(command, int_in(command["count"], 0, 0x10000, "count"))
            return {"values": [bank.get(start + i, 0) for i in range(command["count"])]}
        elif name == "script":
            controller.scripts.append(Script(command))
        elif name == "clear_scripts":
            controller.scripts.clear()
        elif name == "custom_reply":
            slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
            controller.custom[slave] = binascii.unhexlify(command["data"])
        elif name == "send_raw":
            data = to_bytes(command["text"])
            for link in list(controller.links):
                try:
                    await link.send(data)
                except (ConnectionError, OSError):
                    pass  # the client is going; its session ends on its own
        elif name == "requests":
            return {"requests": controller.requests}
        elif name == "clear_requests":
            controller.requests = []
        elif name == "disconnect":
            for link in list(controller.links):
                link.close()
        elif name == "probe_reply":
            if command.get("length") is None:
                controller.probe_reply_length = None
            else:
                controller.probe_reply_length = int_in(command["length"], 0, MAX_DATAGRAM, "length")
            hardware = binascii.unhexlify(command.get("hardware", "000000000000"))
            if len(hardware) != 6:
                raise ValueError("a hardware address has 6 bytes")
            controller.hardware_address = hardware
            controller.probe_reply_delay_ms = int_in(command.get("delay_ms", 0), 0, 60000, "delay_ms")
        elif name == "probes":
            return {"probes": controller.probes}
        elif name == "connections":
            return {"connections": controller.accepted}
        elif name == "quit":
            self.stopped.set()
        elif name in SCENARIOS:
            return SCENARIOS[name](controller, command)
        else:
            raise ValueError(f"unknown command {name}")
        return None

    def registers(self, command, count):
        kind = command["kind"]
        if kind not in ("holding", "input"):
            raise ValueError('kind must be "holding" or "input"')
        slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
        start = int_in(command["start"], 0, 0xFFFF, "start")
        if start + count > 0x10000:
            raise ValueError("registers past 65535")
        return self.controller.bank(kind, slave), start


# Scenario commands: whole controller states in one call, each a function
# (controller, command) -> answer fields or None.

VERSION_INFO = 0x0C00  # input: software version, hardware version, option word
RS232_BAUD_RATE = 0x0C81  # holding


def version_word(text, name):
    """ "5.4.2" as the controller's version word: major in bits 15-12, minor
    in 11-8, build in 7-0."""
    parts = text.split(".") if isinstance(text, str) else []
    if len(parts) != 3 or not all(part.isdigit() for part in parts):
        raise ValueError(f'{name} must be a version "major.minor.build"')
    major, minor, build = (int(part) for part in parts)
    if major > 15 or minor > 15 or build > 255:
        raise ValueError(f"{name} {text} does not fit a version word (15.15.255 at most)")
    return major << 12 | minor << 8 | build


def scenario_version_info(controller, command):
    """The identity a slave reports: its hardware version (below 3.0.0 the
    first generation), software version, option word and RS-232 baud rate
    code."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    software = version_word(command["software"], "software")
    hardware = version_word(command["hardware"], "hardware")
    options = int_in(command.get("options", 0), 0, 0xFFFF, "options")
    rs232 = int_in(command.get("rs232", 0), 0, 0xFFFF, "rs232")
    inputs = controller.bank("input", slave)
    inputs[VERSION_INFO] = software
    inputs[VERSION_INFO + 1] = hardware
    inputs[VERSION_INFO + 2] = options
    controller.bank("holding", slave)[RS232_BAUD_RATE] = rs232


# Registers whose reads depend on earlier traffic: blocks that show the page
# a selector register chooses (the string and monoblock configurations), and
# registers that answer a sequence of values on successive reads (the result
# of a configuration save).


class Selection:
    """A block of `size` registers that shows, while the holding register
    `selector` holds a value, the page of that value (zeros for a value
    without a page); a write into the block lands in the page selected."""

    def __init__(self, selector, size):
        self.selector = selector
        self.size = size
        self.pages = {}


def selection_of(controller, kind, slave, address):
    """(selection, offset) of the block holding the register, or (None, 0)."""
    for (owner, bank, start), selection in controller.selections.items():
        if owner == slave and bank == kind and start <= address < start + selection.size:
            return selection, address - start
    return None, 0


def selected_pages(controller, slave, block, selector, size, what):
    """The pages of `slave`'s holding block at `block` that the selector
    register chooses between, set up on first use; a ValueError when the
    block was set up with another selector or size."""
    selection = controller.selections.setdefault((slave, "holding", block), Selection(selector, size))
    if selection.selector != selector or selection.size != size:
        raise ValueError(f"the {what} configuration block was set up with another selector or size")
    return selection.pages


def read_register(controller, kind, slave, address):
    sequence = controller.sequences.get((slave, kind, address))
    if sequence:
        return sequence.pop(0) if len(sequence) > 1 else sequence[0]
    selection, offset = selection_of(controller, kind, slave, address)
    if selection is not None:
        page = selection.pages.get(controller.bank("holding", slave).get(selection.selector, 0))
        return page[offset] if page is not None else 0
    return controller.bank(kind, slave).get(address, 0)


def write_register(controller, slave, address, value):
    selection, offset = selection_of(controller, "holding", slave, address)
    if selection is None:
        controller.bank("holding", slave)[address] = value
        return
    selected = controller.bank("holding", slave).get(selection.selector, 0)
    selection.pages.setdefault(selected, [0] * selection.size)[offset] = value


def register_values(values, count=None):
    values = [int_in(value, 0, 0xFFFF, "register value") for value in values]
    if count is not None and len(values) != count:
        raise ValueError(f"{count} register values are needed")
    return values


def bank_kind(command):
    kind = command["kind"]
    if kind not in ("holding", "input"):
        raise ValueError('kind must be "holding" or "input"')
    return kind


def scenario_selected_registers(controller, command):
    """Sets (with "values") or answers (without) the page of the block at
    `start` in the bank of `kind` that the holding register `selector` shows
    while it holds `value`. The first page set fixes the block's selector and
    size."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    kind = bank_kind(command)
    selector = int_in(command["selector"], 0, 0xFFFF, "selector")
    value = int_in(command["value"], 0, 0xFFFF, "value")
    start = int_in(command["start"], 0, 0xFFFF, "start")
    selection = controller.selections.get((slave, kind, start))
    if "values" in command:
        values = register_values(command["values"])
        if selection is None:
            if not values or start + len(values) > 0x10000:
                raise ValueError("a selected block holds 1 to 65536 - start registers")
            selection = controller.selections[(slave, kind, start)] = Selection(selector, len(values))
        if selection.selector != selector or len(values) != selection.size:
            raise ValueError(f"the block at {start} has selector {selection.selector} and {selection.size} registers")
        selection.pages[value] = values
        return None
    if selection is None:
        raise ValueError(f"no selected block at {start}")
    return {"values": selection.pages.get(value, [0] * selection.size)}


def scenario_read_sequence(controller, command):
    """Successive reads of one register answer the values in turn; the last
    one stays. An empty list ends the sequence."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    kind = bank_kind(command)
    address = int_in(command["address"], 0, 0xFFFF, "address")
    values = register_values(command["values"])
    if values:
        controller.sequences[(slave, kind, address)] = values
    else:
        controller.sequences.pop((slave, kind, address), None)


# Configuration and identity scenarios.

SITE_NAME = 0x1400  # holding, 16 registers
SITE_NAME_REGISTERS = 16
LAN_STATS = 0x1400  # input: 4 registers for each LAN address 0-15
DIGITAL_INPUT_STATES = 0x7000  # input, a bit per input
DIGITAL_INPUT_ALARMS = 0x6002  # input, a bit per input
DIGITAL_INPUTS = 64
INPUT_ALARM_CONFIG = 0x7200  # holding, 16 registers per input from 0
INPUT_DESCRIPTION_BYTES = 30
MB_MAPPING = 0x1800  # input, + monoblock - 1
MONOBLOCKS = 1280


def scenario_site_name(controller, command):
    """Answers the slave's site name, after storing `name` when it is given:
    Windows-1252, two characters to a register, the first in the high byte,
    NULs after it."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    bank = controller.bank("holding", slave)
    if "name" in command:
        data = command["name"].encode("cp1252")
        if len(data) > 2 * SITE_NAME_REGISTERS:
            raise ValueError(f"a site name holds at most {2 * SITE_NAME_REGISTERS} bytes")
        data = data.ljust(2 * SITE_NAME_REGISTERS, b"\0")
        for i in range(SITE_NAME_REGISTERS):
            bank[SITE_NAME + i] = data[2 * i] << 8 | data[2 * i + 1]
    data = b"".join(bank.get(SITE_NAME + i, 0).to_bytes(2, "big") for i in range(SITE_NAME_REGISTERS))
    return {"name": data.rstrip(b"\0").decode("cp1252")}


def bit_block(numbers, count):
    """Item k (from 1) is bit (k - 1) % 16 of register (k - 1) // 16."""
    block = [0] * (count // 16)
    for number in numbers:
        number = int_in(number, 1, count, "input number")
        block[(number - 1) // 16] |= 1 << (number - 1) % 16
    return block


def scenario_digital_inputs(controller, command):
    """The slave's 64 digital inputs: those numbered (from 1) in `states` are
    on and those in `alarm_states` in alarm, the others off; each entry of
    `descriptions` gives an input (from 0) its text (Windows-1252, 30 bytes at
    most, the first character in the low byte of its register) and alarm
    delay."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    inputs = controller.bank("input", slave)
    for start, key in ((DIGITAL_INPUT_STATES, "states"), (DIGITAL_INPUT_ALARMS, "alarm_states")):
        for i, value in enumerate(bit_block(command.get(key, []), DIGITAL_INPUTS)):
            inputs[start + i] = value
    holding = controller.bank("holding", slave)
    for description in command.get("descriptions", []):
        number = int_in(description["input"], 0, DIGITAL_INPUTS - 1, "input")
        text = description["text"].encode("cp1252")
        if len(text) > INPUT_DESCRIPTION_BYTES:
            raise ValueError(f"an input description holds at most {INPUT_DESCRIPTION_BYTES} bytes")
        data = text.ljust(INPUT_DESCRIPTION_BYTES, b"\0") + bytes([int_in(description["delay"], 0, 255, "delay"), 0])
        for i in range(len(data) // 2):
            holding[INPUT_ALARM_CONFIG + 16 * number + i] = data[2 * i + 1] << 8 | data[2 * i]


def scenario_lan_stats(controller, command):
    """The slave's LAN statistics: each entry of `members` gives a LAN address
    (0-15) its four registers; the other addresses read 0."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    block = [0] * 64
    for member in command["members"]:
        address = int_in(member["address"], 0, 15, "LAN address")
        block[4 * address : 4 * address + 4] = register_values(member["registers"], 4)
    inputs = controller.bank("input", slave)
    for i, value in enumerate(block):
        inputs[LAN_STATS + i] = value


def scenario_monoblock_mappings(controller, command):
    """Where the slave says monoblocks are measured: each entry of `mappings`
    gives a monoblock (1-1280) the unit (the slave address in the high byte)
    and its local channel (the low byte)."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    inputs = controller.bank("input", slave)
    for mapping in command["mappings"]:
        monoblock = int_in(mapping["monoblock"], 1, MONOBLOCKS, "monoblock")
        unit = int_in(mapping["unit"], 0, 255, "unit")
        inputs[MB_MAPPING + monoblock - 1] = unit << 8 | int_in(mapping["channel"], 0, 255, "channel")


SCENARIOS = {
    "version_info": scenario_version_info,
    "selected_registers": scenario_selected_registers,
    "read_sequence": scenario_read_sequence,
    "site_name": scenario_site_name,
    "digital_inputs": scenario_digital_inputs,
    "lan_stats": scenario_lan_stats,
    "monoblock_mappings": scenario_monoblock_mappings,
}

# Registers with behaviour of their own, beside their bank. A read hook
# answers a holding or input register in place of the bank:
# READ_HOOKS[(kind, address)](controller, slave) -> value. A write hook runs
# after a write that starts at its holding register has been stored:
# WRITE_HOOKS[address](controller, slave, values).
# READ_START_HOOKS[(kind, address)](controller, slave) runs before a read
# that starts at the address takes its values.
# WRITE_RECORDS[address](controller, slave, address, values) runs once per
# write that starts at the holding register, with the slave as addressed (0
# for a broadcast), after its hooks.
READ_HOOKS = {}
READ_START_HOOKS = {}
WRITE_HOOKS = {}
WRITE_RECORDS = {}


# ---- Real-time, statistics and alarm registers ----
# The monoblock statistics handshake, alarm status bits (set at once or as a
# sequence over the status reads) with their clears and the record of them,
# detail slots, the monoblock mapping with each slave's detected modules, and
# the impedance time registers.

MB_STATS_REQUEST = 0x1930  # holding: first monoblock, then 1
MB_STATS_STATUS = 0x1931  # holding: 0 not ready, 1 ready, else refused
MB_STATS_BLOCK = 0x11A0  # input: ten monoblocks, 8 registers each
MB_STATS_REGISTERS = 80
ALARM_STATUS_96 = 0x6000  # input: bits of alarms 1-96
ALARM_STATUS_24 = 0x1003  # input: bits of alarms 1-32, of which 24 are used
CLEAR_ALARMS_96 = 0x6020  # holding: up to 6 registers of clear bits
CLEAR_ALARMS_24 = 0x1982  # holding: up to 2
ALARM_DETAIL = 0x1010  # input: + 12(i - 1), for alarm i up to 32
ALARM_DETAIL_ABOVE_32 = 0x6100  # input: + 12(i - 1), for alarm i above 32
ALARM_DETAIL_REGISTERS = 12
DETECTED_MODULES = 0x0000  # input: one register per module, flags in the high byte
DETECTED_MODULE_REGISTERS = 80
IMPEDANCE_INFO = 0x7C00  # input: + 3(mb - 1), seconds (two registers) and temperature
MAX_ALARM = 96


def register_list(command, name, low, high):
    values = command[name]
    if not isinstance(values, list) or not low <= len(values) <= high:
        raise ValueError(f"{name} must be a list of {low} to {high} registers")
    return [int_in(value, 0, 0xFFFF, "register value") for value in values]


def mb_stats_of(controller, slave):
    """A slave's statistics blocks by first monoblock, and the status
    sequence that reads of 0x1931 answer after each request."""
    return controller.mb_stats.setdefault(slave, {"blocks": {}, "statuses": [1], "next": 0})


def mb_stats_requested(controller, slave, values):
    """A request at 0x1930: the block of the monoblock asked for (zeros when
    none is set) goes to the input registers, and the status sequence starts
    again."""
    state = mb_stats_of(controller, slave)
    block = state["blocks"].get(values[0], [])
    inputs = controller.bank("input", slave)
    for i in range(MB_STATS_REGISTERS):
        inputs[MB_STATS_BLOCK + i] = block[i] if i < len(block) else 0
    state["next"] = 0


def mb_stats_status(controller, slave):
    """Successive reads answer the sequence in order; its last value repeats."""
    state = mb_stats_of(controller, slave)
    statuses = state["statuses"]
    status = statuses[min(state["next"], len(statuses) - 1)]
    state["next"] += 1
    return status


def scenario_mb_stats(controller, command):
    """The statistics block (up to 80 registers, zeros after) that a request
    for the given first monoblock makes ready."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    first = int_in(command["first_mb"], 1, MONOBLOCKS, "first_mb")
    mb_stats_of(controller, slave)["blocks"][first] = register_list(command, "registers", 0, MB_STATS_REGISTERS)


def scenario_mb_stats_statuses(controller, command):
    """The statuses that successive reads of 0x1931 answer from the next
    request on (from now until then)."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    state = mb_stats_of(controller, slave)
    state["statuses"] = register_list(command, "statuses", 1, 100000)
    state["next"] = 0


def alarm_indexes(indexes):
    if not isinstance(indexes, list):
        raise ValueError("alarm indexes are a list")
    return [int_in(index, 1, MAX_ALARM, "alarm index") for index in indexes]


def set_active_alarms(controller, slave, indexes):
    """The alarms active on a slave, in place of those before: their bits in
    the 96-alarm block and, for indexes up to 32, in the 24-alarm block."""
    inputs = controller.bank("input", slave)
    for register in range(6):
        inputs[ALARM_STATUS_96 + register] = 0
    for register in range(2):
        inputs[ALARM_STATUS_24 + register] = 0
    for index in indexes:
        register, bit = divmod(index - 1, 16)
        inputs[ALARM_STATUS_96 + register] |= 1 << bit
        if register < 2:
            inputs[ALARM_STATUS_24 + register] |= 1 << bit


def scenario_active_alarms(controller, command):
    """The alarms `active` on a slave from now on; ends its status sequence."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    indexes = alarm_indexes(command["active"])
    controller.alarm_sequences.pop(slave, None)
    set_active_alarms(controller, slave, indexes)


def scenario_alarm_status_sequence(controller, command):
    """The alarms that successive status reads of a slave (of either block)
    find active, one list per read; after the last the status stays as that
    list left it, and clears written meanwhile apply. An empty `sequence`
    ends it."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    sequence = command["sequence"]
    if not isinstance(sequence, list):
        raise ValueError("sequence is a list of lists of alarm indexes")
    sets = [alarm_indexes(indexes) for indexes in sequence]
    if sets:
        controller.alarm_sequences[slave] = sets
    else:
        controller.alarm_sequences.pop(slave, None)


def alarm_status_read(controller, slave):
    """A status read takes the next list of the slave's sequence, if any."""
    sequence = controller.alarm_sequences.get(slave)
    if sequence:
        set_active_alarms(controller, slave, sequence.pop(0))
        if not sequence:
            del controller.alarm_sequences[slave]


def alarms_cleared(controller, slave, address, values):
    """Each bit set in a clear mask (6 registers at 0x6020, 2 at 0x1982) ends
    its alarm in both status blocks; the write is kept whole, with its time,
    in the record of clears (a broadcast once for every slave it reached)."""
    if len(controller.clears) >= MAX_LOGGED_REQUESTS:
        del controller.clears[0]
    controller.clears.append(
        {"time_ms": (time.monotonic() - controller.started) * 1000, "slave": slave, "address": address,
         "values": list(values)}
    )
    masks = values[: 6 if address == CLEAR_ALARMS_96 else 2]
    inputs = controller.bank("input", slave)
    for register, mask in enumerate(masks):
        inputs[ALARM_STATUS_96 + register] = inputs.get(ALARM_STATUS_96 + register, 0) & ~mask & 0xFFFF
        if register < 2:
            inputs[ALARM_STATUS_24 + register] = inputs.get(ALARM_STATUS_24 + register, 0) & ~mask & 0xFFFF


# Fields of a detail slot after its date-time: (name, register, shift, highest value).
DETAIL_FIELDS = (
    ("category", 4, 8, 0xFF), ("location", 4, 0, 0xFF), ("string", 5, 8, 0xFF), ("unit", 5, 0, 0xFF),
    ("mb1", 6, 0, 0xFFFF), ("mb2", 7, 0, 0xFFFF), ("min_limit", 8, 0, 0xFFFF), ("max_limit", 9, 0, 0xFFFF),
)


def detail_registers(detail):
    """A detail slot from named fields: `time` ("YYYY-MM-DD hh:mm:ss") in
    registers 0-3, then the fields of DETAIL_FIELDS; zeros elsewhere."""
    if not isinstance(detail, dict):
        raise ValueError("a detail is an object of named fields")
    unknown = set(detail) - {name for name, *_ in DETAIL_FIELDS} - {"time"}
    if unknown:
        raise ValueError("unknown detail fields: " + ", ".join(sorted(unknown)))
    registers = [0] * ALARM_DETAIL_REGISTERS
    if "time" in detail:
        registers[0:4] = date_time_registers(detail["time"])
    for name, register, shift, highest in DETAIL_FIELDS:
        registers[register] |= int_in(detail.get(name, 0), 0, highest, name) << shift
    return registers


def scenario_alarm_detail(controller, command):
    """An alarm index's detail slot: its 12 `registers`, or a `detail` of
    named fields (see detail_registers)."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    index = int_in(command["index"], 1, MAX_ALARM, "alarm index")
    base = ALARM_DETAIL if index <= 32 else ALARM_DETAIL_ABOVE_32
    start = base + ALARM_DETAIL_REGISTERS * (index - 1)
    if "detail" in command:
        registers = detail_registers(command["detail"])
    else:
        registers = register_list(command, "registers", ALARM_DETAIL_REGISTERS, ALARM_DETAIL_REGISTERS)
    inputs = controller.bank("input", slave)
    for i, value in enumerate(registers):
        inputs[start + i] = value


def scenario_alarm_clears(controller, command):
    """The clears written so far, oldest first; `reset` empties the record."""
    clears = controller.clears
    if command.get("reset"):
        controller.clears = []
    return {"clears": clears}


def scenario_detected_modules(controller, command):
    """A slave's detected-module block, up to 80 registers."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    inputs = controller.bank("input", slave)
    for i, value in enumerate(register_list(command, "registers", 0, DETECTED_MODULE_REGISTERS)):
        inputs[DETECTED_MODULES + i] = value


def scenario_impedance_info(controller, command):
    """A monoblock's last impedance measurement: its time in seconds as the
    controller counts them, and its temperature register."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    mb = int_in(command["mb"], 1, MONOBLOCKS, "mb")
    seconds = int_in(command["seconds"], 0, 0xFFFFFFFF, "seconds")
    temperature = int_in(command["temperature"], 0, 0xFFFF, "temperature")
    start = IMPEDANCE_INFO + 3 * (mb - 1)
    inputs = controller.bank("input", slave)
    inputs[start] = seconds >> 16
    inputs[start + 1] = seconds & 0xFFFF
    inputs[start + 2] = temperature


READ_HOOKS[("holding", MB_STATS_STATUS)] = mb_stats_status
WRITE_HOOKS[MB_STATS_REQUEST] = mb_stats_requested
READ_START_HOOKS[("input", ALARM_STATUS_96)] = alarm_status_read
READ_START_HOOKS[("input", ALARM_STATUS_24)] = alarm_status_read
WRITE_HOOKS[CLEAR_ALARMS_96] = lambda controller, slave, values: alarms_cleared(controller, slave, CLEAR_ALARMS_96, values)
WRITE_HOOKS[CLEAR_ALARMS_24] = lambda controller, slave, values: alarms_cleared(controller, slave, CLEAR_ALARMS_24, values)
SCENARIOS.update(
    {
        "mb_stats": scenario_mb_stats,
        "mb_stats_statuses": scenario_mb_stats_statuses,
        "active_alarms": scenario_active_alarms,
        "alarm_detail": scenario_alarm_detail,
        "alarm_clears": scenario_alarm_clears,
        "alarm_status_sequence": scenario_alarm_status_sequence,
        "detected_modules": scenario_detected_modules,
        "impedance_info": scenario_impedance_info,
    }
)


# ---- Strings and their monoblocks as the server's device inputs see them ----
# A string's configuration with or without its transducers, the bus protocol
# that decides whether ohmic values are measured, the string statistics'
# post-temperature-present flag, and module mappings over several slaves:
# each monoblock placed on a unit of the LAN, a local channel there, and the
# post-temperature sensor flag of the module that measures it.

STRING_MB_MODELS = 0x1D00  # input, + string - 1: non-zero for a configured string
STRING_CONFIG_SELECT = 0x1100  # holding: the string whose page the block shows
STRING_CONFIG = 0x1101  # holding, 16
STRING_CONFIG_REGISTERS = 16
CONFIGURABLE_STRINGS = 16
BBUS_PROTOCOL = 0x7800  # holding: non-zero for bus protocol II
STRING_STATS = 0x1200  # input, + 32(string - 1) in the extended layout
STRING_STATS_STRIDE = 32
STRING_STATS_POST_TEMP_PRESENT = 19  # 1: the string has post-temperature sensors
STATS_STRINGS = 32
LAN_UNITS = 16  # unit 0 is the controller that owns the mapping
CIRCUIT_CHANNELS = 80  # local channels 1-80 are circuit 2, 81-160 circuit 1
POST_TEMPERATURE_FLAG = {2: 0x0100, 1: 0x0400}  # by circuit: bit 0, bit 2 of the high byte


def flag_in(value, name):
    if not isinstance(value, bool):
        raise ValueError(f"{name} must be true or false")
    return value


def transducer_bytes(command, name):
    """A transducer {"slave": 0-255, "channel": 1-255} as the configuration's
    register (slave high, channel low); absent or null: none (0)."""
    transducer = command.get(name)
    if transducer is None:
        return 0
    slave = int_in(transducer["slave"], 0, 0xFF, f"{name} slave")
    return slave << 8 | int_in(transducer["channel"], 1, 0xFF, f"{name} channel")


def scenario_string_config(controller, command):
    """String `string` (1-16) configured on `slave`: its monoblock model
    register holds `cell_type` (default 1; 0 leaves the string unconfigured)
    and its configuration page the cell type, the `current` and `temperature`
    transducers and its monoblocks `first_mb` to `last_mb`, zeros after."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    string = int_in(command["string"], 1, CONFIGURABLE_STRINGS, "string")
    cell_type = int_in(command.get("cell_type", 1), 0, 0xFF, "cell_type")
    page = [0] * STRING_CONFIG_REGISTERS
    page[0] = cell_type
    page[1] = transducer_bytes(command, "current")
    page[2] = transducer_bytes(command, "temperature")
    # Any register value: a controller may hold monoblocks its mapping lacks.
    page[3] = int_in(command["first_mb"], 0, 0xFFFF, "first_mb")
    page[4] = int_in(command["last_mb"], 0, 0xFFFF, "last_mb")
    pages = selected_pages(controller, slave, STRING_CONFIG, STRING_CONFIG_SELECT, STRING_CONFIG_REGISTERS, "string")
    pages[string] = page
    controller.bank("input", slave)[STRING_MB_MODELS + string - 1] = cell_type


def scenario_bus_protocol(controller, command):
    """Whether `slave`'s monoblock bus speaks protocol II (`protocol_ii`), so
    that a controller whose firmware can tell measures ohmic values."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    controller.bank("holding", slave)[BBUS_PROTOCOL] = 1 if flag_in(command["protocol_ii"], "protocol_ii") else 0


def scenario_string_post_temperature(controller, command):
    """Whether string `string` (1-32) of `slave` reports post-temperature
    sensors (`present`) in its extended statistics block."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    string = int_in(command["string"], 1, STATS_STRINGS, "string")
    address = STRING_STATS + STRING_STATS_STRIDE * (string - 1) + STRING_STATS_POST_TEMP_PRESENT
    controller.bank("input", slave)[address] = 1 if flag_in(command["present"], "present") else 0


def scenario_module_mappings(controller, command):
    """Places monoblocks from `first_mb` on, one entry of `monoblocks` each:
    the `unit` on the LAN that measures it (0-15; 0 is `slave`, the
    controller that owns the mapping), its local `channel` there (1-160:
    module (channel - 1) % 80 + 1, on port (module - 1) // 10 + 1 at
    position (channel - 1) % 10 + 1; channels 1-80 are circuit 2, 81-160
    circuit 1) and whether that module has a `post_temperature` sensor on the
    circuit. Writes the slave's mapping registers and sets or clears the
    circuit's flag in the unit's detected-module register, keeping its other
    bits. Nothing is written when an entry is refused."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    first = int_in(command["first_mb"], 1, MONOBLOCKS, "first_mb")
    monoblocks = command["monoblocks"]
    if not isinstance(monoblocks, list) or first - 1 + len(monoblocks) > MONOBLOCKS:
        raise ValueError(f"monoblocks must be a list that ends at monoblock {MONOBLOCKS} at the latest")
    placed = [
        (
            int_in(entry["unit"], 0, LAN_UNITS - 1, "unit"),
            int_in(entry["channel"], 1, 2 * CIRCUIT_CHANNELS, "channel"),
            flag_in(entry.get("post_temperature", False), "post_temperature"),
        )
        for entry in monoblocks
    ]
    mappings = controller.bank("input", slave)
    for i, (unit, channel, post_temperature) in enumerate(placed):
        mappings[MB_MAPPING + first - 1 + i] = unit << 8 | channel
        modules = controller.bank("input", slave if unit == 0 else unit)
        register = DETECTED_MODULES + (channel - 1) % CIRCUIT_CHANNELS
        flag = POST_TEMPERATURE_FLAG[2 if channel <= CIRCUIT_CHANNELS else 1]
        value = modules.get(register, 0)
        modules[register] = value | flag if post_temperature else value & ~flag


SCENARIOS.update(
    {
        "string_config": scenario_string_config,
        "bus_protocol": scenario_bus_protocol,
        "string_post_temperature": scenario_string_post_temperature,
        "module_mappings": scenario_module_mappings,
    }
)


# ---- Limits as the server's limits downloads read them ----
# The monoblock voltage limit table, the ohmic limit table, each monoblock's
# indexes into the voltage table and its extended configuration (answered to
# the custom read of that monoblock), a string's limits on its configuration
# page, and the limits of current transducers and temperature sensors.

MB_LIMITS_TABLE = 0x08A0  # holding, 32: per entry its maximum, then its minimum, in mV
MB_LIMITS_ENTRIES = 16
MB_LIMIT_NOT_SET = 0xFFFF
IMPEDANCE_LIMITS_TABLE = 0xD000  # holding, 16: a percentage per byte, the low byte first
IMPEDANCE_LIMITS = 32
MB_CONFIG_SELECT = 0x1010  # holding: the monoblock whose page the block shows
MB_CONFIG = 0x1011  # holding, 10
MB_CONFIG_REGISTERS = 10
MB_CONFIG_CHG_DIS_INDEX = 6
MB_CONFIG_FLOAT_INDEX = 7
# The custom read of a monoblock's extended configuration: type 0, two
# bytes of argument, the monoblock number low byte first; the reply in its
# short (26 bytes) or extended form (31, with post-temperature limits).
MB_CONFIG_EX_REQUEST = (0x00, 0x02)
MB_CONFIG_EX_SIZES = {False: 26, True: 31}
POST_TEMP_LIMIT_OFFSET = 20  # the limit byte is degrees + 20; 255 is not set
POST_TEMP_LIMIT_NOT_SET = 255
# Registers of a string's configuration page: volts in 1/25 V, monoblock
# volts in mV, the post-temperature variation in tenths of a degree.
STRING_LIMIT_REGISTERS = {"low": (6, 25), "high": (7, 25), "mb_variation": (8, 1000), "float_min": (9, 25),
                          "mb_min_idle": (12, 1000), "post_temp_variation": (14, 10)}
CURRENT_CONFIG = 0x0800  # holding, + 24(channel - 1): 18 registers of two-register floats
CURRENT_CONFIG_STRIDE = 24
CURRENT_CONFIG_REGISTERS = 18
CURRENT_LIMIT_AT = {"threshold": 0, "charge": 10, "discharge": 12, "float": 14}
TEMP_CONFIG = 0x0880  # holding, + 6(channel - 1): string, high, low, sensor, in whole degrees
TEMP_CONFIG_STRIDE = 6


def scaled(value, scale, name):
    return int_in(round(float(value) * scale), 0, 0xFFFE, name)


def scenario_mb_limits_table(controller, command):
    """The slave's monoblock voltage limit table: `entries` (at most 16, the
    rest not set), each {"low", "high"} in volts or null for an entry not
    set."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    entries = command["entries"]
    if not isinstance(entries, list) or len(entries) > MB_LIMITS_ENTRIES:
        raise ValueError(f"entries must be a list of at most {MB_LIMITS_ENTRIES}")
    values = [MB_LIMIT_NOT_SET] * (2 * MB_LIMITS_ENTRIES)
    for i, entry in enumerate(entries):
        if entry is not None:
            values[2 * i] = scaled(entry["high"], 1000, "high")
            values[2 * i + 1] = scaled(entry["low"], 1000, "low")
    bank = controller.bank("holding", slave)
    for i, value in enumerate(values):
        bank[MB_LIMITS_TABLE + i] = value


def scenario_impedance_limits_table(controller, command):
    """The slave's ohmic limit table: `percentages` of limits 1 to 32 in
    order (at most 32, 0 after)."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    percentages = command["percentages"]
    if not isinstance(percentages, list) or len(percentages) > IMPEDANCE_LIMITS:
        raise ValueError(f"percentages must be a list of at most {IMPEDANCE_LIMITS}")
    table = [int_in(p, 0, 0xFF, "percentage") for p in percentages] + [0] * (IMPEDANCE_LIMITS - len(percentages))
    bank = controller.bank("holding", slave)
    for k in range(IMPEDANCE_LIMITS // 2):
        bank[IMPEDANCE_LIMITS_TABLE + k] = table[2 * k + 1] << 8 | table[2 * k]


def scenario_mb_limit_indexes(controller, command):
    """Monoblock `mb`'s indexes into the voltage limit table on its
    configuration page: `charge_discharge` and `float` (0-255); the page's
    other registers are kept."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    mb = int_in(command["mb"], 1, MONOBLOCKS, "mb")
    pages = selected_pages(controller, slave, MB_CONFIG, MB_CONFIG_SELECT, MB_CONFIG_REGISTERS, "monoblock")
    charge_discharge = int_in(command["charge_discharge"], 0, 0xFF, "charge_discharge")
    float_index = int_in(command["float"], 0, 0xFF, "float")
    page = pages.setdefault(mb, [0] * MB_CONFIG_REGISTERS)
    page[MB_CONFIG_CHG_DIS_INDEX] = charge_discharge
    page[MB_CONFIG_FLOAT_INDEX] = float_index


def post_temp_limit_byte(value, name):
    if value is None:
        return POST_TEMP_LIMIT_NOT_SET
    return int_in(int(value) + POST_TEMP_LIMIT_OFFSET, 0, POST_TEMP_LIMIT_NOT_SET - 1, name)


def scenario_mb_config_ex(controller, command):
    """What the custom read of monoblock `mb`'s extended configuration
    answers: its baseline `zbase` and five-week average `zavg` (register
    words: micro-ohms, or the codes from 0xFFF1), its ohmic limit index
    `zlimit`, its voltage limit indexes `charge_discharge` and `float`, the
    `unit` and `channel` that measure it, and in the `extended` form (the
    default) its post-temperature limits `post_temp_max` and `post_temp_min`
    in whole degrees (null: not set)."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    mb = int_in(command["mb"], 1, MONOBLOCKS, "mb")
    extended = flag_in(command.get("extended", True), "extended")
    reply = bytearray(MB_CONFIG_EX_SIZES[extended])
    reply[0:2] = bytes(MB_CONFIG_EX_REQUEST)
    reply[3] = int_in(command.get("unit", 0), 0, 0xFF, "unit")
    reply[4] = int_in(command.get("channel", 0), 0, 0xFF, "channel")
    reply[13] = int_in(command.get("charge_discharge", 0), 0, 0xFF, "charge_discharge")
    reply[14] = int_in(command.get("float", 0), 0, 0xFF, "float")
    reply[15:17] = int_in(command.get("zbase", 0), 0, 0xFFFF, "zbase").to_bytes(2, "little")
    reply[17] = int_in(command.get("zlimit", 0), 0, 0xFF, "zlimit")
    reply[18:20] = int_in(command.get("zavg", 0), 0, 0xFFFF, "zavg").to_bytes(2, "little")
    if extended:
        reply[21] = post_temp_limit_byte(command.get("post_temp_max"), "post_temp_max")
        reply[22] = post_temp_limit_byte(command.get("post_temp_min"), "post_temp_min")
    controller.__dict__.setdefault("mb_config_ex", {}).setdefault(slave, {})[mb] = bytes(reply)


def mb_config_ex_reply(controller, slave, data):
    """The reply set for the monoblock that a custom read asks for; None when
    the read is of another kind or no reply is set for the monoblock."""
    if len(data) != 4 or tuple(data[0:2]) != MB_CONFIG_EX_REQUEST:
        return None
    replies = controller.__dict__.get("mb_config_ex", {}).get(slave, {})
    return replies.get(data[2] | data[3] << 8)


def scenario_string_limits(controller, command):
    """The limits on string `string`'s configuration page, in volts:
    `low`, `high`, `float_min`, `mb_variation`, `mb_min_idle`, and
    `post_temp_variation` in degrees; those not given are kept, as are the
    page's other registers."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    string = int_in(command["string"], 1, CONFIGURABLE_STRINGS, "string")
    pages = selected_pages(controller, slave, STRING_CONFIG, STRING_CONFIG_SELECT, STRING_CONFIG_REGISTERS, "string")
    values = {name: scaled(command[name], scale, name)
              for name, (_, scale) in STRING_LIMIT_REGISTERS.items() if name in command}
    page = pages.setdefault(string, [0] * STRING_CONFIG_REGISTERS)
    for name, value in values.items():
        page[STRING_LIMIT_REGISTERS[name][0]] = value


def scenario_current_transducer(controller, command):
    """The limits of current transducer `channel` (1-255) on `slave`, in
    amperes: `charge`, `discharge`, `float` and the discharge `threshold`."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    channel = int_in(command["channel"], 1, 0xFF, "channel")
    registers = [0] * CURRENT_CONFIG_REGISTERS
    for name, at in CURRENT_LIMIT_AT.items():
        high, low = struct.unpack(">HH", struct.pack(">f", float(command[name])))
        registers[at], registers[at + 1] = high, low
    bank = controller.bank("holding", slave)
    start = CURRENT_CONFIG + CURRENT_CONFIG_STRIDE * (channel - 1)
    for i, value in enumerate(registers):
        bank[start + i] = value


def scenario_temperature_sensor(controller, command):
    """The limits of temperature sensor `channel` (1-255) on `slave`, in
    whole degrees: `high` and `low`."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    channel = int_in(command["channel"], 1, 0xFF, "channel")
    high = int_in(command["high"], 0, 0xFFFE, "high")
    low = int_in(command["low"], 0, 0xFFFE, "low")
    bank = controller.bank("holding", slave)
    start = TEMP_CONFIG + TEMP_CONFIG_STRIDE * (channel - 1)
    for i, value in enumerate((1, high, low, 1, 0, 0)):
        bank[start + i] = value


SCENARIOS.update(
    {
        "mb_limits_table": scenario_mb_limits_table,
        "impedance_limits_table": scenario_impedance_limits_table,
        "mb_limit_indexes": scenario_mb_limit_indexes,
        "mb_config_ex": scenario_mb_config_ex,
        "string_limits": scenario_string_limits,
        "current_transducer": scenario_current_transducer,
        "temperature_sensor": scenario_temperature_sensor,
    }
)


# ---- The clock ----
# A slave whose clock is set answers each read of its clock registers with
# the clock's time, which then moves on by the clock's step (so that a test
# sees it cross midnight between two reads); a write of the clock registers
# followed by the clock-set command sets it.

CLOCK = 0x0D00  # holding, 4: the date-time registers
CLOCK_REGISTERS = 4
CLOCK_SET = 0x1984  # holding: 1 after the clock registers were written


def clock_read(controller, slave):
    clock = controller.clocks.get(slave)
    if clock is None:
        return
    bank = controller.bank("holding", slave)
    for i, value in enumerate(registers_of(clock["time"])):
        bank[CLOCK + i] = value
    clock["time"] += datetime.timedelta(seconds=clock["step"])


def clock_set(controller, slave, values):
    clock = controller.clocks.get(slave)
    if clock is None or not values or values[0] != 1:
        return
    bank = controller.bank("holding", slave)
    r = [bank.get(CLOCK + i, 0) for i in range(CLOCK_REGISTERS)]
    clock["time"] = datetime.datetime(r[3] + 1900, (r[2] >> 8) + 1, (r[2] & 0xFF) + 1, r[1], r[0] >> 8, r[0] & 0xFF)
    clock["time"] += datetime.timedelta(seconds=clock.get("skew", 0))


def scenario_clock(controller, command):
    """Answers the slave's clock ("YYYY-MM-DD hh:mm:ss", empty while it is
    not set), after setting it when `time` is given: that time, moving on by
    `step` seconds (default 0) after each read."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    if "time" in command:
        controller.clocks[slave] = {
            "time": parse_date_time(command["time"]),
            "step": int_in(command.get("step", 0), 0, 86400, "step"),
        }
    clock = controller.clocks.get(slave)
    return {"time": clock["time"].isoformat(sep=" ") if clock else ""}


def scenario_clock_skew(controller, command):
    """From now on a write of the slave's clock (set before) sets it `skew`
    seconds away from the time written: a clock that does not keep the time
    it is given."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    clock = controller.clocks.get(slave)
    if clock is None:
        raise ValueError(f"the clock of slave {slave} is not set")
    clock["skew"] = int_in(command["skew"], -86400, 86400, "skew")
    return {}


READ_START_HOOKS[("holding", CLOCK)] = clock_read
WRITE_HOOKS[CLOCK_SET] = clock_set
SCENARIOS["clock"] = scenario_clock
SCENARIOS["clock_skew"] = scenario_clock_skew


# ---- Memories ----
# The memory-load handshake: a request at holding 0x1310 (memory type in the
# high byte and measurement kind in the low byte, channel, trigger id) puts
# the memory chosen by type, kind, channel and trigger id into the transfer
# registers: its information block at input 0x1700, the archive ids of its
# type and channel at 0x1780, its samples from 0x1600. Successive reads of
# the load status at holding 0x1312 answer a scripted sequence. The delete
# commands remove the memories they name.

MEMORY_LOAD_REQUEST = 0x1310  # holding, 3
MEMORY_LOAD_STATUS = 0x1312  # holding: 0 loading, 1 loaded, else an error
MEMORY_SAMPLES = 0x1600  # input: the window below the information block
MEMORY_SAMPLE_REGISTERS = 0x100
MEMORY_INFO = 0x1700  # input, 13
MEMORY_INFO_REGISTERS = 13
MEMORY_ARCHIVE_IDS = 0x1780  # input, 100: the newest id first
MEMORY_ARCHIVE_ID_REGISTERS = 100
MEMORY_TYPES = 8  # charge 1, capacity 2, long-term min 3, max 4, average 5, ohmic value 7
KINDS = 8  # measurement kinds; currents (1 and 4) are two-register floats
INFO_ONLY = 16  # the kind of a request for the information block alone
RECHARGE, CAPACITY, LONG_TERM_MIN, LONG_TERM_MAX, LONG_TERM_AVG, LONG_TERM_IMPEDANCE = 1, 2, 3, 4, 5, 7
# Delete commands: register -> memory types deleted by string.
DELETE_BY_STRING = {0x1A04: (RECHARGE,), 0x1A06: (LONG_TERM_MIN, LONG_TERM_MAX, LONG_TERM_AVG), 0x7805: (LONG_TERM_IMPEDANCE,)}
DELETE_CAPACITY = 0x1A05  # function 6: the string's current capacity memory
DELETE_ARCHIVED_CAPACITY = 0x0995  # function 6 as a broadcast: an archive by trigger id
SUPER_CAP_DELETE = 0x1A0B  # function 6: an archive by trigger id


def memories_of(controller, slave, create=True):
    """A slave's memories by (type, kind, channel, trigger id), its archive
    id registers by (type, channel), and the load status sequence that reads
    of 0x1312 answer after each request (those of the request's type and
    channel where set, "active" the sequence of the last request). None for
    a slave without any when not created."""
    slaves = controller.__dict__.setdefault("memories", {})
    if not create:
        return slaves.get(slave)
    return slaves.setdefault(
        slave, {"memories": {}, "archives": {}, "statuses": [1], "keyed_statuses": {}, "active": [1], "next": 0}
    )


def find_memory(state, memory_type, kind, channel, trigger_id):
    """The memory of that kind, else one stored for any kind (INFO_ONLY);
    a request for the information block takes any kind's."""
    memories = state["memories"]
    for wanted in (kind, INFO_ONLY):
        memory = memories.get((memory_type, wanted, channel, trigger_id))
        if memory is not None:
            return memory
    if kind == INFO_ONLY:
        for (stored_type, _, stored_channel, stored_trigger), memory in memories.items():
            if (stored_type, stored_channel, stored_trigger) == (memory_type, channel, trigger_id):
                return memory
    return None


def memory_load_requested(controller, slave, values):
    """Loads the memory asked for; one not stored loads as zeros (an empty
    armed memory). The status sequence starts again."""
    values = list(values) + [0] * (3 - len(values))
    memory_type, kind, channel, trigger_id = values[0] >> 8, values[0] & 0xFF, values[1], values[2]
    state = memories_of(controller, slave)
    memory = find_memory(state, memory_type, kind, channel, trigger_id) or {"info": [], "samples": []}
    archives = state["archives"].get((memory_type, channel), [])
    inputs = controller.bank("input", slave)
    for start, count, registers in (
        (MEMORY_INFO, MEMORY_INFO_REGISTERS, memory["info"]),
        (MEMORY_ARCHIVE_IDS, MEMORY_ARCHIVE_ID_REGISTERS, archives),
        (MEMORY_SAMPLES, MEMORY_SAMPLE_REGISTERS, memory["samples"]),
    ):
        for i in range(count):
            inputs[start + i] = registers[i] if i < len(registers) else 0
    state["active"] = state["keyed_statuses"].get((memory_type, channel), state["statuses"])
    state["next"] = 0


def memory_load_status(controller, slave):
    """Successive reads answer the sequence in order; its last value repeats."""
    state = memories_of(controller, slave)
    statuses = state["active"]
    status = statuses[min(state["next"], len(statuses) - 1)]
    state["next"] += 1
    return status


def memories_deleted(controller, slave, memory_types, channel):
    state = memories_of(controller, slave, create=False)
    if state is None:
        return
    for key in [key for key in state["memories"] if key[0] in memory_types and key[2] == channel]:
        del state["memories"][key]


def capacity_deleted(controller, slave, values):
    """The string's current capacity memory goes; its archives stay."""
    state = memories_of(controller, slave, create=False)
    if state is None:
        return
    for key in [key for key in state["memories"] if key[0] == CAPACITY and key[2] == values[0] and key[3] == 0]:
        del state["memories"][key]


def archive_deleted(controller, slave, values):
    """The capacity memories of the trigger id go, and the id leaves the
    archive lists."""
    state = memories_of(controller, slave, create=False)
    if state is None or values[0] == 0:
        return
    trigger_id = values[0]
    for key in [key for key in state["memories"] if key[0] == CAPACITY and key[3] == trigger_id]:
        del state["memories"][key]
    for key, registers in state["archives"].items():
        if key[0] == CAPACITY:
            state["archives"][key] = [value for value in registers if value != trigger_id]


def memory_key(command):
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    memory_type = int_in(command["type"], 0, MEMORY_TYPES - 1, "memory type")
    kind = int_in(command.get("kind", INFO_ONLY), 0, INFO_ONLY, "kind")
    if KINDS <= kind < INFO_ONLY:
        raise ValueError(f"kind must be 0 to {KINDS - 1}, or {INFO_ONLY} for any")
    channel = int_in(command.get("channel", 1), 0, 0xFFFF, "channel")
    trigger_id = int_in(command.get("trigger_id", 0), 0, 0xFFFF, "trigger_id")
    return slave, (memory_type, kind, channel, trigger_id)


def parse_date_time(text):
    try:
        return datetime.datetime.fromisoformat(text)
    except (TypeError, ValueError) as error:
        raise ValueError('a date-time is "YYYY-MM-DD hh:mm:ss"') from error


def registers_of(when):
    """A date-time as the controller's four date-time registers."""
    return [when.minute << 8 | when.second, when.hour, (when.month - 1) << 8 | (when.day - 1), when.year - 1900]


def date_time_registers(text):
    """ "2025-12-31 14:30:45" as the controller's four date-time registers."""
    return registers_of(parse_date_time(text))


INFO_FIELDS = {  # register of each named field of an information block
    "position": 4, "state": 5, "interval": 6, "temp": 7, "flags": 8, "cap_first_interval": 9, "size": 10,
    "cap_first_size": 11, "trigger_id": 12,
}


def info_registers(info, trigger_id):
    """13 registers as given, or from named fields (start as a date-time
    text, the trigger id the memory's own unless named); zeros elsewhere."""
    if isinstance(info, list):
        return register_values(info, MEMORY_INFO_REGISTERS)
    unknown = set(info) - set(INFO_FIELDS) - {"start"}
    if unknown:
        raise ValueError("unknown information fields: " + ", ".join(sorted(unknown)))
    registers = [0] * MEMORY_INFO_REGISTERS
    if "start" in info:
        registers[0:4] = date_time_registers(info["start"])
    registers[INFO_FIELDS["trigger_id"]] = trigger_id
    for name, register in INFO_FIELDS.items():
        if name in info:
            registers[register] = int_in(info[name], 0, 0xFFFF, name)
    return registers


def scenario_memory(controller, command):
    """Stores one memory of a slave: its `type`, measurement `kind` (16, the
    default: any kind), `channel` (default 1) and `trigger_id` (default 0,
    the current memory) choose it; `info` is its information block (13
    registers or named fields, see info_registers) and `samples` its sample
    registers from 0x1600 (at most 256)."""
    slave, key = memory_key(command)
    samples = register_values(command.get("samples", []))
    if len(samples) > MEMORY_SAMPLE_REGISTERS:
        raise ValueError(f"a memory holds at most {MEMORY_SAMPLE_REGISTERS} sample registers")
    memories_of(controller, slave)["memories"][key] = {
        "info": info_registers(command.get("info", {}), key[3]),
        "samples": samples,
    }


def scenario_memory_archive_ids(controller, command):
    """The archive id registers (at most 100, zeros after; the newest first)
    that loads of the slave's memories of `type` and `channel` show."""
    slave, (memory_type, _, channel, _) = memory_key(command)
    memories_of(controller, slave)["archives"][(memory_type, channel)] = register_list(
        command, "ids", 0, MEMORY_ARCHIVE_ID_REGISTERS
    )


def scenario_memory_load_statuses(controller, command):
    """The statuses that successive reads of 0x1312 answer from the next
    load request on (from now until then). With `type` and `channel`, only
    after load requests of that memory type and channel, the others keep
    theirs; an empty list then ends the sequence of its own."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    state = memories_of(controller, slave)
    if "type" in command:
        memory_type = int_in(command["type"], 0, MEMORY_TYPES - 1, "memory type")
        channel = int_in(command["channel"], 0, 0xFFFF, "channel")
        statuses = register_list(command, "statuses", 0, 100000)
        if statuses:
            state["keyed_statuses"][(memory_type, channel)] = statuses
        else:
            state["keyed_statuses"].pop((memory_type, channel), None)
        return
    state["statuses"] = state["active"] = register_list(command, "statuses", 1, 100000)
    state["next"] = 0


def scenario_memory_state(controller, command):
    """The state (information register 5) of the slave's stored memories of
    `type`, `channel` and `trigger_id` (default 0): of the one of `kind`, or
    of every kind when none is given."""
    slave, (memory_type, kind, channel, trigger_id) = memory_key(command)
    state = int_in(command["state"], 0, 0xFFFF, "state")
    memories = memories_of(controller, slave)["memories"]
    found = [
        memory
        for (stored_type, stored_kind, stored_channel, stored_trigger), memory in memories.items()
        if (stored_type, stored_channel, stored_trigger) == (memory_type, channel, trigger_id)
        and ("kind" not in command or stored_kind == kind)
    ]
    if not found:
        raise ValueError("no such memory is stored")
    for memory in found:
        memory["info"][INFO_FIELDS["state"]] = state


def memory_delete_written(controller, slave, address, values):
    controller.memory_deletes.append(
        {"time_ms": (time.monotonic() - controller.started) * 1000, "slave": slave, "address": address,
         "values": list(values)}
    )


def scenario_memory_deletes(controller, command):
    """The delete commands written so far, oldest first, each once with the
    slave as addressed (0 for a broadcast); `reset` empties the record."""
    deletes = controller.memory_deletes
    if command.get("reset"):
        controller.memory_deletes = []
    return {"deletes": deletes}


READ_HOOKS[("holding", MEMORY_LOAD_STATUS)] = memory_load_status
WRITE_HOOKS[MEMORY_LOAD_REQUEST] = memory_load_requested
WRITE_HOOKS[DELETE_CAPACITY] = capacity_deleted
WRITE_HOOKS[DELETE_ARCHIVED_CAPACITY] = archive_deleted
WRITE_HOOKS[SUPER_CAP_DELETE] = archive_deleted
for delete_register, deleted_types in DELETE_BY_STRING.items():
    WRITE_HOOKS[delete_register] = (
        lambda controller, slave, values, types=deleted_types: memories_deleted(controller, slave, types, values[0])
    )
for delete_register in (DELETE_CAPACITY, DELETE_ARCHIVED_CAPACITY, SUPER_CAP_DELETE, *DELETE_BY_STRING):
    WRITE_RECORDS[delete_register] = memory_delete_written
SCENARIOS.update(
    {
        "memory": scenario_memory,
        "memory_archive_ids": scenario_memory_archive_ids,
        "memory_load_statuses": scenario_memory_load_statuses,
        "memory_state": scenario_memory_state,
        "memory_deletes": scenario_memory_deletes,
    }
)


# Whole memories of several inputs in engineering units. An input is
# {"kind": 0-7, "channel": n, "samples": [value or null]} (null: no sample);
# each input's memory is stored under its kind and channel, and the string's
# information block under the string's channel for any kind.

SAMPLE_UNITS = {0: (1000, 0), 2: (10, 0), 3: (25, 0), 5: (10, 0), 6: (10, 200), 7: (1, 0)}  # kind: (scale, offset)
CURRENTS = (1, 4)


def sample_registers(kind, values):
    """Currents as two-register floats, the high half first; other kinds as
    one register (volts in mV, string volts in 1/25 V, degrees in tenths,
    post temperatures in tenths above -20 °C); a missing sample as 0xFFFF."""
    registers = []
    for value in values:
        if kind in CURRENTS:
            bits = 0xFFFFFFFF if value is None else struct.unpack(">I", struct.pack(">f", float(value)))[0]
            registers += [bits >> 16, bits & 0xFFFF]
        elif value is None:
            registers.append(0xFFFF)
        else:
            scale, offset = SAMPLE_UNITS[kind]
            registers.append(int_in(round(float(value) * scale + offset), 0, 0xFFFE, "sample register"))
    if len(registers) > MEMORY_SAMPLE_REGISTERS:
        raise ValueError(f"a memory holds at most {MEMORY_SAMPLE_REGISTERS} sample registers")
    return registers


def store_capture(controller, slave, memory_type, trigger_ids, string, info, inputs):
    """The memories of the inputs under each of the trigger ids, with the
    information block `info` (named fields) and each input's position; the
    string's block holds the most samples of an input."""
    memories = memories_of(controller, slave)["memories"]
    for trigger_id in trigger_ids:
        block = dict(info, trigger_id=info.get("trigger_id", trigger_id))
        position = max((len(entry["samples"]) for entry in inputs), default=0)
        memories[(memory_type, INFO_ONLY, string, trigger_id)] = {
            "info": info_registers(dict(block, position=position), 0),
            "samples": [],
        }
        for entry in inputs:
            kind = int_in(entry["kind"], 0, KINDS - 1, "kind")
            channel = int_in(entry["channel"], 0, 0xFFFF, "channel")
            samples = entry["samples"]
            memories[(memory_type, kind, channel, trigger_id)] = {
                "info": info_registers(dict(block, position=len(samples)), 0),
                "samples": sample_registers(kind, samples),
            }


def capture_info(command, default_state):
    info = {"state": command.get("state", default_state), "interval": command.get("interval", 1)}
    for name in ("start", "cap_first_interval", "cap_first_size", "size"):
        if name in command:
            info[name] = command[name]
    return info


def scenario_charge_memory(controller, command):
    """A string's charge memory with the samples of its `inputs`: `start`
    (a date-time text), `state` (default 2, full), `interval` (default 1)."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    string = int_in(command["string"], 1, 0xFFFF, "string")
    store_capture(controller, slave, RECHARGE, [0], string, capture_info(command, 2), command["inputs"])


def scenario_capacity_memories(controller, command):
    """A string's capacity memories, `captures` oldest first, each with its
    `trigger_id`, `inputs` and the fields of a charge memory plus
    `cap_first_interval` and `cap_first_size`; the last is also the current
    memory (trigger id 0 in a load request). The archive ids, newest first,
    go to the string's list and to each input channel's."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    string = int_in(command["string"], 1, 0xFFFF, "string")
    captures = command["captures"]
    state = memories_of(controller, slave)
    channels = {string}
    for number, capture in enumerate(captures):
        trigger_id = int_in(capture["trigger_id"], 1, 0xFFFF, "trigger_id")
        trigger_ids = [trigger_id, 0] if number == len(captures) - 1 else [trigger_id]
        # The current memory's block names its own archive id.
        info = dict(capture_info(capture, 2), trigger_id=trigger_id)
        store_capture(controller, slave, CAPACITY, trigger_ids, string, info, capture["inputs"])
        channels.update(int_in(entry["channel"], 0, 0xFFFF, "channel") for entry in capture["inputs"])
    ids = [capture["trigger_id"] for capture in reversed(captures)][:MEMORY_ARCHIVE_ID_REGISTERS]
    for channel in channels:
        state["archives"][(CAPACITY, channel)] = ids


def scenario_long_term_memories(controller, command):
    """The minimum, maximum and average memories of `inputs`, each
    {"kind", "channel", "min", "max", "avg"} with any of the three sample
    lists; `start` is the time of the newest sample, `interval` in days
    (default 1), `state` (default 1, logging)."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    info = capture_info(command, 1)
    for entry in command["inputs"]:
        channel = int_in(entry["channel"], 0, 0xFFFF, "channel")
        for memory_type, name in ((LONG_TERM_MIN, "min"), (LONG_TERM_MAX, "max"), (LONG_TERM_AVG, "avg")):
            if name in entry:
                one = {"kind": entry["kind"], "channel": channel, "samples": entry[name]}
                store_capture(controller, slave, memory_type, [0], channel, info, [one])


def scenario_impedance_memory(controller, command):
    """The long-term ohmic value memories of `inputs`, each {"channel" (the
    monoblock), "samples"}; `start`, `interval` and `state` as for the
    long-term memories."""
    slave = int_in(command["slave"], 1, HIGHEST_SLAVE, "slave")
    info = capture_info(command, 1)
    for entry in command["inputs"]:
        channel = int_in(entry["channel"], 0, 0xFFFF, "channel")
        one = {"kind": 7, "channel": channel, "samples": entry["samples"]}
        store_capture(controller, slave, LONG_TERM_IMPEDANCE, [0], channel, info, [one])


SCENARIOS.update(
    {
        "charge_memory": scenario_charge_memory,
        "capacity_memories": scenario_capacity_memories,
        "long_term_memories": scenario_long_term_memories,
        "impedance_memory": scenario_impedance_memory,
    }
)


def open_serial(controller):
    """A pseudo-terminal pair in raw mode: served on the master, the slave's
    path for the client. The slave stays open here too, so the master never
    sees a hang-up while no client has the device open."""
    master, slave = os.openpty()
    tty.setraw(slave)
    os.set_blocking(master, False)
    reader = asyncio.StreamReader()

    def readable():
        try:
            data = os.read(master, 4096)
        except BlockingIOError:
            return
        if data:
            reader.feed_data(data)

    loop = asyncio.get_running_loop()
    loop.add_reader(master, readable)
    session = loop.create_task(controller.serve(reader, Link(fd=master)))
    return os.ttyname(slave), session


def watch_stdin(stopped):
    def readable():
        if not os.read(sys.stdin.fileno(), 4096):
            stopped.set()

    try:
        asyncio.get_running_loop().add_reader(sys.stdin.fileno(), readable)
    except (OSError, ValueError):
        pass  # not pollable (a file or /dev/null): rely on quit and SIGTERM


async def main(arguments):
    controller = Controller()
    stopped = asyncio.Event()

    async def client(reader, writer):
        controller.accepted += 1
        await controller.serve(reader, Link(writer=writer))

    listener = None
    serial_path = ""
    serial_session = None  # pylint: disable=unused-variable
    if arguments.transport == "serial":
        # The loop keeps only a weak reference to the session task.
        serial_path, serial_session = open_serial(controller)
    else:
        context = None
        if arguments.transport == "tls":
            if not arguments.cert or not arguments.key:
                raise SystemExit("--cert and --key are needed for tls")
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(arguments.cert, arguments.key)
        listener = await asyncio.start_server(client, arguments.address, arguments.port, ssl=context)
    probe_transport = None
    if arguments.probe_port >= 0:
        loop = asyncio.get_running_loop()
        probe_transport, _ = await loop.create_datagram_endpoint(
            lambda: ProbeAnswerer(controller), local_addr=(arguments.address, arguments.probe_port)
        )
    control = ControlChannel(controller, stopped)
    control_listener = await asyncio.start_server(control.serve, "127.0.0.1", 0, limit=MAX_CONTROL_LINE)
    watch_stdin(stopped)

    ready = {
        "port": listener.sockets[0].getsockname()[1] if listener else 0,
        "control": control_listener.sockets[0].getsockname()[1],
        "serial": serial_path,
        "probe_port": probe_transport.get_extra_info("sockname")[1] if probe_transport else 0,
    }
    print("READY " + json.dumps(ready), flush=True)
    await stopped.wait()

    if probe_transport is not None:
        probe_transport.close()
    for listening in (listener, control_listener):
        if listening is not None:
            listening.close()
    for link in list(controller.links):
        link.close()
    # asyncio.run cancels the sessions still running.


def arguments_of(argv):
    parser = argparse.ArgumentParser(description="An R3300 controller as Modbus ASCII slave, for tests.")
    parser.add_argument("--transport", choices=("tcp", "tls", "serial"), default="tcp")
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0, help="0: a free port")
    parser.add_argument("--cert", help="PEM certificate (chain) for tls")
    parser.add_argument("--key", help="PEM private key for tls")
    parser.add_argument(
        "--probe-port", type=int, default=-1, help="UDP port answering discovery probes (0: a free port, -1: none)"
    )
    return parser.parse_args(argv)


if __name__ == "__main__":
    asyncio.run(main(arguments_of(sys.argv[1:])))
