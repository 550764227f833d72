"""The real tarvo-site on the demo database, against floors measured in the same run.

Each scenario starts its own server (so its memory figures are its own) in a copy of the
site folder, on the demo database that `tarvo-db demo --scale 10` made in a temporary
folder. A page's floor is bench/pages/page_floor: the SQL statements that one view of the
page runs, looped on the same database through the same pool. run.py drives this module."""

from __future__ import annotations

import argparse
import dataclasses
import json
import os
import re
import secrets
import shutil
import socket
import statistics
import subprocess
import threading
import time
import urllib.parse
import zlib
from pathlib import Path
from typing import Callable

from loadkit import (CONNECTIONS, WRK_THREADS, Run, Server, cpu_seconds, fmt_ms, free_port, idle_connections,
                     read_answer, wrk)

# Goals, each against a reference measured in the same run.
GOAL_PAGE_RATIO = 1.5            # a page's CPU per view, at most this multiple of its floor's
GOAL_UPLOAD_MEMORY_MIB = 64      # resident memory above idle while the uploads run, under this plus
                                 # what the same pictures' variant work takes (tarvo-db variants)
GOAL_UPLOAD_THROUGHPUT = 0.5     # upload bytes per second, at least this share of the reference's:
                                 # cat's copies plus the same pictures' variants (tarvo-db variants)
GOAL_IDLE_LOSS = 0.10            # home-page throughput lost to idle keep-alive connections, at most
GROWTH_TOLERANCE = 1.15          # page time may grow this much faster than its rows (noise)

SCALE = 10
GROWTH_SCALES = (1, 10, 50)
UPLOADS = 100
UPLOAD_BYTES = 5 * 1024 * 1024
DECODE_SLOTS = 2                 # pictures the server decodes at once
UPLOADS_PER_ADDRESS = 8         # lib/http/limits.hpp: kBodyReadersPerAddress
IDLE_CONNECTIONS = 1000
WRK_TIMEOUT_S = 60               # a 20 MB back-office page under 50 connections takes seconds
GROWTH_REQUESTS = 5              # sequential views per page and scale


# ----------------------------------------------------------------------------- demo and server

@dataclasses.dataclass
class Demo:
    scale: int
    site: Path
    db: Path
    user: str
    password: str
    summary: str  # tarvo-db's line on the catalogue's size


def copy_site(source: Path, target: Path) -> Path:
    shutil.copytree(source, target, ignore=shutil.ignore_patterns("node_modules"))
    return target


def make_demo(tarvo_db: Path, site: Path, db: Path, scale: int) -> Demo:
    done = subprocess.run([str(tarvo_db), "demo", str(db), "--site", str(site), "--scale", str(scale)],
                          capture_output=True, text=True, check=True)
    login = re.search(r"demo login: user=(\S+) password=(\S+)", done.stdout)
    if not login:
        raise RuntimeError(f"tarvo-db demo printed no login: {done.stdout!r}")
    summary = re.search(r"catalogue: (.*)", done.stderr)
    return Demo(scale, site, db, login.group(1), login.group(2), summary.group(1) if summary else "")


@dataclasses.dataclass
class SiteServer:
    server: Server
    start_seconds: float  # from exec to the first served page
    idle_rss_kib: int     # after start-up and that first page, left alone for a moment
    log: Path


def http_request(port: int, method: str, path: str, headers: dict[str, str] | None = None,
                 body: bytes = b"") -> tuple[int, bytes, bytes]:
    head = f"{method} {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
    head += "".join(f"{k}: {v}\r\n" for k, v in (headers or {}).items())
    if body:
        head += f"Content-Length: {len(body)}\r\n"
    with socket.create_connection(("127.0.0.1", port), timeout=120) as s:
        s.sendall(head.encode() + b"\r\n" + body)
        return read_answer(s)


def start_site(binary: Path, demo: Demo, tmp: Path, name: str, wrapper: list[str] | None = None) -> SiteServer:
    port = free_port()
    spool = tmp / "spool"
    spool.mkdir(exist_ok=True)
    env = dict(os.environ, DB_DRIVER="sqlite", DB_SERVER=str(demo.db), SESSION_KEY=secrets.token_urlsafe(32),
               LISTEN_ADDR=f"127.0.0.1:{port}", TMPDIR=str(spool))
    log = tmp / f"{name}.log"
    started = time.monotonic()
    with open(log, "ab") as out:
        process = subprocess.Popen((wrapper or []) + [str(binary)], cwd=demo.site, env=env,
                                   stdout=out, stderr=out)
    server = Server("tarvo-site", process, port)
    deadline = started + (600 if wrapper else 30)
    while True:
        if process.poll() is not None:
            raise RuntimeError(f"tarvo-site ended at start-up; see {log}")
        try:
            if http_request(port, "GET", "/")[0] == 200:
                break
        except OSError:
            pass
        if time.monotonic() > deadline:
            server.stop()
            raise RuntimeError(f"tarvo-site served no page; see {log}")
        time.sleep(0.005)
    start_seconds = time.monotonic() - started
    time.sleep(0.5)
    return SiteServer(server, start_seconds, server.rss_kib(), log)


def log_in(server: Server, demo: Demo) -> dict[str, str]:
    form = urllib.parse.urlencode({"USER": demo.user, "PASS": demo.password}).encode()
    status, head, _ = http_request(server.port, "POST", "/login",
                                   {"Content-Type": "application/x-www-form-urlencoded"}, form)
    cookie = re.search(rb"(?im)^set-cookie:\s*(tarvo-session=[^;\r\n]*)", head)
    if status != 303 or not cookie:
        raise RuntimeError(f"login as {demo.user} failed: status {status}")
    return {"Cookie": cookie.group(1).decode()}


# ----------------------------------------------------------------------------- floor

@dataclasses.dataclass
class FloorRun:
    sets_per_second: float
    cpu_us_per_set: float
    rows: dict[str, int]


def run_floor(binary: Path, db: Path, page: str, threads: int, seconds: int) -> FloorRun:
    out = subprocess.run([str(binary), "--db", str(db), "--page", page, "--threads", str(threads),
                          "--seconds", str(seconds)], capture_output=True, text=True, check=True).stdout
    data = json.loads(out)
    return FloorRun(data["sets_per_second"], data["cpu_us_per_set"], data["rows"])


# ----------------------------------------------------------------------------- scenarios

@dataclasses.dataclass
class SiteBench:
    bin: Path
    tmp: Path
    demo: Demo
    runs: int
    seconds: int
    floor_threads: int
    starts: list[SiteServer] = dataclasses.field(default_factory=list)

    def start(self, name: str, demo: Demo | None = None) -> SiteServer:
        started = start_site(self.bin / "tarvo-site", demo or self.demo, self.tmp, name)
        if demo is None or demo is self.demo:
            self.starts.append(started)
        return started


@dataclasses.dataclass
class PageTable:
    key: str
    title: str
    request: str
    page_bytes: int
    page: list[Run]
    floor: list[FloorRun]
    peak_rss_kib: int
    idle_rss_kib: int

    def page_cpu(self) -> float:
        return statistics.median(r.cpu_us_per_request for r in self.page)

    def floor_cpu(self) -> float:
        return statistics.median(f.cpu_us_per_set for f in self.floor)

    def cpu_ratio(self) -> float:
        return self.page_cpu() / self.floor_cpu()

    def rate_ratio(self) -> float:
        return statistics.median(f.sets_per_second for f in self.floor) / statistics.median(r.rps for r in self.page)

    def ok(self) -> bool:
        return self.cpu_ratio() <= GOAL_PAGE_RATIO


@dataclasses.dataclass
class UploadTable:
    seconds: list[float]
    cat_seconds: list[float]
    variant_seconds: list[float]
    idle_rss_kib: int
    peak_rss_kib: int
    variant_peak_kib: int  # the variant work's processes together at their peaks, above their start
    statuses: str

    def throughput(self) -> float:
        return UPLOADS * UPLOAD_BYTES / statistics.median(self.seconds)

    def cat_throughput(self) -> float:
        return UPLOADS * UPLOAD_BYTES / statistics.median(self.cat_seconds)

    def reference_seconds(self) -> list[float]:
        return [c + v for c, v in zip(self.cat_seconds, self.variant_seconds)]

    def reference_throughput(self) -> float:
        return UPLOADS * UPLOAD_BYTES / statistics.median(self.reference_seconds())

    def above_idle_mib(self) -> float:
        return (self.peak_rss_kib - self.idle_rss_kib) / 1024

    def memory_budget_mib(self) -> float:
        return GOAL_UPLOAD_MEMORY_MIB + self.variant_peak_kib / 1024

    def checks(self) -> list[tuple[str, bool]]:
        share = self.throughput() / self.reference_throughput()
        return [
            (f"memory above idle under {GOAL_UPLOAD_MEMORY_MIB} MiB plus the variant work's "
             f"{self.variant_peak_kib / 1024:.1f} MiB, so {self.memory_budget_mib():.1f} MiB "
             f"(is {self.above_idle_mib():.1f} MiB)",
             self.above_idle_mib() < self.memory_budget_mib()),
            (f"throughput at least {GOAL_UPLOAD_THROUGHPUT:.0%} of the reference's, cat and variants "
             f"(is {share:.0%})",
             share >= GOAL_UPLOAD_THROUGHPUT and self.statuses == ""),
        ]


@dataclasses.dataclass
class IdleTable:
    plain: list[Run]
    idle: list[Run]
    threads_before: int
    threads_idle: int

    def loss(self) -> float:
        return 1 - statistics.median(r.rps for r in self.idle) / statistics.median(r.rps for r in self.plain)

    def checks(self) -> list[tuple[str, bool]]:
        return [
            (f"throughput lost to {IDLE_CONNECTIONS} idle connections at most {GOAL_IDLE_LOSS:.0%} "
             f"(lost {self.loss():.1%})", self.loss() <= GOAL_IDLE_LOSS),
            (f"no thread per idle connection ({self.threads_before} threads before, {self.threads_idle} "
             "with them)", self.threads_idle <= self.threads_before),
        ]


@dataclasses.dataclass
class GrowthRow:
    scale: int
    summary: str
    page: str
    rows: int
    page_bytes: int
    wall_ms: float
    cpu_ms: float
    floor_ms: float  # the page's SQL alone, one thread


@dataclasses.dataclass
class GrowthTable:
    rows: list[GrowthRow]

    def checks(self) -> list[tuple[str, bool]]:
        out = []
        for page in dict.fromkeys(r.page for r in self.rows):
            mine = [r for r in self.rows if r.page == page]
            for a, b in zip(mine, mine[1:]):
                rows_growth = b.rows / a.rows
                time_growth = b.cpu_ms / a.cpu_ms
                out.append((f"{page}: scale {a.scale} → {b.scale}, CPU time grew {time_growth:.2f}x for "
                            f"{rows_growth:.2f}x the rows", time_growth <= rows_growth * GROWTH_TOLERANCE))
        return out


SEARCH_GOAL_MS = 5.0
SEARCH_VIEWS = 200
# What visitors type: a Thai brand without its tone mark, a Latin model name, two words,
# a Thai type name, and a query nothing matches.
SEARCH_QUERIES = ["ฮอนดา", "wave", "yamaha 155", "ออโตเมติก", "ไม่มีรุ่นนี้"]


@dataclasses.dataclass
class SearchRow:
    query: str
    results: int  # cards on the page
    wall_ms: float
    cpu_ms: float


@dataclasses.dataclass
class SearchTable:
    rows: list[SearchRow]
    first_ms: float  # the first search, which builds the index

    def checks(self) -> list[tuple[str, bool]]:
        return [(f"search “{r.query}”: {r.wall_ms:.2f} ms per query (goal: at most {SEARCH_GOAL_MS:g} ms)",
                 r.wall_ms <= SEARCH_GOAL_MS) for r in self.rows]


# Searches while strangers post to an endpoint that changes the catalogue: each is refused
# (401) and must cost the searches nothing.
SEARCH_CLIENTS = 16
GOAL_SEARCH_UNDER_REFUSALS = 0.5  # search answers/s with the refused writes, at least this share of alone
REFUSED_WRITE_PATH = "/api/update_model_status"
REFUSED_WRITE_BODY = "BRAND_NO=HON&FML_NO=WAV&PRODUCT_TECHNAME=BENCH&SERIE_NO=002&NEW_STATUS=C"
# wrk's Lua: every other request of a thread is the refused write.
ALTERNATING_LUA = """
local n = 0
request = function()
  n = n + 1
  if n % 2 == 1 then
    return wrk.format("POST", "{post}", {{["Content-Type"] = "application/x-www-form-urlencoded"}}, "{body}")
  end
  return wrk.format("GET", "{search}")
end
"""


@dataclasses.dataclass
class RefusedWritesTable:
    query: str
    alone: list[Run]        # searches only
    alternating: list[Run]  # a refused write between searches

    @staticmethod
    def searches_per_second(run: Run) -> float:
        return run.rps * (run.requests - run.non_2xx) / max(run.requests, 1)

    def alone_rate(self) -> float:
        return statistics.median(r.rps for r in self.alone)

    def alternating_rate(self) -> float:
        return statistics.median(self.searches_per_second(r) for r in self.alternating)

    def checks(self) -> list[tuple[str, bool]]:
        share = self.alternating_rate() / self.alone_rate()
        refused_all = all(r.non_2xx >= r.requests // 2 - SEARCH_CLIENTS for r in self.alternating)
        return [(f"searches per second with a refused write between them at least "
                 f"{GOAL_SEARCH_UNDER_REFUSALS:.0%} of searches alone (is {share:.0%})",
                 share >= GOAL_SEARCH_UNDER_REFUSALS and refused_all)]


@dataclasses.dataclass
class SiteReport:
    demo: Demo
    floor_threads: int
    pages: list[PageTable] = dataclasses.field(default_factory=list)
    uploads: UploadTable | None = None
    idle: IdleTable | None = None
    growth: GrowthTable | None = None
    search: SearchTable | None = None
    refused_writes: RefusedWritesTable | None = None
    starts: list[SiteServer] = dataclasses.field(default_factory=list)
    profile: list[tuple[str, float, float]] | None = None


SCENARIOS: list[Callable[[SiteBench, SiteReport], None]] = []


def scenario(function: Callable[[SiteBench, SiteReport], None]) -> Callable[[SiteBench, SiteReport], None]:
    SCENARIOS.append(function)
    return function


def measure_page(bench: SiteBench, key: str, title: str, path: str, floor_page: str, signed_in: bool) -> PageTable:
    """The page under wrk and its floor, alternately, bench.runs times each."""
    started = bench.start(key)
    server = started.server
    try:
        headers = log_in(server, bench.demo) if signed_in else {}
        status, _, body = http_request(server.port, "GET", path, headers)
        if status != 200:
            raise RuntimeError(f"{path}: status {status}")
        pages, floors = [], []
        for _ in range(bench.runs):
            floors.append(run_floor(bench.bin / "page_floor", bench.demo.db, floor_page, bench.floor_threads,
                                    bench.seconds))
            pages.append(wrk(server, path, headers, bench.seconds, WRK_TIMEOUT_S))
        request = f"`GET {path}`" + (" with the session cookie" if signed_in else "")
        return PageTable(key, title, request, len(body), pages, floors, server.peak_rss_kib(), started.idle_rss_kib)
    finally:
        server.stop()


@scenario
def home_page(bench: SiteBench, report: SiteReport) -> None:
    report.pages.append(measure_page(bench, "home_page", "Home page", "/", "index", False))


@scenario
def catalogue_page(bench: SiteBench, report: SiteReport) -> None:
    report.pages.append(measure_page(bench, "catalogue_page", "Public catalogue page", "/product_motorcycle",
                                     "product_motorcycle", False))


@scenario
def back_office_page(bench: SiteBench, report: SiteReport) -> None:
    report.pages.append(measure_page(bench, "back_office_page", "Back-office catalogue page",
                                     "/backend_setting/main_motorcycle_fuel",
                                     "backend_setting/main_motorcycle_fuel", True))


@scenario
def branches_api(bench: SiteBench, report: SiteReport) -> None:
    report.pages.append(measure_page(bench, "branches_api", "Branch locator API", "/api/branches?pr_code=40",
                                     "api_branches", False))


def upload_picture(size: int, width: int = 1600, height: int = 1200) -> bytes:
    """A PNG of `size` bytes that the server takes: a width × height gradient (a product
    photo's size, decoded and given its variants like one) filled up with a private
    ancillary chunk of random bytes, which decoders skip. The server decodes every upload
    and refuses what is no picture, so random bytes would measure refusals."""
    def chunk(kind: bytes, data: bytes) -> bytes:
        return len(data).to_bytes(4, "big") + kind + data + zlib.crc32(kind + data).to_bytes(4, "big")
    rows = b"".join(b"\0" + bytes(v for x in range(width) for v in (x * 255 // width, y * 255 // height, 128))
                    for y in range(height))
    header = (width.to_bytes(4, "big") + height.to_bytes(4, "big") + bytes((8, 2, 0, 0, 0)))
    head = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 6))
    end = chunk(b"IEND", b"")
    filler = size - len(head) - len(end) - 12
    if filler < 0:
        raise ValueError(f"a {width}x{height} picture is larger than {size} bytes")
    return head + chunk(b"trVo", os.urandom(filler)) + end


def upload_request(index: int, cookie: dict[str, str]) -> tuple[bytes, bytes]:
    """Head and the part of the body before the file's content; the closing boundary follows it."""
    boundary = f"----tarvo-bench-{index:03d}"
    fields = {"tech": f"BENCH{index:03d}", "brand": "HON", "serie": "002", "fml": "BENCH", "model": "Bench upload"}
    before = "".join(f"--{boundary}\r\nContent-Disposition: form-data; name=\"{k}\"\r\n\r\n{v}\r\n"
                     for k, v in fields.items())
    before += (f"--{boundary}\r\nContent-Disposition: form-data; name=\"image\"; filename=\"bench.png\"\r\n"
               "Content-Type: image/png\r\n\r\n")
    after = f"\r\n--{boundary}--\r\n"
    length = len(before) + UPLOAD_BYTES + len(after)
    head = (f"POST /api/upload_product_image HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: {cookie['Cookie']}\r\n"
            f"Content-Type: multipart/form-data; boundary={boundary}\r\nContent-Length: {length}\r\n\r\n")
    return head.encode() + before.encode(), after.encode()


def upload_all(port: int, cookie: dict[str, str], payload: bytes) -> tuple[float, list[int]]:
    """UPLOADS uploads at once, each on its own connection; seconds from the first byte
    sent to the last answer read."""
    requests = [upload_request(i, cookie) for i in range(UPLOADS)]
    # The server lets one client address send at most UPLOADS_PER_ADDRESS large bodies at
    # once (more are answered 503): the uploads come from as many loopback addresses as
    # that takes, like staff uploading from their own machines.
    sockets = [socket.create_connection(("127.0.0.1", port), timeout=300,
                                        source_address=(f"127.0.0.{2 + i // UPLOADS_PER_ADDRESS}", 0))
               for i in range(UPLOADS)]
    statuses = [0] * UPLOADS
    gate = threading.Barrier(UPLOADS + 1)

    def one(i: int) -> None:
        before, after = requests[i]
        gate.wait()
        try:
            sockets[i].sendall(before)
            sockets[i].sendall(payload)
            sockets[i].sendall(after)
            statuses[i] = read_answer(sockets[i])[0]
        except OSError:
            statuses[i] = -1

    threads = [threading.Thread(target=one, args=(i,)) for i in range(UPLOADS)]
    for t in threads:
        t.start()
    gate.wait()
    started = time.monotonic()
    for t in threads:
        t.join()
    seconds = time.monotonic() - started
    for s in sockets:
        s.close()
    return seconds, statuses


def cat_copies(source: Path, folder: Path) -> float:
    """The same bytes written by cat into the same folder, one file after another."""
    script = f'for i in $(seq {UPLOADS}); do cat "$1" > "$2/cat-copy-$i.bin"; done'
    started = time.monotonic()
    subprocess.run(["sh", "-c", script, "sh", str(source), str(folder)], check=True)
    seconds = time.monotonic() - started
    for i in range(1, UPLOADS + 1):
        (folder / f"cat-copy-{i}.bin").unlink()
    return seconds


def variant_work(tarvo_db: Path, source: Path, tmp: Path) -> tuple[float, int]:
    """The uploads' picture work without HTTP: the same pictures given their variants by
    `tarvo-db variants`, as many processes at once as the server decodes pictures, each
    over its share of the files (hard links of the one picture). Seconds, and the sum of
    the processes' peak RSS above that of one over no picture, in KiB."""
    folders = []
    for slot in range(DECODE_SLOTS):
        images = tmp / f"variant-work-{slot}" / "images"
        images.mkdir(parents=True)
        for i in range(slot, UPLOADS, DECODE_SLOTS):
            os.link(source, images / f"bench-{i:03d}.png")
        folders.append(images.parent)
    started = time.monotonic()
    workers = [subprocess.Popen([str(tarvo_db), "variants", str(folder)], stdout=subprocess.DEVNULL)
               for folder in folders]
    failed, peak_kib = [], 0
    # Each process's own start (libvips included) is no part of the work.
    empty = tmp / "variant-work-empty" / "images"
    empty.mkdir(parents=True)
    _, _, idle = os.wait4(subprocess.Popen([str(tarvo_db), "variants", str(empty.parent)],
                                           stdout=subprocess.DEVNULL).pid, 0)
    shutil.rmtree(empty.parent)
    peak_kib -= DECODE_SLOTS * idle.ru_maxrss
    for w in workers:
        _, status, usage = os.wait4(w.pid, 0)
        w.returncode = os.waitstatus_to_exitcode(status)
        peak_kib += usage.ru_maxrss
        if w.returncode != 0:
            failed.append(w.args)
    seconds = time.monotonic() - started
    for folder in folders:
        shutil.rmtree(folder)
    if failed:
        raise RuntimeError(f"failed: {failed}")
    return seconds, peak_kib


class RssWatch:
    """The highest resident size seen, sampled every 10 ms while it runs."""

    def __init__(self, server: Server):
        self.server = server
        self.peak = 0
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.watch)

    def watch(self) -> None:
        while not self.stop.is_set():
            self.peak = max(self.peak, self.server.rss_kib())
            time.sleep(0.01)

    def __enter__(self) -> RssWatch:
        self.thread.start()
        return self

    def __exit__(self, *_) -> None:
        self.stop.set()
        self.thread.join()


@scenario
def uploads(bench: SiteBench, report: SiteReport) -> None:
    started = bench.start("uploads")
    server = started.server
    try:
        cookie = log_in(server, bench.demo)
        time.sleep(0.5)
        idle_rss = server.rss_kib()
        payload = upload_picture(UPLOAD_BYTES)
        source = bench.tmp / "upload-payload.bin"
        source.write_bytes(payload)
        images = bench.demo.site / "images"
        seconds, cat_seconds, variant_seconds, bad = [], [], [], []
        variant_peak_kib = 0
        with RssWatch(server) as watch:
            for _ in range(bench.runs):
                # Each timed run starts with nothing left to write back from the one before.
                os.sync()
                cat_seconds.append(cat_copies(source, images))
                took, variant_peak = variant_work(bench.bin / "tarvo-db", source, bench.tmp)
                variant_seconds.append(took)
                variant_peak_kib = max(variant_peak_kib, variant_peak)
                os.sync()
                took, statuses = upload_all(server.port, cookie, payload)
                seconds.append(took)
                bad += [s for s in statuses if s != 200]
                # Like cat's copies, each run's pictures are new files: the next run must
                # not be timed replacing them.
                for picture in images.glob("pd_HON_002_BENCH_BENCH*"):
                    picture.unlink()
        peak = max(watch.peak, server.peak_rss_kib())
        statuses = f"{len(bad)} uploads failed (statuses {sorted(set(bad))})" if bad else ""
        report.uploads = UploadTable(seconds, cat_seconds, variant_seconds, idle_rss, peak, variant_peak_kib, statuses)
    finally:
        server.stop()


@scenario
def idle_home(bench: SiteBench, report: SiteReport) -> None:
    started = bench.start("idle_home")
    server = started.server
    try:
        threads_before = server.threads()
        plain, idle = [], []
        threads_idle = 0
        for _ in range(bench.runs):
            plain.append(wrk(server, "/", {}, bench.seconds, WRK_TIMEOUT_S))
            with idle_connections(server, "/", IDLE_CONNECTIONS):
                threads_idle = max(threads_idle, server.threads())
                idle.append(wrk(server, "/", {}, bench.seconds, WRK_TIMEOUT_S))
        report.idle = IdleTable(plain, idle, threads_before, threads_idle)
    finally:
        server.stop()


@scenario
def search_page(bench: SiteBench, report: SiteReport) -> None:
    """Searches one after another at the benchmark's scale: the whole answer, page included."""
    started = bench.start("search")
    try:
        began = time.monotonic()
        http_request(started.server.port, "GET", "/search?q=" + urllib.parse.quote("ฮอนดา"))
        first_ms = (time.monotonic() - began) * 1000
        rows = []
        for query in SEARCH_QUERIES:
            path = "/search?q=" + urllib.parse.quote(query)
            wall, cpu, _ = sequential_views(started.server, path, {}, SEARCH_VIEWS)
            _, _, body = http_request(started.server.port, "GET", path)
            rows.append(SearchRow(query, body.count(b"data-card"), wall, cpu))
        report.search = SearchTable(rows, first_ms)
    finally:
        started.server.stop()


@scenario
def search_refused_writes(bench: SiteBench, report: SiteReport) -> None:
    """Searches alone, then with a refused (401) catalogue write before each, on 16 connections."""
    started = bench.start("search_refused_writes")
    server = started.server
    query = SEARCH_QUERIES[1]
    path = "/search?q=" + urllib.parse.quote(query)
    script = bench.tmp / "alternating.lua"
    script.write_text(ALTERNATING_LUA.format(post=REFUSED_WRITE_PATH, body=REFUSED_WRITE_BODY, search=path))
    try:
        http_request(server.port, "GET", path)  # the first index
        alone, alternating = [], []
        for _ in range(bench.runs):
            alone.append(wrk(server, path, {}, bench.seconds, WRK_TIMEOUT_S, SEARCH_CLIENTS))
            alternating.append(wrk(server, path, {}, bench.seconds, WRK_TIMEOUT_S, SEARCH_CLIENTS, str(script)))
        report.refused_writes = RefusedWritesTable(query, alone, alternating)
    finally:
        server.stop()


def sequential_views(server: Server, path: str, headers: dict[str, str], count: int) -> tuple[float, float, int]:
    """Median wall time and CPU time per view (ms) of views one after another, and the page's size."""
    http_request(server.port, "GET", path, headers)  # templates parsed, connections open
    walls, size = [], 0
    cpu_before = cpu_seconds(server.pids())
    for _ in range(count):
        started = time.monotonic()
        status, _, body = http_request(server.port, "GET", path, headers)
        walls.append((time.monotonic() - started) * 1000)
        if status != 200:
            raise RuntimeError(f"{path}: status {status}")
        size = len(body)
    cpu = (cpu_seconds(server.pids()) - cpu_before) * 1000 / count
    return statistics.median(walls), cpu, size


@scenario
def scale_growth(bench: SiteBench, report: SiteReport) -> None:
    pages = [("product_motorcycle", "/product_motorcycle", False),
             ("backend_setting/main_motorcycle_fuel", "/backend_setting/main_motorcycle_fuel", True)]
    rows: list[GrowthRow] = []
    for scale in GROWTH_SCALES:
        demo = bench.demo if scale == bench.demo.scale else make_demo(
            bench.bin / "tarvo-db", bench.demo.site, bench.tmp / f"db-{scale}", scale)
        floor = run_floor(bench.bin / "page_floor", demo.db, "product_motorcycle", 1, 2)
        models = floor.rows["catalogue.fuel_models_new"]
        started = bench.start(f"scale-{scale}", demo)
        try:
            cookie = log_in(started.server, demo)
            for page, path, signed_in in pages:
                wall, cpu, size = sequential_views(started.server, path, cookie if signed_in else {}, GROWTH_REQUESTS)
                rows.append(GrowthRow(scale, demo.summary, page, models, size, wall, cpu, floor.cpu_us_per_set / 1000))
        finally:
            started.server.stop()
    report.growth = GrowthTable(rows)


# ----------------------------------------------------------------------------- callgrind

def callgrind_page(bench: SiteBench, path: str, signed_in: bool, count: int) -> float:
    """Instructions per view of the server under callgrind: counting starts after a few
    views and stops after `count` more, one after another on fresh connections."""
    out = bench.tmp / "callgrind.site.out"
    wrapper = ["valgrind", "--tool=callgrind", "--instr-atstart=no", f"--callgrind-out-file={out}"]
    started = start_site(bench.bin / "tarvo-site", bench.demo, bench.tmp, "callgrind", wrapper)
    server = started.server
    try:
        headers = log_in(server, bench.demo) if signed_in else {}
        for _ in range(3):
            http_request(server.port, "GET", path, headers)
        # valgrind's control pipes are in the server's TMPDIR.
        env = dict(os.environ, TMPDIR=str(bench.tmp / "spool"))

        def control(*args: str) -> None:
            subprocess.run(["callgrind_control", *args, str(server.process.pid)], check=True, capture_output=True,
                           env=env)

        control("-i", "on")
        for _ in range(count):
            http_request(server.port, "GET", path, headers)
        control("-i", "off")
        control("--dump")
    finally:
        server.stop()
    total = 0
    for dump in bench.tmp.glob("callgrind.site.out*"):
        text = dump.read_text(errors="replace")
        # "summary" counts from the start, "totals" what was collected; the larger is the count.
        total = max([total] + [int(n) for n in re.findall(r"^(?:summary|totals):\s+(\d+)", text, re.M)])
        dump.unlink()
    return total / count


def callgrind_floor(bench: SiteBench, page: str, sets: int) -> float:
    """Instructions per page-set of the floor: the difference of two runs of different length."""
    def total(n: int) -> int:
        out = bench.tmp / f"callgrind.floor.{n}.out"
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", str(bench.bin / "page_floor"),
                        "--db", str(bench.demo.db), "--page", page, "--sets", str(n)],
                       check=True, capture_output=True)
        text = out.read_text(errors="replace")
        out.unlink()
        return max(int(n) for n in re.findall(r"^(?:summary|totals):\s+(\d+)", text, re.M))
    return (total(sets * 3) - total(sets)) / (sets * 2)


def instructions(bench: SiteBench) -> list[tuple[str, float, float]]:
    cases = [("Home page", "/", False, "index", 200),
             ("Public catalogue page", "/product_motorcycle", False, "product_motorcycle", 1),
             ("Back-office catalogue page", "/backend_setting/main_motorcycle_fuel", True,
              "backend_setting/main_motorcycle_fuel", 1),
             ("Branch locator API", "/api/branches?pr_code=40", False, "api_branches", 500)]
    return [(title, callgrind_page(bench, path, signed_in, n), callgrind_floor(bench, floor, n))
            for title, path, signed_in, floor, n in cases]


# ----------------------------------------------------------------------------- run and report

def run(args: argparse.Namespace, tmp: Path, log) -> SiteReport:
    site = copy_site(args.site, tmp / "site")
    log(f"== demo database, --scale {SCALE}")
    demo = make_demo(args.bin / "tarvo-db", site, tmp / f"db-{SCALE}", SCALE)
    threads = args.floor_threads or os.cpu_count() or 2
    bench = SiteBench(args.bin, tmp, demo, args.runs, args.seconds, threads)
    report = SiteReport(demo, threads)
    for function in SCENARIOS:
        if args.only and function.__name__ not in args.only:
            continue
        log(f"== {function.__name__}")
        function(bench, report)
    report.starts = bench.starts
    if args.callgrind:
        log("== callgrind (site)")
        report.profile = instructions(bench)
    return report


def render(report: SiteReport, args: argparse.Namespace) -> list[str]:
    d = report.demo
    lines = [
        f"## The site: tarvo-site on the demo database at --scale {d.scale}",
        "",
        f"The real `tarvo-site` (Release), started with `DB_DRIVER=sqlite` in a copy of `site/` on the "
        f"database of `tarvo-db demo DIR --site SITE --scale {d.scale}` ({d.summary}), in a temporary "
        "folder. Each scenario starts its own server, so its memory figures are its own; the server's "
        "log goes to a file in that folder.",
        "",
        f"- Load: wrk `-t{WRK_THREADS} -c{CONNECTIONS} -d{args.seconds}s --timeout {WRK_TIMEOUT_S}s`, "
        f"{args.runs} run(s) per scenario; medians shown",
        f"- Floor: `bench/pages/page_floor`, the statements one view of the page runs (the page's own, "
        f"then the two brand menus), through the same `lib/sql` pool on the same database, looped on "
        f"{report.floor_threads} threads (one per core) for {args.seconds} s, alternating with the page's runs",
        "- How page and floor are compared: **CPU time per view** (the server's user + system time "
        "divided by the requests it answered, against the floor's per page-set), since both then "
        "measure the same work whatever else the machine runs and wrk's own CPU is not charged to the "
        "page. The rate ratio (floor page-sets/s ÷ page requests/s, both saturating the 2 cores, the "
        "page sharing them with wrk) is shown beside it.",
        "",
    ]
    if report.starts:
        starts = sorted(s.start_seconds for s in report.starts)
        idle = sorted(s.idle_rss_kib for s in report.starts)
        lines += [f"Start-up to the first served page (`GET /`): median **{statistics.median(starts) * 1000:.0f} ms** "
                  f"over {len(starts)} starts (from {starts[0] * 1000:.0f} to {starts[-1] * 1000:.0f} ms). "
                  f"Idle memory after start-up and that page: median **{statistics.median(idle) / 1024:.1f} MiB** RSS.",
                  ""]
    if report.pages:
        lines += ["### Pages against their floors", "",
                  "| scenario | page req/s | page CPU µs/view | p50 | p99 | floor sets/s | floor CPU µs/set | "
                  f"ratio (CPU) | ratio (rate) | goal: CPU ratio ≤ {GOAL_PAGE_RATIO} |",
                  "|---|---:|---:|---:|---:|---:|---:|---:|---:|---|"]
        for t in report.pages:
            rps = statistics.median(r.rps for r in t.page)
            p50 = statistics.median(r.p50_ms for r in t.page)
            p99 = statistics.median(r.p99_ms for r in t.page)
            floor_rate = statistics.median(f.sets_per_second for f in t.floor)
            lines.append(f"| {t.title} | {rps:,.1f} | {t.page_cpu():,.0f} | {fmt_ms(p50)} | {fmt_ms(p99)} | "
                         f"{floor_rate:,.1f} | {t.floor_cpu():,.0f} | **{t.cpu_ratio():.2f}x** | "
                         f"{t.rate_ratio():.2f}x | {'PASS' if t.ok() else 'FAIL'} |")
        lines += ["", "| scenario | request | page size | rows per view (floor) | peak RSS | "
                  "runs: page req/s; floor sets/s |", "|---|---|---:|---|---:|---|"]
        for t in report.pages:
            errors = "; ".join(r.errors for r in t.page if r.errors)
            rows = ", ".join(f"{k} {v:,}" for k, v in t.floor[0].rows.items())
            runs = ", ".join(f"{r.rps:,.1f}" for r in t.page) + "; " + ", ".join(
                f"{f.sets_per_second:,.1f}" for f in t.floor)
            lines.append(f"| {t.title} | {t.request} | {t.page_bytes / 1024:,.0f} KiB | {rows} | "
                         f"{t.peak_rss_kib / 1024:.1f} MiB | {runs}{' (' + errors + ')' if errors else ''} |")
        lines.append("")
    if u := report.uploads:
        lines += [f"### {UPLOADS} concurrent picture uploads of {UPLOAD_BYTES // (1024 * 1024)} MB", "",
                  f"`POST /api/upload_product_image` with the session cookie, a multipart form of the five "
                  f"values and a {UPLOAD_BYTES // (1024 * 1024)} MB file, {UPLOADS} at once on their own "
                  f"connections (each stores its own picture and settings row). Reference: the same "
                  f"{UPLOADS} × {UPLOAD_BYTES // (1024 * 1024)} MB written by `cat` into the site's `images` "
                  "folder, one file after another, plus the work the server does on each picture: "
                  f"decoding it and writing its WebP variants, here by `tarvo-db variants` in {DECODE_SLOTS} "
                  f"processes at once (the server decodes {DECODE_SLOTS} pictures at once), alternating "
                  "with the uploads. The server spools to "
                  "`TMPDIR`, a folder on the same disk. Each timed run starts after a `sync`; both the "
                  "uploaded pictures and cat's copies are new files, removed after their run outside "
                  "the timing.", "",
                  "| | seconds (median) | MB/s | runs (s) |", "|---|---:|---:|---|",
                  f"| uploads | {statistics.median(u.seconds):.2f} | {u.throughput() / 1e6:,.0f} | "
                  f"{', '.join(f'{s:.2f}' for s in u.seconds)} |",
                  f"| cat | {statistics.median(u.cat_seconds):.2f} | {u.cat_throughput() / 1e6:,.0f} | "
                  f"{', '.join(f'{s:.2f}' for s in u.cat_seconds)} |",
                  f"| variants (`tarvo-db variants`) | {statistics.median(u.variant_seconds):.2f} | | "
                  f"{', '.join(f'{s:.2f}' for s in u.variant_seconds)} |",
                  f"| reference: cat + variants | {statistics.median(u.reference_seconds()):.2f} | "
                  f"{u.reference_throughput() / 1e6:,.0f} | "
                  f"{', '.join(f'{s:.2f}' for s in u.reference_seconds())} |", "",
                  f"Memory: {u.idle_rss_kib / 1024:.1f} MiB RSS idle (after start-up and login), peak "
                  f"{u.peak_rss_kib / 1024:.1f} MiB while uploading (sampled every 10 ms and the kernel's "
                  f"high-water mark), so **{u.above_idle_mib():.1f} MiB above idle**. The variant work alone "
                  f"(`tarvo-db variants`, {DECODE_SLOTS} processes) took "
                  f"{u.variant_peak_kib / 1024:.1f} MiB at their peaks together, above what each takes "
                  "to start."
                  + (f" {u.statuses}." if u.statuses else ""), ""]
        lines += [f"- {'PASS' if ok else 'FAIL'}: {text}" for text, ok in u.checks()] + [""]
    if i := report.idle:
        lines += [f"### Home page with {IDLE_CONNECTIONS} idle keep-alive connections", "",
                  f"`GET /` on {CONNECTIONS} connections, alternately alone and while {IDLE_CONNECTIONS} other "
                  "connections, each after one view of the home page, stay open.", "",
                  "| | req/s (median) | CPU µs/view | p99 | runs (req/s) |", "|---|---:|---:|---:|---|"]
        for name, runs in (("alone", i.plain), (f"with {IDLE_CONNECTIONS} idle", i.idle)):
            lines.append(f"| {name} | {statistics.median(r.rps for r in runs):,.0f} | "
                         f"{statistics.median(r.cpu_us_per_request for r in runs):,.0f} | "
                         f"{fmt_ms(statistics.median(r.p99_ms for r in runs))} | "
                         f"{', '.join(f'{r.rps:,.0f}' for r in runs)} |")
        lines += [""] + [f"- {'PASS' if ok else 'FAIL'}: {text}" for text, ok in i.checks()] + [""]
    if g := report.growth:
        lines += ["### Catalogue pages from --scale 1 to 50", "",
                  f"Each page viewed {GROWTH_REQUESTS} times one after another on an otherwise idle server "
                  "(after one view that parses the templates); medians. Rows: the model query's rows, "
                  "which are the page's models. Floor: the page's statements alone on one thread "
                  "(`page_floor --threads 1`), so the growth that is the SQL's own shows beside the page's.", "",
                  "| page | scale | catalogue (tarvo-db) | model rows | page size | wall ms/view | CPU ms/view | "
                  "CPU µs per row | floor ms | floor µs per row |", "|---|---:|---|---:|---:|---:|---:|---:|---:|---:|"]
        for r in g.rows:
            lines.append(f"| {r.page} | {r.scale} | {r.summary} | {r.rows:,} | {r.page_bytes / 1048576:,.1f} MiB | "
                         f"{r.wall_ms:,.0f} | {r.cpu_ms:,.0f} | {r.cpu_ms * 1000 / r.rows:,.1f} | "
                         f"{r.floor_ms:,.0f} | {r.floor_ms * 1000 / r.rows:,.1f} |")
        lines += [""] + [f"- {'PASS' if ok else 'FAIL'}: {text} (goal: no faster than the rows, "
                         f"{GROWTH_TOLERANCE - 1:.0%} allowed for noise)" for text, ok in g.checks()] + [""]
    if s := report.search:
        lines += ["### Search", "",
                  f"`GET /search?q=…` {SEARCH_VIEWS} times one after another per query on an otherwise idle "
                  f"server, medians, the whole answer (index lookup and the page of up to 48 cards). The first "
                  f"search after the start builds the index of every listed model: {s.first_ms:,.0f} ms.", "",
                  "| query | cards | wall ms/query | CPU ms/query |", "|---|---:|---:|---:|"]
        lines += [f"| {r.query} | {r.results} | {r.wall_ms:.2f} | {r.cpu_ms:.2f} |" for r in s.rows]
        lines += [""] + [f"- {'PASS' if ok else 'FAIL'}: {text}" for text, ok in s.checks()] + [""]
    if w := report.refused_writes:
        lines += ["### Search while strangers post catalogue changes", "",
                  f"`GET /search?q={w.query}` on {SEARCH_CLIENTS} connections (wrk `-c{SEARCH_CLIENTS}`), alone, "
                  f"then with a `POST {REFUSED_WRITE_PATH}` without a session (answered 401) before each search "
                  "(a wrk script alternates them). Search answers per second: every answer alone, the "
                  "searches' share of the answers with the refused writes.", "",
                  "| | search answers/s | runs |", "|---|---:|---|",
                  f"| searches alone | {w.alone_rate():,.0f} | {', '.join(f'{r.rps:,.0f}' for r in w.alone)} |",
                  f"| with a refused write before each | {w.alternating_rate():,.0f} | "
                  f"{', '.join(f'{w.searches_per_second(r):,.0f}' for r in w.alternating)} |"]
        lines += [""] + [f"- {'PASS' if ok else 'FAIL'}: {text}" for text, ok in w.checks()] + [""]
    if report.profile:
        lines += ["### Instructions per view (callgrind)", "",
                  "User-space instructions per view of the server under callgrind (counted over a fixed "
                  "number of views one after another, after three that warm it up) and per page-set of "
                  "the floor (the difference between two runs of different length). Kernel work is in "
                  "neither. Repeatable whatever the machine's load.", "",
                  "| scenario | page instructions / view | floor instructions / set | ratio |",
                  "|---|---:|---:|---:|"]
        lines += [f"| {name} | {page:,.0f} | {floor:,.0f} | {page / floor:.2f}x |"
                  for name, page, floor in report.profile]
        lines.append("")
    return lines


def failures(report: SiteReport) -> list[str]:
    failed = [f"{t.title}: CPU ratio {t.cpu_ratio():.2f}x" for t in report.pages if not t.ok()]
    for part in (report.uploads, report.idle, report.growth, report.search, report.refused_writes):
        if part:
            failed += [text for text, ok in part.checks() if not ok]
    return failed
