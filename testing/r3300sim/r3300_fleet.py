#!/usr/bin/python3
"""Many R3300 controllers in one process, the peers of a server under a
fleet's load: each controller is the simulator's own (r3300_simulator.py's
Controller, with its register banks, scenarios and hooks) on a TCP port of
its own, all served by one event loop.

A controller is "alive" (answers as the single simulator does), "refused"
(its port is closed: connections are refused) or "silent" (it accepts
connections and reads requests, but never answers). Of its traffic only the
times of alarm-status reads are kept (function 4 at 0x6000 or 0x1003), at
most the last MAX_STATUS_READS of them.

The control channel is the single simulator's: one JSON object per line in,
one per line out. A command with a "controller" field (from 0) goes to that
controller as to a single simulator (set_registers, active_alarms,
alarm_detail, ...); the fleet's own commands are:
  ports                                -> {"ports": [port of controller 0, ...]}
  mode {"controller", "mode"}          alive, refused or silent, from now on
  status_reads {"controllers": [...]}  -> {"reads": [[ms since start, ...], ...]}
  clock                                -> {"ms": ms since start}
  quit

On start it prints READY {"control": ..., "count": ...}; it ends on quit, on
SIGTERM or when its standard input closes.
"""

import argparse
import asyncio
import collections
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import r3300_simulator as sim  # noqa: E402  pylint: disable=wrong-import-position

MODES = ("alive", "refused", "silent")
MAX_STATUS_READS = 10000
STATUS_STARTS = (b"6000", b"1003")


class FleetController(sim.Controller):
    """One controller of the fleet: the simulator's controller without its
    request log, which a fleet under hours of polling would fill."""

    def __init__(self, fleet_started):
        super().__init__()
        self.started = fleet_started
        self.mode = "alive"
        self.port = 0
        self.listener = None
        self.status_reads = collections.deque(maxlen=MAX_STATUS_READS)

    def log(self, frame):
        entry = sim.parse_frame(frame)
        # ":" slave(2) function(2) start(4): a read of input registers at a status block.
        if entry["function"] == 4 and entry["lrc_good"] and frame[5:9].upper() in STATUS_STARTS:
            self.status_reads.append((time.monotonic() - self.started) * 1000)
        return entry

    async def handle(self, frame, framer, link):
        if self.mode == "silent":
            return
        await super().handle(frame, framer, link)

    async def client(self, reader, writer):
        self.accepted += 1
        await self.serve(reader, sim.Link(writer=writer))

    async def listen(self, address):
        self.listener = await asyncio.start_server(self.client, address, self.port)
        self.port = self.listener.sockets[0].getsockname()[1]

    def close(self):
        if self.listener is not None:
            self.listener.close()
            self.listener = None
        for link in list(self.links):
            link.close()


class FleetControl:
    def __init__(self, controllers, address, stopped):
        self.controllers = controllers
        self.address = address
        self.stopped = stopped
        # Each controller's single-simulator commands.
        self.channels = [sim.ControlChannel(controller, stopped) for controller in controllers]

    def controller_index(self, value):
        return sim.int_in(value, 0, len(self.controllers) - 1, "controller")

    async def run(self, command):
        name = command["cmd"]
        if name == "ports":
            return {"ports": [controller.port for controller in self.controllers]}
        if name == "mode":
            return await self.set_mode(self.controller_index(command["controller"]), command["mode"])
        if name == "status_reads":
            indexes = [self.controller_index(value) for value in command["controllers"]]
            return {"reads": [list(self.controllers[i].status_reads) for i in indexes]}
        if name == "clock":
            return {"ms": (time.monotonic() - self.controllers[0].started) * 1000}
        if name == "quit":
            self.stopped.set()
            return None
        if "controller" not in command:
            raise ValueError(f"unknown fleet command {name}; a controller's command names its controller")
        index = self.controller_index(command["controller"])
        if name not in sim.SCENARIOS and name not in CONTROLLER_COMMANDS:
            raise ValueError(f"unknown controller command {name}")
        return await self.channels[index].run(command)

    async def set_mode(self, index, mode):
        if mode not in MODES:
            raise ValueError("mode must be alive, refused or silent")
        controller = self.controllers[index]
        if mode == "refused":
            controller.close()
        elif controller.listener is None:
            await controller.listen(self.address)
        controller.mode = mode
        return None

    async def serve(self, reader, writer):
        try:
            while not self.stopped.is_set():
                try:
                    line = await reader.readline()
                except ValueError:
                    await sim.ControlChannel.reply(writer, {"ok": False, "error": "control line too long"})
                    break
                if not line:
                    break
                try:
                    answer = {"ok": True}
                    answer.update(await self.run(json.loads(line)) or {})
                except (ValueError, KeyError, TypeError, AttributeError, OSError) as error:
                    answer = {"ok": False, "error": f"{type(error).__name__}: {error}"}
                await sim.ControlChannel.reply(writer, answer)
        except ConnectionError:
            pass
        finally:
            writer.close()


# The single simulator's commands that make sense for one controller of a fleet.
CONTROLLER_COMMANDS = {"set_registers", "get_registers", "script", "clear_scripts", "connections", "disconnect"}


async def main(arguments):
    stopped = asyncio.Event()
    started = time.monotonic()
    controllers = [FleetController(started) for _ in range(arguments.count)]
    for controller in controllers:
        await controller.listen(arguments.address)
    control = FleetControl(controllers, arguments.address, stopped)
    control_listener = await asyncio.start_server(control.serve, "127.0.0.1", 0, limit=sim.MAX_CONTROL_LINE)
    sim.watch_stdin(stopped)
    ready = {"control": control_listener.sockets[0].getsockname()[1], "count": len(controllers)}
    print("READY " + json.dumps(ready), flush=True)
    await stopped.wait()
    control_listener.close()
    for controller in controllers:
        controller.close()


def arguments_of(argv):
    parser = argparse.ArgumentParser(description="Many R3300 controllers, one TCP port each, for benchmarks.")
    parser.add_argument("--count", type=int, default=1, help="controllers, 1 to 5000")
    parser.add_argument("--address", default="127.0.0.1")
    arguments = parser.parse_args(argv)
    if not 1 <= arguments.count <= 5000:
        parser.error("--count must be 1 to 5000")
    return arguments


if __name__ == "__main__":
    asyncio.run(main(arguments_of(sys.argv[1:])))
