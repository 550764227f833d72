"""The site against reference implementations of the same pages, and against nginx serving
the same bytes, on the same cores. run.py drives this module.

For each scale of REFERENCE_SCALES, on the database of `tarvo-db demo --scale N` in a copy
of the site folder: tarvo-site, the Flask + Jinja2 reference under gunicorn and the Express
+ Nunjucks + better-sqlite3 reference as a cluster (bench/reference/), each with one worker
per core, all on the same SERVER_CORES CPUs (taskset), wrk on as many others. Before any
timing, bench/reference/check_content.py must find that each reference shows what the site
shows. Then (scenario `reference_pages`) the home page, the full catalogue page and the
branch API, each server in turn, and (scenario `precompressed_pages`) the home page and
the catalogue pages as a browser asks for them (Accept-Encoding: br, gzip) against nginx
serving the site's answer as a precompressed file."""

from __future__ import annotations

import argparse
import dataclasses
import os
import subprocess
import sys
import time
from pathlib import Path
from typing import Callable

import site_load
import static_load
from loadkit import CONNECTIONS, Result, Run, Server, fmt_ms, free_port, pinned, wrk

REPO = Path(__file__).resolve().parent.parent
REFERENCE = REPO / "bench/reference"
sys.path.insert(0, str(REFERENCE))
import check_content  # noqa: E402  (bench/reference/check_content.py)

REFERENCE_SCALES = (1, 10)
SERVER_CORES = 4                 # CPUs every server gets, one worker (or thread) each
WRK_TIMEOUT_S = 60
# gunicorn's default sync workers, as behind a proxy: each closes its connection after the
# answer, yet served more requests per second here than gthread workers keeping them open.
GUNICORN_OPTIONS = ["--worker-class", "sync"]
START_TIMEOUT_S = 60

# Goals of the full catalogue page against the references, and of the pages a browser asks
# for against nginx serving the same bytes, measured in the same run.
GOAL_OVER_EXPRESS = 2.0          # requests/s, at least this multiple of Express's
GOAL_OVER_FLASK = 3.0            # requests/s, at least this multiple of Flask's
GOAL_AGAINST_NGINX = 0.8         # requests/s at least this share of nginx's, CPU per request at most its inverse

PAGES = [  # (key, title, address)
    ("home", "Home page", "/"),
    ("catalogue_all", "Full catalogue page", "/product_motorcycle?part=all"),
    ("branches", "Branch locator API", "/api/branches?pr_code=40"),
]
BROWSER_PAGES = [
    ("home", "Home page", "/"),
    ("catalogue", "Catalogue page", "/product_motorcycle"),
    ("catalogue_all", "Full catalogue page", "/product_motorcycle?part=all"),
]
BROWSER_HEADERS = {"Accept-Encoding": "br, gzip"}


# ----------------------------------------------------------------------------- cores and servers

def split_cores() -> tuple[list[int], list[int]]:
    """The servers' CPUs and wrk's: SERVER_CORES (at most half of the usable ones) and as
    many others."""
    usable = sorted(os.sched_getaffinity(0))
    count = max(1, min(SERVER_CORES, len(usable) // 2))
    return usable[:count], usable[count:2 * count] or usable[:count]


@dataclasses.dataclass
class Bench:
    bin: Path
    tmp: Path
    runs: int
    seconds: int
    server_cpus: list[int]
    wrk_cpus: list[int]

    def wrk(self, server: Server, path: str, headers: dict[str, str] | None = None) -> Run:
        return wrk(server, path, headers or {}, self.seconds, WRK_TIMEOUT_S, threads=len(self.wrk_cpus),
                   cpus=self.wrk_cpus)


def start_reference(name: str, command: Callable[[int], list[str]], cwd: Path, env: dict[str, str], log: Path) -> Server:
    """The command for a free port, started in cwd; ready once it serves the home page."""
    port = free_port()
    with open(log, "ab") as out:
        process = subprocess.Popen(command(port), cwd=cwd, env=dict(env, PORT=str(port)), stdout=out, stderr=out)
    server = Server(name, process, port)
    deadline = time.monotonic() + START_TIMEOUT_S
    while True:
        if process.poll() is not None:
            raise RuntimeError(f"{name} ended at start-up; see {log}")
        try:
            if site_load.http_request(port, "GET", "/")[0] == 200:
                return server
        except OSError:
            pass
        if time.monotonic() > deadline:
            server.stop()
            raise RuntimeError(f"{name} served no page; see {log}")
        time.sleep(0.05)


def start_references(bench: Bench, demo: site_load.Demo) -> list[Server]:
    """Flask under gunicorn and Express as a cluster, one worker per server CPU, on those CPUs."""
    data = bench.tmp / f"reference-data-{demo.scale}.json"
    with open(data, "wb") as out:
        subprocess.run([str(bench.bin / "reference_data"), "--site", str(demo.site)], stdout=out, check=True)
    extension = bench.bin.parent / "lib/sql/tarvo_sqlite_ext.so"  # built with tarvo_sql
    if not extension.is_file():
        raise RuntimeError(f"{extension} is missing: the references need the site's SQLite extension")
    env = dict(os.environ, TARVO_REF_DB=str(demo.db), TARVO_REF_DATA=str(data), TARVO_REF_SITE=str(demo.site),
               TARVO_REF_EXTENSION=str(extension))
    workers = str(len(bench.server_cpus))
    taskset = pinned(bench.server_cpus)
    log = bench.tmp / f"references-{demo.scale}.log"
    flask = start_reference("Flask", lambda port: taskset + ["/usr/bin/python3", "-m", "gunicorn", *GUNICORN_OPTIONS,
                                                             "--workers", workers, "--bind", f"127.0.0.1:{port}",
                                                             "app:app"], REFERENCE / "flask", env, log)
    try:
        express = start_reference("Express", lambda port: taskset + ["node", "server.js"], REFERENCE / "express",
                                  dict(env, WORKERS=workers), log)
    except BaseException:
        flask.stop()
        raise
    return [flask, express]


# ----------------------------------------------------------------------------- scenarios

@dataclasses.dataclass
class PageResults:
    key: str
    title: str
    path: str
    results: list[Result]            # tarvo-site first
    sizes: dict[str, int]            # bytes of one answer, per server

    def rps(self, server: str) -> float:
        return next(r for r in self.results if r.server == server).median("rps")

    def cpu(self, server: str) -> float:
        return next(r for r in self.results if r.server == server).median("cpu_us_per_request")


@dataclasses.dataclass
class ScaleReport:
    scale: int
    summary: str
    item_counts: dict[str, int]
    pages: list[PageResults] = dataclasses.field(default_factory=list)
    browser: list[PageResults] = dataclasses.field(default_factory=list)
    encodings: dict[str, str] = dataclasses.field(default_factory=dict)

    def checks(self) -> list[tuple[str, bool]]:
        out = []
        for p in self.pages:
            if p.key != "catalogue_all":
                continue
            for name, goal in (("Express", GOAL_OVER_EXPRESS), ("Flask", GOAL_OVER_FLASK)):
                times = p.rps("tarvo-site") / p.rps(name)
                out.append((f"scale {self.scale}, {p.title.lower()}: requests/s at least {goal:g}x {name}'s "
                            f"(is {ratio(times)})", times >= goal))
        for p in self.browser:
            rate = p.rps("tarvo-site") / p.rps("nginx")
            cpu = p.cpu("tarvo-site") / p.cpu("nginx")
            out.append((f"scale {self.scale}, {p.title.lower()} (browser): requests/s at least "
                        f"{GOAL_AGAINST_NGINX:g}x nginx's (is {ratio(rate)})", rate >= GOAL_AGAINST_NGINX))
            out.append((f"scale {self.scale}, {p.title.lower()} (browser): CPU per request at most "
                        f"{1 / GOAL_AGAINST_NGINX:g}x nginx's (is {ratio(cpu)})", cpu <= 1 / GOAL_AGAINST_NGINX))
        return out


def answer_size(server: Server, path: str, headers: dict[str, str] | None = None) -> int:
    status, _, body = site_load.http_request(server.port, "GET", path, headers)
    if status != 200:
        raise RuntimeError(f"{server.name} {path}: status {status}")
    return len(body)


def measure(bench: Bench, servers: list[Server], path: str, headers: dict[str, str] | None = None) -> list[Result]:
    """Each server in turn under wrk, bench.runs times, so drift in the machine's load
    hits all alike."""
    runs: dict[str, list[Run]] = {s.name: [] for s in servers}
    for _ in range(bench.runs):
        for server in servers:
            runs[server.name].append(bench.wrk(server, path, headers))
    return [Result(s.name, runs[s.name], s.peak_rss_kib()) for s in servers]


def reference_pages(bench: Bench, site: Server, references: list[Server], report: ScaleReport, log) -> None:
    servers = [site] + references
    for key, title, path in PAGES:
        log(f"   {title} ({path})")
        sizes = {s.name: answer_size(s, path) for s in servers}
        report.pages.append(PageResults(key, title, path, measure(bench, servers, path), sizes))


NGINX_LOCATION = """\
        location = /{name} {{
            default_type "text/html; charset=utf-8";
            add_header Content-Encoding {encoding};
            add_header Vary Accept-Encoding;
        }}
"""


def precompressed_pages(bench: Bench, site: Server, references: list[Server], report: ScaleReport, log) -> None:
    """Each page as the site answers a browser, then the same bytes from nginx as a file."""
    root = bench.tmp / f"nginx-{report.scale}"
    (root / "files").mkdir(parents=True)
    locations = ""
    for key, _, path in BROWSER_PAGES:
        status, head, body = site_load.http_request(site.port, "GET", path, BROWSER_HEADERS)
        encoding = next((line.split(b":", 1)[1].strip().decode() for line in head.split(b"\r\n")
                         if line.lower().startswith(b"content-encoding:")), "")
        if status != 200 or not encoding:
            raise RuntimeError(f"tarvo-site {path} with {BROWSER_HEADERS}: status {status}, encoding {encoding!r}")
        (root / "files" / key).write_bytes(body)
        report.encodings[key] = encoding
        locations += NGINX_LOCATION.format(name=key, encoding=encoding)
    for d in (bench.tmp.parent, bench.tmp, root, root / "files"):  # readable by nginx's workers
        d.chmod(0o755)
    nginx = static_load.start_nginx(root / "files", root, locations, bench.server_cpus)
    try:
        for key, title, path in BROWSER_PAGES:
            log(f"   {title} ({path}, {BROWSER_HEADERS['Accept-Encoding']}) against nginx")
            sizes = {"tarvo-site": answer_size(site, path, BROWSER_HEADERS),
                     "nginx": answer_size(nginx, f"/{key}", BROWSER_HEADERS)}
            if sizes["nginx"] != (root / "files" / key).stat().st_size:
                raise RuntimeError(f"nginx /{key}: {sizes['nginx']} bytes, the file has another size")
            runs: dict[str, list[Run]] = {"tarvo-site": [], "nginx": []}
            for _ in range(bench.runs):
                runs["tarvo-site"].append(bench.wrk(site, path, BROWSER_HEADERS))
                runs["nginx"].append(bench.wrk(nginx, f"/{key}", BROWSER_HEADERS))
            results = [Result("tarvo-site", runs["tarvo-site"], site.peak_rss_kib()),
                       Result("nginx", runs["nginx"], nginx.peak_rss_kib())]
            report.browser.append(PageResults(key, title, path, results, sizes))
    finally:
        nginx.stop()


Scenario = Callable[[Bench, Server, list[Server], ScaleReport, Callable], None]
SCENARIOS: list[Scenario] = [reference_pages, precompressed_pages]


# ----------------------------------------------------------------------------- run and report

@dataclasses.dataclass
class ReferenceReport:
    server_cpus: list[int]
    wrk_cpus: list[int]
    scales: list[ScaleReport]


def run(args: argparse.Namespace, tmp: Path, log) -> ReferenceReport:
    server_cpus, wrk_cpus = split_cores()
    bench = Bench(args.bin, tmp, args.runs, args.seconds, server_cpus, wrk_cpus)
    scales = []
    for scale in args.reference_scale or REFERENCE_SCALES:
        log(f"== references: demo database, --scale {scale}")
        site_folder = site_load.copy_site(args.site, tmp / f"site-{scale}")
        demo = site_load.make_demo(args.bin / "tarvo-db", site_folder, tmp / f"db-{scale}", scale)
        started = site_load.start_site(args.bin / "tarvo-site", demo, tmp, f"site-{scale}", pinned(server_cpus))
        site = started.server
        try:
            references = start_references(bench, demo)
            try:
                counts: dict[str, int] = {}
                for reference in references:
                    problems, counts = check_content.check(site.url(""), reference.url(""))
                    if problems:
                        raise RuntimeError(f"{reference.name} does not show what the site shows:\n  " +
                                           "\n  ".join(problems))
                    log(f"   {reference.name}: same content as the site")
                report = ScaleReport(scale, demo.summary, counts)
                for function in SCENARIOS:
                    if not args.only or function.__name__ in args.only:
                        log(f"== {function.__name__} (scale {scale})")
                        function(bench, site, references, report, log)
                scales.append(report)
            finally:
                for reference in references:
                    reference.stop()
        finally:
            site.stop()
    return ReferenceReport(server_cpus, wrk_cpus, scales)


def cpu_list(cpus: list[int]) -> str:
    return ",".join(map(str, cpus))


def ratio(x: float) -> str:
    return f"{x:.2f}x" if x >= 0.1 else f"{x:.2g}x"


def table(pages: list[PageResults]) -> list[str]:
    """One row per page and server; the ratios are tarvo-site's figure over the server's."""
    lines = ["| page | server | req/s | req/s: tarvo-site ÷ it | CPU µs/request | CPU: tarvo-site ÷ it | p50 | p99 | "
             "answer | peak RSS | runs (req/s) |", "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---|"]
    for p in pages:
        for r in p.results:
            errors = "; ".join(x.errors for x in r.runs if x.errors)
            rate = p.rps("tarvo-site") / r.median("rps")
            cpu = p.cpu("tarvo-site") / r.median("cpu_us_per_request")
            same = r.server == "tarvo-site"
            size = p.sizes[r.server]
            lines.append(
                f"| {p.title if same else ''} | {r.server} | {r.median('rps'):,.0f} | {'' if same else f'**{ratio(rate)}**'} | "
                f"{r.median('cpu_us_per_request'):,.0f} | {'' if same else ratio(cpu)} | {fmt_ms(r.median('p50_ms'))} | "
                f"{fmt_ms(r.median('p99_ms'))} | {size / 1024:,.1f} KiB | {r.peak_rss_kib / 1024:,.1f} MiB | "
                f"{', '.join(f'{x.rps:,.0f}' for x in r.runs)}{' (' + errors + ')' if errors else ''} |")
    return lines


def render(report: ReferenceReport, args: argparse.Namespace) -> list[str]:
    n = len(report.server_cpus)
    lines = [
        "## The site against reference implementations and nginx, on the same cores",
        "",
        f"Every server runs on the same {n} CPUs ({cpu_list(report.server_cpus)}, `taskset`) with one worker "
        f"per CPU; wrk runs on {len(report.wrk_cpus)} others ({cpu_list(report.wrk_cpus)}) with as many threads, "
        f"`-c{CONNECTIONS} -d{args.seconds}s --timeout {WRK_TIMEOUT_S}s`, {args.runs} run(s) per server and page, "
        "each server in turn; medians shown. The servers read the database of `tarvo-db demo DIR --site SITE "
        "--scale N` in a copy of `site/`.",
        "",
        f"- **tarvo-site**: the Release server, `DB_DRIVER=sqlite`; its threads follow the CPUs it may use ({n}).",
        f"- **Flask**: `bench/reference/flask/app.py`, Flask and Jinja2 from Debian under Debian's gunicorn, "
        f"`--workers {n} {' '.join(GUNICORN_OPTIONS)}` (its default: a sync worker closes the connection after "
        "each answer, as behind a proxy; it served more requests per second here than gthread workers that "
        "keep connections open).",
        f"- **Express**: `bench/reference/express/server.js`, Express, Nunjucks and better-sqlite3 (versions in its "
        f"`package-lock.json`) on Node.js {version(['node', '--version'])}, a cluster of {n} workers. better-sqlite3 "
        f"brings its own SQLite ({version(['node', '-e', NODE_SQLITE], REFERENCE / 'express')}); the site and "
        f"Python use Debian's ({version(['/usr/bin/python3', '-c', 'import sqlite3; print(sqlite3.sqlite_version)'])}).",
        "- The references run the site's own SQLite statements, word for word (printed by "
        "`bench/reference/reference_data` from the statement registry), on one connection per worker set up as the "
        "site's (both databases attached, `automatic_index` off, the site's THAI collation loaded from "
        "`tarvo_sqlite_ext.so`), and render one set of templates (`bench/reference/templates`, read alike by Jinja2 "
        "and Nunjucks) with the site's cards, menus and texts. The pictures' sizes and variants are read once at "
        "start-up (the site looks at each picture again at most once a second). Before any timing, "
        "`bench/reference/check_content.py` found that each shows what the site shows: every link and picture "
        "of both pages, the cards' names, stock, prices and instalments, the family and section titles, the "
        "brand menus, the news, promotion and review titles and texts, and the branch API's JSON.",
        "- nginx: the site's answer to a browser (`Accept-Encoding: br, gzip`) saved as a file and served with its "
        "`Content-Encoding` by nginx (`worker_processes` as many as the CPUs, `sendfile on`, `access_log off`).",
        "",
    ]
    for s in report.scales:
        counts = ", ".join(f"`{path}` {count:,}" for path, count in s.item_counts.items() if not path.startswith("/api"))
        lines += [f"### --scale {s.scale} ({s.summary})", "",
                  f"Items compared per page before timing: {counts}.", ""]
        if s.pages:
            lines += ["Plain requests (no `Accept-Encoding`):", ""] + table(s.pages) + [""]
        if s.browser:
            encodings = ", ".join(f"{k}: {v}" for k, v in s.encodings.items())
            lines += [f"As a browser asks (`Accept-Encoding: br, gzip`; the site answered {encodings}), against "
                      "nginx serving the same bytes as a precompressed file:", ""] + table(s.browser) + [""]
        lines += [f"- {'PASS' if ok else 'FAIL'}: {text}" for text, ok in s.checks()] + [""]
    return lines


NODE_SQLITE = "console.log(new (require('better-sqlite3'))(':memory:').prepare('SELECT sqlite_version() v').get().v)"


def version(command: list[str], cwd: Path | None = None) -> str:
    """What the command prints of a version, or "?"."""
    try:
        return subprocess.run(command, capture_output=True, text=True, check=True, cwd=cwd).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "?"


def failures(report: ReferenceReport) -> list[str]:
    return [text for s in report.scales for text, ok in s.checks() if not ok]
