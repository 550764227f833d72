"""Static files served by the HTTP core (bench/http/static_server: the real Router,
StaticFiles and Server) against nginx serving the same folder, in the same run.

Each scenario is a function registered with @scenario: it gets a StaticBench (the two
servers, the test files, the run settings) and returns Tables. run.py drives it."""

from __future__ import annotations

import argparse
import dataclasses
import email.utils
import http.client
import os
import re
import shutil
import subprocess
import time
from pathlib import Path
from typing import Callable

from loadkit import (CONNECTIONS, WRK_THREADS, Result, Run, Server, fmt_ms, free_port, idle_connections, pinned,
                     read_response, wait_for_port, wrk)

# What the server must reach, against nginx serving the same files in the same run.
GOAL_THROUGHPUT_RATIO = 0.9   # requests per second, at least this share of nginx's
GOAL_P99_RATIO = 2.0          # 99th percentile latency, at most this multiple of nginx's
GOAL_IDLE_LOSS = 0.10         # throughput lost to idle keep-alive connections, at most

IDLE_CONNECTIONS = 1000
CSS_BYTES = 20 * 1024
JPG_BYTES = 300 * 1024


# ----------------------------------------------------------------------------- servers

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
worker_processes {workers};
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
{locations}
    }}
}}
"""


def start_nginx(site: Path, tmp: Path, locations: str = "", cpus: list[int] | None = None) -> Server:
    """nginx serving the folder `site`, with more `location` blocks if given; on `cpus`
    only, with one worker each, when given."""
    nginx = shutil.which("nginx") or "/usr/sbin/nginx"
    port = free_port()
    conf = tmp / "nginx.conf"
    conf.write_text(NGINX_CONF.format(tmp=tmp, port=port, site=site, locations=locations,
                                      workers=len(cpus) if cpus else "auto"))
    process = subprocess.Popen(pinned(cpus) + [nginx, "-p", str(tmp), "-e", str(tmp / "error.log"), "-c", str(conf)])
    wait_for_port(port)
    return Server("nginx", process, port)


# ----------------------------------------------------------------------------- scenarios

@dataclasses.dataclass
class Table:
    title: str
    description: str
    ours: Result
    reference: Result
    checks: list[tuple[str, bool]]
    extra: list[str] = dataclasses.field(default_factory=list)


@dataclasses.dataclass
class StaticBench:
    ours: Server
    nginx: Server
    site: Path
    runs: int
    seconds: int


SCENARIOS: list[Callable[[StaticBench], list[Table]]] = []


def scenario(function: Callable[[StaticBench], list[Table]]) -> Callable[[StaticBench], list[Table]]:
    SCENARIOS.append(function)
    return function


def measure_once(bench: StaticBench, path: str, headers: dict[str, str]) -> tuple[Run, Run]:
    return wrk(bench.ours, path, headers, bench.seconds), wrk(bench.nginx, path, headers, bench.seconds)


def results(bench: StaticBench, pairs: list[tuple[Run, Run]]) -> tuple[Result, Result]:
    return (Result("tarvo", [p[0] for p in pairs], bench.ours.peak_rss_kib()),
            Result("nginx", [p[1] for p in pairs], bench.nginx.peak_rss_kib()))


def measure(bench: StaticBench, path: str, headers: dict[str, str]) -> tuple[Result, Result]:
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


def file_scenario(bench: StaticBench, title: str, path: str, size: int) -> list[Table]:
    for server in (bench.ours, bench.nginx):
        check_answer(server, path, {}, 200, size)
    ours, theirs = measure(bench, path, {})
    return [against_nginx(title, f"`GET {path}` ({size // 1024} KB), {CONNECTIONS} keep-alive connections",
                          ours, theirs)]


@scenario
def style_sheet(bench: StaticBench) -> list[Table]:
    return file_scenario(bench, "20 KB style sheet", "/assets/style.css", CSS_BYTES)


@scenario
def picture(bench: StaticBench) -> list[Table]:
    return file_scenario(bench, "300 KB picture", "/images/picture.jpg", JPG_BYTES)


@scenario
def not_modified(bench: StaticBench) -> list[Table]:
    path = "/assets/style.css"
    stamp = email.utils.formatdate((bench.site / "assets/style.css").stat().st_mtime, usegmt=True)
    headers = {"If-Modified-Since": stamp}
    for server in (bench.ours, bench.nginx):
        check_answer(server, path, headers, 304, 0)
    ours, theirs = measure(bench, path, headers)
    return [against_nginx("304 Not Modified", f"`GET {path}` with `If-Modified-Since: {stamp}`", ours, theirs)]


@scenario
def idle_keep_alive(bench: StaticBench) -> list[Table]:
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
    import socket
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
    counts = []
    for name, path, headers in cases:
        short = callgrind_total(binary, site, path, headers, 500, tmp)
        long = callgrind_total(binary, site, path, headers, 2500, tmp)
        counts.append((name, (long - short) / 2000))
    return counts


# ----------------------------------------------------------------------------- run and report

def make_site(root: Path) -> Path:
    site = root / "site"
    (site / "assets").mkdir(parents=True)
    (site / "images").mkdir()
    line = b"body{margin:0;font-family:Sarabun,sans-serif;color:#222}\n"
    (site / "assets/style.css").write_bytes((line * (CSS_BYTES // len(line) + 1))[:CSS_BYTES])
    (site / "images/picture.jpg").write_bytes(os.urandom(JPG_BYTES))
    # Readable by nginx's workers, which may run as another user (root.parent is the
    # run's private temporary folder).
    for d in (root.parent, root, site, site / "assets", site / "images"):
        d.chmod(0o755)
    # The server keeps a file in memory only once it has been left alone for a moment
    # (its inode change time, which no utime can set back, is two seconds old).
    time.sleep(2.5)
    return site


@dataclasses.dataclass
class StaticReport:
    tables: list[Table]
    profile: list[tuple[str, float]] | None


def run(args: argparse.Namespace, tmp: Path, log) -> StaticReport:
    binary = args.bin / "static_server"
    site = make_site(tmp)
    ours = start_ours(binary, site)
    nginx = start_nginx(site, tmp)
    tables: list[Table] = []
    try:
        bench = StaticBench(ours, nginx, site, args.runs, args.seconds)
        for function in SCENARIOS:
            if args.only and function.__name__ not in args.only:
                continue
            log(f"== {function.__name__}")
            for table in function(bench):
                tables.append(table)
                log(f"   {table.title}: {table.ours.median('rps'):,.0f} req/s vs nginx "
                    f"{table.reference.median('rps'):,.0f}")
    finally:
        ours.stop()
        nginx.stop()
    profile = None
    if args.callgrind and tables:
        log("== callgrind (static files)")
        profile = instructions_per_request(binary, site, tmp)
    return StaticReport(tables, profile)


def render(report: StaticReport, args: argparse.Namespace) -> list[str]:
    lines = [
        "## Static files: the HTTP core against nginx",
        "",
        "Static files served by the HTTP core (`bench/http/static_server`: the real Router, "
        "StaticFiles and Server) against nginx serving the same folder, on loopback, in the same run.",
        "",
        f"- Load: wrk `-t{WRK_THREADS} -c{CONNECTIONS} -d{args.seconds}s --latency`, "
        f"{args.runs} run(s) per server and scenario, alternating; medians shown",
        "- nginx: `worker_processes auto`, `access_log off`, `sendfile on`, high `keepalive_requests`",
        "",
    ]
    for t in report.tables:
        lines += [f"### {t.title}", "", t.description, "",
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
    if report.profile:
        lines += ["### Instructions per request (callgrind)", "",
                  "User-space instructions the server executes per request, one request after "
                  "another on one connection (the difference between a run of 2,500 and one "
                  "of 500 requests). Repeatable whatever the machine's load.", "",
                  "| scenario | instructions / request |", "|---|---:|"]
        lines += [f"| {name} | {ir:,.0f} |" for name, ir in report.profile]
        lines.append("")
    return lines


def failures(report: StaticReport) -> list[str]:
    return [text for t in report.tables for text, ok in t.checks if not ok]
