"""What the load benchmarks share: starting and watching processes, wrk runs and their
figures, idle keep-alive connections. Standard library only."""

from __future__ import annotations

import contextlib
import dataclasses
import os
import re
import signal
import socket
import statistics
import subprocess
import time

CONNECTIONS = 50
WRK_THREADS = 2


# ----------------------------------------------------------------------------- processes

def free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port: int, timeout: float = 10.0) -> None:
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        with contextlib.suppress(OSError), socket.create_connection(("127.0.0.1", port), timeout=0.5):
            return
        time.sleep(0.05)
    raise RuntimeError(f"nothing listens on port {port}")


def process_tree(pid: int) -> list[int]:
    """The process and its descendants (nginx's workers)."""
    pids = [pid]
    for p in pids:
        with contextlib.suppress(OSError):
            for task in os.listdir(f"/proc/{p}/task"):
                with open(f"/proc/{p}/task/{task}/children") as f:
                    pids.extend(int(c) for c in f.read().split())
    return pids


def status_field(pid: int, name: str) -> int:
    with contextlib.suppress(OSError), open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pids: list[int]) -> float:
    """User plus system time of the processes so far."""
    tick = os.sysconf("SC_CLK_TCK")
    total = 0
    for pid in pids:
        with contextlib.suppress(OSError), open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
    return total / tick


def load_text() -> str:
    one, five, fifteen = os.getloadavg()
    return f"{one:.2f} / {five:.2f} / {fifteen:.2f}"


@dataclasses.dataclass
class Server:
    name: str
    process: subprocess.Popen
    port: int

    def pids(self) -> list[int]:
        return process_tree(self.process.pid)

    def peak_rss_kib(self) -> int:
        return sum(status_field(p, "VmHWM") for p in self.pids())

    def rss_kib(self) -> int:
        return sum(status_field(p, "VmRSS") for p in self.pids())

    def threads(self) -> int:
        return sum(status_field(p, "Threads") for p in self.pids())

    def url(self, path: str) -> str:
        return f"http://127.0.0.1:{self.port}{path}"

    def stop(self) -> None:
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


# ----------------------------------------------------------------------------- wrk

@dataclasses.dataclass
class Run:
    rps: float
    p50_ms: float
    p99_ms: float
    cpu_us_per_request: float
    errors: str
    requests: int = 0
    non_2xx: int = 0  # answers other than 2xx and 3xx


UNIT_MS = {"us": 0.001, "ms": 1.0, "s": 1000.0, "m": 60000.0}


def pinned(cpus: list[int] | None) -> list[str]:
    """The prefix that runs a command on these CPUs only (nothing when None)."""
    return ["taskset", "-c", ",".join(map(str, cpus))] if cpus else []


def wrk(server: Server, path: str, headers: dict[str, str], seconds: int, timeout_s: int | None = None,
        connections: int = CONNECTIONS, script: str | None = None, threads: int = WRK_THREADS,
        cpus: list[int] | None = None) -> Run:
    """wrk on the path; a script (a wrk Lua file) may send other requests instead."""
    command = pinned(cpus) + ["wrk", f"-t{threads}", f"-c{connections}", f"-d{seconds}s", "--latency"]
    if timeout_s:
        command.append(f"--timeout={timeout_s}s")
    if script:
        command += ["-s", script]
    for name, value in headers.items():
        command += ["-H", f"{name}: {value}"]
    command.append(server.url(path))
    pids = server.pids()
    cpu_before = cpu_seconds(pids)
    out = subprocess.run(command, capture_output=True, text=True, check=True).stdout
    cpu = cpu_seconds(pids) - cpu_before

    def latency(percent: str) -> float:
        m = re.search(rf"^\s+{percent}%\s+([\d.]+)(us|ms|s|m)\s*$", out, re.M)
        return float(m.group(1)) * UNIT_MS[m.group(2)] if m else float("nan")

    rps = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    total = int(re.search(r"(\d+) requests in", out).group(1))
    errors = []
    non_2xx = 0
    if m := re.search(r"Socket errors: (.*)", out):
        errors.append("socket errors: " + m.group(1).strip())
    if m := re.search(r"Non-2xx or 3xx responses: (\d+)", out):
        non_2xx = int(m.group(1))
        errors.append(f"{m.group(1)} non-2xx/3xx")
    return Run(rps, latency("50"), latency("99"), cpu * 1e6 / max(total, 1), "; ".join(errors), total, non_2xx)


@dataclasses.dataclass
class Result:
    server: str
    runs: list[Run]
    peak_rss_kib: int
    note: str = ""

    def median(self, attribute: str) -> float:
        return statistics.median(getattr(r, attribute) for r in self.runs)


def fmt_ms(ms: float) -> str:
    return f"{ms * 1000:.0f} µs" if ms < 1 else f"{ms:.2f} ms"


# ----------------------------------------------------------------------------- connections

def read_response(s: socket.socket) -> int:
    """Reads one answer with a Content-Length body; returns its status."""
    return read_answer(s)[0]


def read_answer(s: socket.socket) -> tuple[int, bytes, bytes]:
    """Reads one answer with a Content-Length body: status, head, body."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = s.recv(65536)
        if not chunk:
            raise RuntimeError("connection closed before the answer")
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    status = int(head.split()[1])
    match = re.search(rb"(?im)^content-length:\s*(\d+)", head)
    length = int(match.group(1)) if match and status != 304 else 0
    parts = [body]
    got = len(body)
    while got < length:
        chunk = s.recv(1 << 20)
        if not chunk:
            raise RuntimeError("connection closed inside the body")
        parts.append(chunk)
        got += len(chunk)
    return status, head, b"".join(parts)


@contextlib.contextmanager
def idle_connections(server: Server, path: str, count: int, headers: dict[str, str] | None = None):
    """Keep-alive connections that made one request each and then wait, as browsers do."""
    sockets = []
    try:
        extra = "".join(f"{k}: {v}\r\n" for k, v in (headers or {}).items())
        request = f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n{extra}\r\n".encode()
        for _ in range(count):
            s = socket.create_connection(("127.0.0.1", server.port))
            s.sendall(request)
            sockets.append(s)
        for s in sockets:  # read each answer so the connection really sits idle
            read_response(s)
        yield len(sockets)
    finally:
        for s in sockets:
            s.close()
