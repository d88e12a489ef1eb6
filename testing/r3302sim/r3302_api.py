"""The JSON API of the simulated R3302: what each endpoint answers.

Every endpoint answers the bytes of its fixture file (fixtures/, read once at
start) until a test sets a reply of its own for the method and path. The two
measurement-log downloads answer a zip archive built from the CSV fixture
that the request body selects; a test may install CSV texts of its own or
queue whole answers (a CSV to zip, raw bytes, an empty body) for the next
downloads. The controller backup answers a small zip archive, and the
configuration's "system_info" takes the values a test lays over it.

Paths are matched with runs of "/" taken as one and without the query, so
"//api-velto-v1.0/x" is "/api-velto-v1.0/x"; the request record keeps what
was sent. Nothing here is thread-safe: the simulator calls it under its lock.
"""

import io
import json
import os
import re
import zipfile

API = "/api-velto-v1.0"
BACKUP = "/api-v1.0/backup"
TRIGGERED_DOWNLOAD = API + "/measurement-logs/triggered/download"
CONTINUOUS_DOWNLOAD = API + "/measurement-logs/continuous/download"
REALTIME_OF_STRING = re.compile(re.escape(API) + r"/realtime/(\d+)")

# (method, path) -> fixture file.
ROUTES = {
    ("GET", API + "/configuration"): "configuration.json",
    ("GET", API + "/configuration/system-info"): "system-info.json",
    ("GET", "/api-v1.0/system-settings/names"): "system-settings-names.json",
    ("GET", API + "/limits/version"): "limits-version.json",
    ("GET", API + "/limits"): "limits.json",
    ("GET", API + "/realtime"): "realtime.json",
    ("GET", API + "/digital-input/state"): "digital-input-state.json",
    ("GET", API + "/digital-input/configuration"): "digital-input-configuration.json",
    ("GET", API + "/alarms"): "alarms.json",
    ("POST", API + "/ohmic/force"): "ohmic-force.json",
    ("GET", API + "/measurement-logs/triggered/list"): "triggered-list.json",
    ("GET", API + "/measurement-logs/continuous/list"): "continuous-list.json",
}

JSON = "application/json"
ZIP = "application/zip"
LOG_KINDS = ("triggered", "continuous")


def normal_path(target):
    """The path of a request target as the routes name it."""
    return re.sub("/+", "/", target.split("?", 1)[0])


def error_reply(status, text):
    return status, JSON, json.dumps({"error": text}).encode()


class BadSelection(ValueError):
    """A download body that names no log."""


def triggered_selection(body):
    """(file_timestamp, string_index, sub_type) of a triggered-log download body."""
    try:
        log = json.loads(body)["triggered_logs"][0]
        return int(log["file_timestamp"]), int(log["string_index"]), str(log["sub_type"])
    except (ValueError, KeyError, IndexError, TypeError) as error:
        raise BadSelection(f"no triggered log named: {error}") from error


def continuous_selection(body):
    """(string_index, [utc_timestamps]) of a continuous-log download body."""
    try:
        string = json.loads(body)["strings"][0]
        return int(string["string_index"]), [int(t) for t in string["utc_timestamps"]]
    except (ValueError, KeyError, IndexError, TypeError) as error:
        raise BadSelection(f"no continuous logs named: {error}") from error


def zipped(entry, data):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr(entry, data)
    return buffer.getvalue()


def joined_logs(texts):
    """One CSV text of several logs of a string: the preamble and header of
    the first, then the data rows of each in turn."""
    head = texts[0].split(b"\n", 2)[:2]
    rows = []
    for text in texts:
        parts = text.split(b"\n", 2)
        if len(parts) > 2 and parts[2]:
            rows.append(parts[2] if parts[2].endswith(b"\n") else parts[2] + b"\n")
    return b"\n".join(head) + b"\n" + b"".join(rows)


class Api:
    def __init__(self, folder):
        self.fixtures = {}
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if os.path.isfile(path):
                with open(path, "rb") as fixture:
                    self.fixtures[name] = fixture.read()
        self.replies = {}  # (method, path) -> (status, content type, body)
        self.logs = {}  # ("triggered", ts, string, sub_type) or ("continuous", string, ts) -> CSV bytes
        self.next_downloads = {kind: [] for kind in LOG_KINDS}  # [answer, count left]
        # "system_info" values laid over the configuration fixture's (None: the key is absent).
        self.system_info = {}

    # ---- scenario interface ----

    def set_reply(self, method, path, status, content_type, body):
        self.replies[(method.upper(), normal_path(path))] = (status, content_type, body)

    def reset_replies(self):
        self.replies.clear()
        self.system_info.clear()

    def set_system_info(self, values):
        self.system_info.update(values)

    def set_triggered_log(self, file_timestamp, string_index, sub_type, csv):
        self.logs[("triggered", file_timestamp, string_index, sub_type)] = csv

    def set_continuous_log(self, string_index, utc_timestamp, csv):
        self.logs[("continuous", string_index, utc_timestamp)] = csv

    def queue_download(self, kind, answer, count):
        """answer: ("csv", entry name, bytes), ("raw", bytes) or ("empty",);
        count -1 keeps it until cleared."""
        if kind not in LOG_KINDS:
            raise ValueError(f"unknown log kind {kind}")
        self.next_downloads[kind].append([answer, count])

    def clear_downloads(self):
        for queue in self.next_downloads.values():
            queue.clear()

    # ---- answers ----

    def answer(self, method, path, body):
        """(status, content type, body) for a request."""
        reply = self.replies.get((method, path))
        if reply is not None:
            return reply
        if method == "GET" and path == BACKUP:
            return 200, ZIP, zipped("backup.json", b'{"controller": "R3302", "backup": 1}')
        if method == "GET" and path == API + "/configuration" and self.system_info:
            return 200, JSON, self.configuration()
        if method == "POST" and path == TRIGGERED_DOWNLOAD:
            return self.download("triggered", body)
        if method == "POST" and path == CONTINUOUS_DOWNLOAD:
            return self.download("continuous", body)
        name = ROUTES.get((method, path))
        if name is None and method == "GET":
            match = REALTIME_OF_STRING.fullmatch(path)
            if match:
                name = f"realtime-{int(match.group(1))}.json"
        if name is None:
            return error_reply(404, f"no such endpoint: {method} {path}")
        if name not in self.fixtures:
            return error_reply(404, f"no fixture {name}")
        return 200, JSON, self.fixtures[name]

    def configuration(self):
        document = json.loads(self.fixtures["configuration.json"])
        system_info = document.setdefault("system_info", {})
        for key, value in self.system_info.items():
            if value is None:
                system_info.pop(key, None)
            else:
                system_info[key] = value
        return json.dumps(document).encode()

    def download(self, kind, body):
        queue = self.next_downloads[kind]
        if queue:
            answer = queue[0][0]
            if queue[0][1] > 0:
                queue[0][1] -= 1
                if queue[0][1] == 0:
                    queue.pop(0)
            if answer[0] == "csv":
                return 200, ZIP, zipped(answer[1], answer[2])
            if answer[0] == "raw":
                return 200, ZIP, answer[1]
            return 200, ZIP, b""
        try:
            if kind == "triggered":
                timestamp, string, sub_type = triggered_selection(body)
                entry = f"triggered_{timestamp}_{string}_{sub_type}.csv"
                csv = self.log_text(("triggered", timestamp, string, sub_type),
                                    f"triggered-{timestamp}-{string}-{sub_type}.csv")
                if csv is None:
                    return error_reply(404, f"no triggered log {timestamp} of string {string} ({sub_type})")
                return 200, ZIP, zipped(entry, csv)
            string, timestamps = continuous_selection(body)
        except BadSelection as error:
            return error_reply(400, str(error))
        if not timestamps:
            return error_reply(400, "no continuous log named")
        texts = []
        for timestamp in timestamps:
            csv = self.log_text(("continuous", string, timestamp), f"continuous-{string}-{timestamp}.csv")
            if csv is None:
                return error_reply(404, f"no continuous log {timestamp} of string {string}")
            texts.append(csv)
        return 200, ZIP, zipped(f"continuous_{string}_{timestamps[0]}.csv", joined_logs(texts))

    def log_text(self, key, fixture):
        csv = self.logs.get(key)
        return csv if csv is not None else self.fixtures.get(fixture)
