#!/usr/bin/env python3
"""Load benchmarks of the HTTP server, side by side with nginx on the same machine.

Each scenario is a function registered with @scenario: it gets a Bench (the servers under
test, the test files, the run settings) and returns a Table. The report goes to
docs/benchmarks.md. Run through scripts/bench, which builds the programs first:

    scripts/bench            three runs of 10 s per scenario and server, medians
    scripts/bench --quick    one run of 3 s each
    scripts/bench --callgrind   adds instructions per request, counted by callgrind

Standard library only.
"""

from __future__ import annotations

import argparse
import contextlib
import dataclasses
import email.utils
import http.client
import os
import platform
import re
import resource
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from typing import Callable

REPO = Path(__file__).resolve().parent.parent

# What the server must reach, against nginx serving the same files in the same run.
GOAL_THROUGHPUT_RATIO = 0.9   # requests per second, at least this share of nginx's
GOAL_P99_RATIO = 2.0          # 99th percentile latency, at most this multiple of nginx's
GOAL_IDLE_LOSS = 0.10         # throughput lost to idle keep-alive connections, at most

CONNECTIONS = 50
WRK_THREADS = 2
IDLE_CONNECTIONS = 1000
CSS_BYTES = 20 * 1024
JPG_BYTES = 300 * 1024


# ----------------------------------------------------------------------------- helpers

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
    with open(f"/proc/{pid}/status") as f:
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


# ----------------------------------------------------------------------------- servers

@dataclasses.dataclass
class Server:
    name: str
    process: subprocess.Popen
    port: int

    def pids(self) -> list[int]:
        return process_tree(self.process.pid)

    def peak_rss_kib(self) -> int:
        return sum(status_field(p, "VmHWM") for p in self.pids())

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


def start_ours(binary: Path, site: Path) -> Server:
    process = subprocess.Popen([str(binary), "--root", str(site), "--listen", "127.0.0.1:0"],
                               stdout=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    match = re.match(r"listening on (\d+)", line)
    if not match:
        process.kill()
        raise RuntimeError(f"{binary} did not start: {line!r}")
    port = int(match.group(1))
    wait_for_port(port)
    return Server("tarvo", process, port)


NGINX_CONF = """\
worker_processes auto;
daemon off;
pid {tmp}/nginx.pid;
error_log {tmp}/error.log warn;
events {{ worker_connections 4096; }}
http {{
    access_log off;
    sendfile on;
    keepalive_requests 10000000;
    keepalive_timeout 120s;
    types {{ text/css css; image/jpeg jpg; }}
    default_type application/octet-stream;
    client_body_temp_path {tmp}/body;
    proxy_temp_path {tmp}/proxy;
    fastcgi_temp_path {tmp}/fastcgi;
    uwsgi_temp_path {tmp}/uwsgi;
    scgi_temp_path {tmp}/scgi;
    server {{
        listen 127.0.0.1:{port};
        root {site};
        location / {{ }}
    }}
}}
"""


def start_nginx(site: Path, tmp: Path) -> Server:
    nginx = shutil.which("nginx") or "/usr/sbin/nginx"
    port = free_port()
    conf = tmp / "nginx.conf"
    conf.write_text(NGINX_CONF.format(tmp=tmp, port=port, site=site))
    process = subprocess.Popen([nginx, "-p", str(tmp), "-e", str(tmp / "error.log"), "-c", str(conf)])
    wait_for_port(port)
    return Server("nginx", process, port)


# ----------------------------------------------------------------------------- wrk

@dataclasses.dataclass
class Run:
    rps: float
    p50_ms: float
    p99_ms: float
    cpu_us_per_request: float
    errors: str


UNIT_MS = {"us": 0.001, "ms": 1.0, "s": 1000.0, "m": 60000.0}


def wrk(server: Server, path: str, headers: dict[str, str], seconds: int) -> Run:
    command = ["wrk", f"-t{WRK_THREADS}", f"-c{CONNECTIONS}", f"-d{seconds}s", "--latency"]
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
    if m := re.search(r"Socket errors: (.*)", out):
        errors.append("socket errors: " + m.group(1).strip())
    if m := re.search(r"Non-2xx or 3xx responses: (\d+)", out):
        errors.append(f"{m.group(1)} non-2xx/3xx")
    return Run(rps, latency("50"), latency("99"), cpu * 1e6 / max(total, 1), "; ".join(errors))


# ----------------------------------------------------------------------------- idle connections

@contextlib.contextmanager
def idle_connections(server: Server, path: str, count: int):
    """Keep-alive connections that made one request each and then wait, as browsers do."""
    sockets = []
    try:
        request = f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode()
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


def read_response(s: socket.socket) -> int:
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
    while len(body) < length:
        chunk = s.recv(65536)
        if not chunk:
            raise RuntimeError("connection closed inside the body")
        body += chunk
    return status


# ----------------------------------------------------------------------------- scenarios

@dataclasses.dataclass
class Result:
    server: str
    runs: list[Run]
    peak_rss_kib: int
    note: str = ""

    def median(self, attribute: str) -> float:
        return statistics.median(getattr(r, attribute) for r in self.runs)


@dataclasses.dataclass
class Table:
    title: str
    description: str
    ours: Result
    reference: Result
    checks: list[tuple[str, bool]]
    extra: list[str] = dataclasses.field(default_factory=list)


@dataclasses.dataclass
class Bench:
    ours: Server
    nginx: Server
    site: Path
    runs: int
    seconds: int


SCENARIOS: list[Callable[[Bench], list[Table]]] = []


def scenario(function: Callable[[Bench], list[Table]]) -> Callable[[Bench], list[Table]]:
    SCENARIOS.append(function)
    return function


def measure_once(bench: Bench, path: str, headers: dict[str, str]) -> tuple[Run, Run]:
    return wrk(bench.ours, path, headers, bench.seconds), wrk(bench.nginx, path, headers, bench.seconds)


def results(bench: Bench, pairs: list[tuple[Run, Run]]) -> tuple[Result, Result]:
    return (Result("tarvo", [p[0] for p in pairs], bench.ours.peak_rss_kib()),
            Result("nginx", [p[1] for p in pairs], bench.nginx.peak_rss_kib()))


def measure(bench: Bench, path: str, headers: dict[str, str]) -> tuple[Result, Result]:
    """Runs wrk against both servers in turn, bench.runs times, so drift in the machine's
    load hits both alike."""
    return results(bench, [measure_once(bench, path, headers) for _ in range(bench.runs)])


def against_nginx(title: str, description: str, ours: Result, theirs: Result) -> Table:
    ratio = ours.median("rps") / theirs.median("rps")
    p99_ratio = ours.median("p99_ms") / theirs.median("p99_ms")
    return Table(title, description, ours, theirs, [
        (f"requests/s at least {GOAL_THROUGHPUT_RATIO}x nginx's (is {ratio:.2f}x)", ratio >= GOAL_THROUGHPUT_RATIO),
        (f"p99 at most {GOAL_P99_RATIO:g}x nginx's (is {p99_ratio:.2f}x)", p99_ratio <= GOAL_P99_RATIO),
    ])


def check_answer(server: Server, path: str, headers: dict[str, str], status: int, size: int | None) -> None:
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=10)
    connection.request("GET", path, headers=headers)
    response = connection.getresponse()
    body = response.read()
    connection.close()
    if response.status != status or (size is not None and len(body) != size):
        raise RuntimeError(f"{server.name} {path}: {response.status}, {len(body)} bytes; "
                           f"expected {status}, {size} bytes")


def file_scenario(bench: Bench, title: str, path: str, size: int) -> list[Table]:
    for server in (bench.ours, bench.nginx):
        check_answer(server, path, {}, 200, size)
    ours, theirs = measure(bench, path, {})
    return [against_nginx(title, f"`GET {path}` ({size // 1024} KB), {CONNECTIONS} keep-alive connections",
                          ours, theirs)]


@scenario
def style_sheet(bench: Bench) -> list[Table]:
    return file_scenario(bench, "20 KB style sheet", "/assets/style.css", CSS_BYTES)


@scenario
def picture(bench: Bench) -> list[Table]:
    return file_scenario(bench, "300 KB picture", "/images/picture.jpg", JPG_BYTES)


@scenario
def not_modified(bench: Bench) -> list[Table]:
    path = "/assets/style.css"
    stamp = email.utils.formatdate((bench.site / "assets/style.css").stat().st_mtime, usegmt=True)
    headers = {"If-Modified-Since": stamp}
    for server in (bench.ours, bench.nginx):
        check_answer(server, path, headers, 304, 0)
    ours, theirs = measure(bench, path, headers)
    return [against_nginx("304 Not Modified", f"`GET {path}` with `If-Modified-Since: {stamp}`", ours, theirs)]


@scenario
def idle_keep_alive(bench: Bench) -> list[Table]:
    """The style-sheet load with and without 1,000 more connections sitting idle on each
    server, the two alternating so the machine's drift hits both alike."""
    path = "/assets/style.css"
    threads_before = bench.ours.threads()
    plain, idle = [], []
    threads_idle = 0
    for _ in range(bench.runs):
        plain.append(measure_once(bench, path, {}))
        with idle_connections(bench.ours, path, IDLE_CONNECTIONS), \
                idle_connections(bench.nginx, path, IDLE_CONNECTIONS):
            threads_idle = max(threads_idle, bench.ours.threads())
            idle.append(measure_once(bench, path, {}))
    ours_plain, theirs_plain = results(bench, plain)
    ours_idle, theirs_idle = results(bench, idle)

    def loss(with_idle: Result, without: Result) -> float:
        return 1 - with_idle.median("rps") / without.median("rps")

    table = against_nginx(f"20 KB style sheet with {IDLE_CONNECTIONS} idle keep-alive connections",
                          f"`GET {path}` on {CONNECTIONS} connections while {IDLE_CONNECTIONS} others, "
                          "each after one request, stay open on each server", ours_idle, theirs_idle)
    table.checks += [
        (f"no thread per idle connection ({threads_before} threads before, {threads_idle} with them)",
         threads_idle <= threads_before),
        (f"throughput lost to the idle connections at most {GOAL_IDLE_LOSS:.0%} (lost "
         f"{loss(ours_idle, ours_plain):.1%} against {ours_plain.median('rps'):,.0f} req/s without them, "
         "measured alternately)", loss(ours_idle, ours_plain) <= GOAL_IDLE_LOSS),
    ]
    table.extra.append(
        f"Without the idle connections: tarvo {ours_plain.median('rps'):,.0f} req/s "
        f"({ours_plain.median('cpu_us_per_request'):.1f} CPU µs/request), nginx "
        f"{theirs_plain.median('rps'):,.0f} req/s ({theirs_plain.median('cpu_us_per_request'):.1f} CPU "
        f"µs/request); nginx lost {loss(theirs_idle, theirs_plain):.1%} to its idle connections.")
    return [table]


# ----------------------------------------------------------------------------- callgrind

def load_loop(port: int, path: str, headers: dict[str, str], count: int) -> None:
    """Requests one after another on one connection: the same work every time, so the
    instruction count is repeatable."""
    extra = "".join(f"{k}: {v}\r\n" for k, v in headers.items())
    request = f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: bench\r\nAccept: */*\r\n{extra}\r\n".encode()
    with socket.create_connection(("127.0.0.1", port)) as s:
        for _ in range(count):
            s.sendall(request)
            try:
                read_response(s)
            except (RuntimeError, OSError):
                return  # the server stops after its last request


def callgrind_total(binary: Path, site: Path, path: str, headers: dict[str, str], count: int, tmp: Path) -> int:
    out = tmp / f"callgrind.{count}.out"
    process = subprocess.Popen(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", str(binary),
                                "--root", str(site), "--listen", "127.0.0.1:0", "--requests", str(count)],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        port = int(re.match(r"listening on (\d+)", process.stdout.readline()).group(1))
        load_loop(port, path, headers, count)
        process.wait(timeout=600)
    finally:
        if process.poll() is None:  # a failed run leaves no server behind
            process.kill()
            process.wait()
    text = out.read_text(errors="replace")
    return int(re.search(r"^(?:summary|totals):\s+(\d+)", text, re.M).group(1))


def instructions_per_request(binary: Path, site: Path, tmp: Path) -> list[tuple[str, float]]:
    """Instructions per request, from the difference of two runs of different length,
    so start-up and shut-down cancel out."""
    stamp = email.utils.formatdate((site / "assets/style.css").stat().st_mtime, usegmt=True)
    cases = [("20 KB style sheet", "/assets/style.css", {}),
             ("300 KB picture", "/images/picture.jpg", {}),
             ("304 Not Modified", "/assets/style.css", {"If-Modified-Since": stamp})]
    results = []
    for name, path, headers in cases:
        short = callgrind_total(binary, site, path, headers, 500, tmp)
        long = callgrind_total(binary, site, path, headers, 2500, tmp)
        results.append((name, (long - short) / 2000))
    return results


# ----------------------------------------------------------------------------- report

def make_site(root: Path) -> Path:
    site = root / "site"
    (site / "assets").mkdir(parents=True)
    (site / "images").mkdir()
    line = b"body{margin:0;font-family:Sarabun,sans-serif;color:#222}\n"
    (site / "assets/style.css").write_bytes((line * (CSS_BYTES // len(line) + 1))[:CSS_BYTES])
    (site / "images/picture.jpg").write_bytes(os.urandom(JPG_BYTES))
    # Readable by nginx's workers, which may run as another user.
    for d in (root, site, site / "assets", site / "images"):
        d.chmod(0o755)
    # The server keeps a file in memory only once it has been left alone for a moment
    # (its inode change time, which no utime can set back, is two seconds old).
    time.sleep(2.5)
    return site


def fmt_ms(ms: float) -> str:
    return f"{ms * 1000:.0f} µs" if ms < 1 else f"{ms:.2f} ms"


def render(tables: list[Table], args: argparse.Namespace, load_before: str, load_after: str,
           profile: list[tuple[str, float]] | None) -> str:
    given = sys.argv[1:]
    if "--bin" in given:  # scripts/bench passes its build folder
        i = given.index("--bin")
        given = given[:i] + given[i + 2:]
    command = " ".join(["scripts/bench"] + given)
    lines = [
        "# Benchmarks",
        "",
        "Static files served by the HTTP core (`bench/http/static_server`: the real Router, "
        "StaticFiles and Server) against nginx serving the same folder, on loopback, in the same run.",
        "",
        f"- Reproduce: `{command}` (writes this file)",
        f"- Load: wrk `-t{WRK_THREADS} -c{CONNECTIONS} -d{args.seconds}s --latency`, "
        f"{args.runs} run(s) per server and scenario, alternating; medians shown",
        f"- nginx: `worker_processes auto`, `access_log off`, `sendfile on`, high `keepalive_requests`",
        f"- Machine: {os.cpu_count()} CPUs, {platform.platform()}; load average (1/5/15 min) "
        f"{load_before} before, {load_after} after",
        f"- Date: {time.strftime('%Y-%m-%d %H:%M %Z')}",
        "",
        "Wall-clock figures depend on what else the machine is doing: compare the two servers "
        "within one run, not across runs. CPU µs/request is the server's user + system time "
        "divided by the requests it answered.",
        "",
    ]
    for t in tables:
        lines += [f"## {t.title}", "", t.description, "",
                  "| server | req/s | p50 | p99 | CPU µs/request | peak RSS | runs (req/s) |",
                  "|---|---:|---:|---:|---:|---:|---|"]
        for r in (t.ours, t.reference):
            runs = ", ".join(f"{x.rps:,.0f}" for x in r.runs)
            errors = "; ".join(x.errors for x in r.runs if x.errors)
            lines.append(f"| {r.server} | {r.median('rps'):,.0f} | {fmt_ms(r.median('p50_ms'))} | "
                         f"{fmt_ms(r.median('p99_ms'))} | {r.median('cpu_us_per_request'):.1f} | "
                         f"{r.peak_rss_kib / 1024:.1f} MiB | {runs}{' (' + errors + ')' if errors else ''} |")
        ratio = t.ours.median("rps") / t.reference.median("rps")
        lines += ["", f"Ratio tarvo / nginx: **{ratio:.2f}x** requests per second.", ""]
        for text, ok in t.checks:
            lines.append(f"- {'PASS' if ok else 'FAIL'}: {text}")
        lines += [""] + [x + "\n" for x in t.extra]
    if profile:
        lines += ["## Instructions per request (callgrind)", "",
                  "User-space instructions the server executes per request, one request after "
                  "another on one connection (the difference between a run of 2,500 and one "
                  "of 500 requests). Repeatable whatever the machine's load.", "",
                  "| scenario | instructions / request |", "|---|---:|"]
        lines += [f"| {name} | {ir:,.0f} |" for name, ir in profile]
        lines.append("")
    return "\n".join(lines).rstrip() + "\n"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", type=Path, default=REPO / "build/bench/bin", help="folder of static_server")
    parser.add_argument("--quick", action="store_true", help="one run of 3 s per scenario and server")
    parser.add_argument("--callgrind", action="store_true", help="also count instructions per request")
    parser.add_argument("--only", action="append", default=[], help="run only this scenario (repeatable)")
    parser.add_argument("--runs", type=int, help="runs per scenario and server (default 3, 1 with --quick)")
    parser.add_argument("--seconds", type=int, help="length of one run (default 10, 3 with --quick)")
    parser.add_argument("--output", type=Path, default=REPO / "docs/benchmarks.md")
    args = parser.parse_args()
    default_runs, default_seconds = (1, 3) if args.quick else (3, 10)
    args.runs = args.runs or default_runs
    args.seconds = args.seconds or default_seconds

    # Idle connections need a descriptor each, in this process and in the servers.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    want = 4 * IDLE_CONNECTIONS + 1024
    if soft < want:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(want, hard), hard))

    binary = args.bin / "static_server"
    with tempfile.TemporaryDirectory(prefix="tarvo-bench-") as tmp_name:
        tmp = Path(tmp_name)
        site = make_site(tmp)
        load_before = load_text()
        ours = start_ours(binary, site)
        nginx = start_nginx(site, tmp)
        tables: list[Table] = []
        try:
            bench = Bench(ours, nginx, site, args.runs, args.seconds)
            for function in SCENARIOS:
                if args.only and function.__name__ not in args.only:
                    continue
                print(f"== {function.__name__}", file=sys.stderr, flush=True)
                for table in function(bench):
                    tables.append(table)
                    print(f"   {table.title}: {table.ours.median('rps'):,.0f} req/s vs nginx "
                          f"{table.reference.median('rps'):,.0f}", file=sys.stderr, flush=True)
        finally:
            ours.stop()
            nginx.stop()
        load_after = load_text()
        args.output.parent.mkdir(parents=True, exist_ok=True)
        args.output.write_text(render(tables, args, load_before, load_after, None))
        profile = None
        if args.callgrind:
            print("== callgrind", file=sys.stderr, flush=True)
            profile = instructions_per_request(binary, site, tmp)
    report = render(tables, args, load_before, load_after, profile)
    args.output.write_text(report)
    print(report)
    failed = [text for t in tables for text, ok in t.checks if not ok]
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
