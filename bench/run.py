#!/usr/bin/env python3
"""Load benchmarks; the report goes to docs/benchmarks.md. Run through scripts/bench,
which builds the programs first:

    scripts/bench            three runs of 10 s per scenario, medians
    scripts/bench --quick    one run of 3 s each
    scripts/bench --callgrind   adds instructions per request, counted by callgrind
    scripts/bench --only home_page --only uploads   some scenarios only

Three groups of scenarios:
- static_load.py: the HTTP core serving static files, against nginx on the same files
  (style_sheet, picture, not_modified, idle_keep_alive);
- site_load.py: the real tarvo-site on the demo database at --scale 10, each page against
  its floor (its SQL alone), uploads against cat, idle connections, growth with the scale
  (home_page, catalogue_page, back_office_page, branches_api, uploads, idle_home,
  search_page, search_refused_writes, scale_growth);
- reference_load.py: tarvo-site against the Flask and Express references of the same pages
  (bench/reference/) and against nginx serving its pages as files, all on the same cores,
  at --scale 1 and 10 (reference_pages, precompressed_pages).

Standard library only (the references bring their own: bench/reference/README.md).
"""

from __future__ import annotations

import argparse
import os
import platform
import resource
import sys
import tempfile
import time
from pathlib import Path

import reference_load
import site_load
import static_load
from loadkit import load_text

REPO = Path(__file__).resolve().parent.parent


def render(args: argparse.Namespace, static: static_load.StaticReport | None, site: site_load.SiteReport | None,
           references: reference_load.ReferenceReport | None, load_before: str, load_after: str) -> str:
    given = sys.argv[1:]
    if "--bin" in given:  # scripts/bench passes its build folder
        i = given.index("--bin")
        given = given[:i] + given[i + 2:]
    command = " ".join(["scripts/bench"] + given)
    lines = [
        "# Benchmarks",
        "",
        f"- Reproduce: `{command}` (builds the Release programs and writes this file)",
        f"- Machine: {os.cpu_count()} CPUs, {platform.platform()}; load average (1/5/15 min) "
        f"{load_before} before, {load_after} after",
        f"- Date: {time.strftime('%Y-%m-%d %H:%M %Z')}",
        "",
        "Wall-clock figures depend on what else the machine is doing: compare within one run, not "
        "across runs. CPU µs/request is the server's user + system time divided by the requests it "
        "answered.",
        "",
    ]
    if site:
        lines += site_load.render(site, args)
    if references and references.scales:
        lines += reference_load.render(references, args)
    if static and static.tables:
        lines += static_load.render(static, args)
    return "\n".join(lines).rstrip() + "\n"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", type=Path, default=REPO / "build/bench/bin", help="folder of the programs")
    parser.add_argument("--site", type=Path, default=REPO / "site", help="the site folder to copy")
    parser.add_argument("--quick", action="store_true", help="one run of 3 s per scenario")
    parser.add_argument("--callgrind", action="store_true", help="also count instructions per request")
    parser.add_argument("--only", action="append", default=[], help="run only this scenario (repeatable)")
    parser.add_argument("--runs", type=int, help="runs per scenario (default 3, 1 with --quick)")
    parser.add_argument("--seconds", type=int, help="length of one run (default 10, 3 with --quick)")
    parser.add_argument("--floor-threads", type=int, help="threads of the page floors (default: one per CPU)")
    parser.add_argument("--reference-scale", type=int, action="append", default=[],
                        help="demo scale of the reference scenarios (repeatable; default 1 and 10)")
    parser.add_argument("--output", type=Path, default=REPO / "docs/benchmarks.md")
    args = parser.parse_args()
    default_runs, default_seconds = (1, 3) if args.quick else (3, 10)
    args.runs = args.runs or default_runs
    args.bin = args.bin.resolve()
    args.site = args.site.resolve()
    args.seconds = args.seconds or default_seconds
    modules = (static_load, site_load, reference_load)
    known = {f.__name__ for module in modules for f in module.SCENARIOS}
    if unknown := [name for name in args.only if name not in known]:
        parser.error(f"unknown scenario {', '.join(unknown)}; known: {', '.join(sorted(known))}")

    # Idle connections need a descriptor each, in this process and in the servers.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    want = 4 * max(static_load.IDLE_CONNECTIONS, site_load.IDLE_CONNECTIONS) + 1024
    if soft < want:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(want, hard), hard))

    def log(line: str) -> None:
        print(line, file=sys.stderr, flush=True)

    def wanted(module) -> bool:
        return not args.only or any(f.__name__ in args.only for f in module.SCENARIOS)

    load_before = load_text()
    static = site = references = None
    with tempfile.TemporaryDirectory(prefix="tarvo-bench-") as tmp_name:
        tmp = Path(tmp_name)
        if wanted(site_load):
            (tmp / "site-run").mkdir()
            site = site_load.run(args, tmp / "site-run", log)
        if wanted(static_load):
            (tmp / "static-run").mkdir()
            static = static_load.run(args, tmp / "static-run", log)
        if wanted(reference_load):
            (tmp / "reference-run").mkdir()
            references = reference_load.run(args, tmp / "reference-run", log)
    report = render(args, static, site, references, load_before, load_text())
    args.output.parent.mkdir(parents=True, exist_ok=True)
    args.output.write_text(report)
    print(report)
    failed = ((static_load.failures(static) if static else []) + (site_load.failures(site) if site else []) +
              (reference_load.failures(references) if references else []))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
