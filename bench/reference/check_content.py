#!/usr/bin/env python3
"""Checks that reference implementations show what the site shows, before they are timed.

    check_content.py SITE_URL REFERENCE_URL...     e.g. http://127.0.0.1:8080 http://127.0.0.1:8081

For the home page (/), the full catalogue page (/product_motorcycle?part=all) and the
branch API (/api/branches?pr_code=…), it fetches each address from the site and from every
reference and compares what a visitor gets, in order: every link and picture of the page
(addresses percent-decoded, the assets' fingerprints left out; pictures with their sizes,
variants and texts), and the texts of the items: section, family and card titles, stock,
prices and instalments, brand buttons and menus, news, promotion and review titles, tags,
dates and details. The HTML around them may differ. The branch API's JSON must be equal
as JSON. Exits 1 naming the first differences. Standard library only."""

from __future__ import annotations

import html.parser
import json
import re
import sys
import urllib.parse
import urllib.request

PAGES = ("/", "/product_motorcycle?part=all")
BRANCH_CODES = ("40", "13", "99")  # a province with branches, another, one with none
# Elements whose text is an item of the page.
TEXT_CLASSES = {
    "section-title", "family-group__title", "family-group__count", "stock-badge", "model-card__name",
    "model-card__price", "model-card__monthly", "brand-chip", "brand-menu__item", "brand-wall__item",
    "promo-card__caption", "news-card__title", "news-card__meta", "news-card__detail", "review-card__title",
    "review-card__detail", "tag", "empty-note", "empty-state",
}
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}


def address(value: str) -> str:
    """An address as a visitor's browser reads it: percent-decoded, without a fingerprint."""
    return re.sub(r"\?v=[0-9a-f]+$", "", urllib.parse.unquote(value))


class Items(html.parser.HTMLParser):
    """What a page shows, in order, as (kind, values) tuples."""

    def __init__(self) -> None:
        super().__init__(convert_charrefs=True)
        self.items: list[tuple] = []
        self.open: list[tuple[str, int, list[str]]] = []  # (class, depth, text) of text items
        self.depth = 0
        self.in_body = False

    def handle_starttag(self, tag: str, attrs: list[tuple[str, str | None]]) -> None:
        a = {k: v or "" for k, v in attrs}
        if tag == "body":
            self.in_body = True
        if not self.in_body:
            return
        if tag == "a" and "href" in a:
            self.items.append(("link", address(a["href"])))
        elif tag == "img":
            self.items.append(("picture", address(a.get("src", "")), address(a.get("srcset", "")),
                               a.get("width", ""), a.get("height", ""), a.get("alt", "")))
        elif tag == "source":
            self.items.append(("variants", address(a.get("srcset", ""))))
        elif tag == "article" and "data-card" in a:
            self.items.append(("card", a.get("data-brand", ""), a.get("data-name", "")))
        if tag in VOID:
            return
        self.depth += 1
        for name in a.get("class", "").split():
            if name in TEXT_CLASSES:
                self.open.append((name, self.depth, []))

    def handle_endtag(self, tag: str) -> None:
        if not self.in_body or tag in VOID:
            return
        while self.open and self.open[-1][1] == self.depth:
            name, _, parts = self.open.pop()
            self.items.append(("text", name, " ".join("".join(parts).split())))
        self.depth -= 1

    def handle_data(self, data: str) -> None:
        for _, _, parts in self.open:
            parts.append(data)


def fetch(url: str) -> tuple[int, str, bytes]:
    request = urllib.request.Request(url, headers={"Accept-Encoding": "identity"})
    try:
        with urllib.request.urlopen(request, timeout=120) as answer:
            return answer.status, answer.headers.get("Content-Type", ""), answer.read()
    except urllib.error.HTTPError as error:
        return error.code, error.headers.get("Content-Type", ""), error.read()
    except OSError as error:  # no answer at all: status 0
        return 0, "", str(error).encode()


def page_items(body: bytes) -> list[tuple]:
    parser = Items()
    parser.feed(body.decode("utf-8"))
    parser.close()
    return parser.items


def compare_items(where: str, ours: list[tuple], theirs: list[tuple], limit: int = 5) -> list[str]:
    problems = []
    for i, (a, b) in enumerate(zip(ours, theirs)):
        if a != b:
            problems.append(f"{where}: item {i}: site {a!r}, reference {b!r}")
            if len(problems) >= limit:
                break
    if len(ours) != len(theirs) and len(problems) < limit:
        problems.append(f"{where}: the site shows {len(ours)} items, the reference {len(theirs)}")
    return problems


def check(site: str, reference: str) -> tuple[list[str], dict[str, int]]:
    """The differences between the reference and the site (empty when it shows the same),
    and how many items each page has."""
    problems: list[str] = []
    counts: dict[str, int] = {}
    for path in PAGES:
        (status, _, ours), (their_status, kind, theirs) = fetch(site + path), fetch(reference + path)
        if status != 200 or their_status != 200 or not kind.startswith("text/html"):
            problems.append(f"{path}: site {status}, reference {their_status} {kind}")
            continue
        mine = page_items(ours)
        counts[path] = len(mine)
        problems += compare_items(path, mine, page_items(theirs))
    for code in BRANCH_CODES:
        path = f"/api/branches?pr_code={code}"
        (status, _, ours), (their_status, kind, theirs) = fetch(site + path), fetch(reference + path)
        if (status, their_status) != (200, 200) or not kind.startswith("application/json"):
            problems.append(f"{path}: site {status}, reference {their_status} {kind}")
        elif json.loads(ours) != json.loads(theirs):
            problems.append(f"{path}: site {ours[:200]!r}…, reference {theirs[:200]!r}…")
        counts[path] = len(json.loads(ours) or [])
    status, their_status = fetch(site + "/api/branches")[0], fetch(reference + "/api/branches")[0]
    if status != their_status:
        problems.append(f"/api/branches without pr_code: site {status}, reference {their_status}")
    return problems, counts


def main() -> int:
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    site, failed = sys.argv[1].rstrip("/"), False
    for reference in sys.argv[2:]:
        problems, counts = check(site, reference.rstrip("/"))
        for line in problems:
            print(f"{reference}: {line}", file=sys.stderr)
        failed = failed or bool(problems)
        if not problems:
            print(f"{reference}: same content as the site ({', '.join(f'{p} {n} items' for p, n in counts.items())})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
