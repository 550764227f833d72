"""The benchmark's Flask + Jinja2 reference of three public pages of the site: the home
page, the full catalogue of new motorcycles and the branch API, run under gunicorn with
one worker per core (bench/reference/README.md). Each view runs the site's own SQLite
statements on the demo database and renders the shared templates of ../templates.

Settings, from the environment: TARVO_REF_DB (the folder of TARVODB.db and CONFIG.db),
TARVO_REF_DATA (what bench/reference/reference_data printed), TARVO_REF_SITE (the site
folder, for the assets' fingerprints) and TARVO_REF_EXTENSION (tarvo_sqlite_ext.so, which
gives SQLite the site's collation THAI)."""

from __future__ import annotations

import datetime
import functools
import hashlib
import itertools
import json
import math
import os
import sqlite3
import threading
import urllib.parse
from pathlib import Path

from flask import Flask, Response, render_template, request

HERE = Path(__file__).resolve().parent
TABLES = json.loads((HERE.parent / "tables.json").read_text())
DATA = json.loads(Path(os.environ["TARVO_REF_DATA"]).read_text())
SQL = DATA["statements"]
PICTURES = {path: {"width": p["width"], "height": p["height"],
                   "variants": [{"name": name, "width": width} for name, width in p["variants"]]}
            for path, p in DATA["pictures"].items()}
NO_PICTURE = {"width": 0, "height": 0, "variants": []}
DB = Path(os.environ["TARVO_REF_DB"])
SITE = Path(os.environ["TARVO_REF_SITE"])
EXTENSION = os.environ["TARVO_REF_EXTENSION"]
BLANKS = " \t\n\r\f\v"

app = Flask(__name__, template_folder=str(HERE.parent / "templates"))
app.jinja_env.trim_blocks = True
app.jinja_env.lstrip_blocks = True

# ----------------------------------------------------------------------------- database

_local = threading.local()


def db() -> sqlite3.Connection:
    """This thread's connection, set up as the site's: both databases attached, the THAI
    collation loaded, no automatic indexes."""
    conn = getattr(_local, "conn", None)
    if conn is None:
        conn = sqlite3.connect(":memory:", check_same_thread=False)
        conn.enable_load_extension(True)
        conn.load_extension(EXTENSION)
        conn.enable_load_extension(False)
        for name in ("TARVODB", "CONFIG"):
            conn.execute(f"ATTACH DATABASE ? AS {name}", (str(DB / f"{name}.db"),))
        conn.executescript("PRAGMA automatic_index = OFF; PRAGMA temp_store = MEMORY;")
        _local.conn = conn
    return conn


def query(name: str, params: dict | None = None) -> list[tuple]:
    return db().execute(SQL[name], params or {}).fetchall()


def text(value) -> str:
    return "" if value is None else str(value)


# ----------------------------------------------------------------------------- template helpers

def picture(relative: str) -> dict:
    return PICTURES.get(relative, NO_PICTURE)


def srcset(pic: dict, folder: str) -> str:
    return ", ".join(f"{folder}{urllib.parse.quote(v['name'], safe='')} {v['width']}w" for v in pic["variants"])


@functools.cache
def asset(path: str) -> str:
    try:
        return f"{path}?v={hashlib.sha256((SITE / path.lstrip('/')).read_bytes()).hexdigest()[:16]}"
    except OSError:
        return path


def money(value: float) -> str:
    fixed = f"{value:.2f}"
    if not (value >= 1000) or not math.isfinite(value):
        return fixed
    whole, fraction = fixed.split(".")
    return f"{int(whole):,}.{fraction}"


app.jinja_env.globals.update(picture=picture, srcset=srcset, asset=asset)
app.jinja_env.filters.update(money=money, url=lambda s: urllib.parse.quote(str(s), safe=""),
                             url_path=lambda s: urllib.parse.quote(str(s)))


def thai_date(value: str) -> str:
    """'2026-07-29…' as '29 กรกฎาคม 2569'; '' when it is no date."""
    try:
        day = datetime.date.fromisoformat(value[:10])
    except ValueError:
        return ""
    return f"{day.day} {TABLES['months'][day.month - 1]} {day.year + 543}"


def clock(value: str) -> str:
    """'10:22:24' or '2026-07-29 10:22:24' as '10:22'."""
    value = value.rpartition(" ")[2]
    return value[:5] if len(value) >= 5 and value[2] == ":" else ""


def brand_logo(name: str, table: str = "logos") -> str:
    file = TABLES[table].get(name.strip(BLANKS).upper() if table == "logos" else name.upper())
    return TABLES["logo_folder"] + file if file else ""


def render_page(template: str, current: str, canonical: str, **data) -> str:
    """The page with what every page gets: both brand menus, the date, the address."""
    brands = [{"Name": r[0], "Logo": brand_logo(r[0])} for r in query("navbar.brands") if r[0] is not None]
    ev_brands = [{"Name": r[0], "Logo": brand_logo(r[0], "ev_logos")} for r in query("navbar.ev_brands")
                 if r[0] is not None]
    today = datetime.date.today()
    return render_template(template, navbar_brands=brands, navbar_ev_brands=ev_brands, current_page=current,
                           current_year=today.year, current_date=thai_date(today.isoformat()),
                           site_origin=request.host_url.rstrip("/"), canonical=canonical, **data)


# ----------------------------------------------------------------------------- home page

def youtube_id(link: str) -> str:
    for marker, stop in (("v=", "&"), ("youtu.be/", "?"), ("youtube.com/embed/", "?")):
        if marker in link:
            rest = link[link.find(marker) + len(marker):]
            return rest.split(marker)[0].split(stop)[0]
    return ""


def video_picture(video_id: str) -> dict:
    """The site's copy of the video's thumbnail, or the site's own picture while there is none."""
    ok = len(video_id) == 11 and all(c.isascii() and (c.isalnum() or c in "-_") for c in video_id)
    relative = f"images/video-{video_id}.jpg" if ok else ""
    if not picture(relative)["width"]:
        relative = "images/page4.jpg"
    return dict(picture(relative), src="/" + relative)


@app.get("/")
def home():
    news = [{"PN_ID": r[0], "PN_NAME": text(r[1]), "PN_DETAIL": text(r[2]), "PN_IMG_1": text(r[3]),
             "PN_DATE": thai_date(text(r[4])), "PN_TIME": clock(text(r[5])), "PNT_TYPENAME": text(r[6])}
            for r in query("home.latest_news")]
    reviews = []
    for r in query("home.latest_video_reviews"):
        video = youtube_id(text(r[3]))
        reviews.append({"PR_NAME": text(r[1]), "PR_DETAIL": text(r[2]), "PR_URL": text(r[3]), "PR_YT_ID": video,
                        "PNT_TYPENAME": text(r[7]), "Picture": video_picture(video)})
    promotions = [{"PN_ID": r[0], "PN_NAME": text(r[1]), "PN_IMG_1": text(r[2])} for r in query("home.latest_promotions")]
    return render_page("index.html", "index", "/", news=news, reviews=reviews, promotions=promotions)


# ----------------------------------------------------------------------------- catalogue

def instalment_plan() -> tuple[float, int, int] | None:
    """The dealer's plan as the lowest monthly payment uses it: rate, largest down payment,
    longest term; None when the settings make no plan."""
    settings = {text(r[0]): text(r[1]) for r in query("dealer_settings.read")}
    names = TABLES["instalment_settings"]
    try:
        rate = float(settings[names["rate"]])
        downs = [int(x) for x in settings[names["down_percents"]].split(",")]
        months = [int(x) for x in settings[names["months"]].split(",")]
    except (KeyError, ValueError):
        return None
    if not 0 < rate <= 50 or not all(0 <= d <= 90 for d in downs) or not all(3 <= m <= 120 for m in months):
        return None
    return rate, max(downs), max(months)


def monthly(price: float, plan) -> int:
    if plan is None or price <= 0:
        return 0
    rate, down, months = plan
    financed = price - price * down / 100.0
    return math.ceil((financed + financed * rate / 100.0 * months / 12.0) / months - 1e-6)


def read_model(r: tuple) -> dict:
    return {"PtNo": text(r[0]), "PdStatus": text(r[1]), "PdImg": text(r[2]), "FmlStatus": text(r[3]),
            "PtName": text(r[4]), "Count": r[6] or 0, "BrandNo": text(r[8]), "BrandName": text(r[9]),
            "SerieNo": text(r[10]), "FmlNo": text(r[11]), "ModelFName": text(r[12]),
            "ProductTechName": text(r[13]), "ModelName": text(r[14]), "Price": float(r[15] or 0),
            "BrandLogo": brand_logo(text(r[9]))}


def fixed_order(m: dict) -> tuple:
    """Within a brand the statement's order is the plan's: the site puts the rows in this one."""
    return tuple(m[k] for k in ("FmlNo", "ProductTechName", "ModelName", "Price", "Count", "BrandName",
                                "ModelFName", "PtNo", "PtName", "PdStatus", "PdImg", "FmlStatus"))


def families(models: list[dict]) -> list[dict]:
    """Family groups in the order of their first model; in stock first, then brand and price."""
    groups: dict[str, dict] = {}
    for m in models:
        name = m["ModelFName"].strip(BLANKS) or TABLES["other_family"]
        group = groups.setdefault(name, {"FamilyName": name, "BrandName": m["BrandName"],
                                         "BrandLogo": m["BrandLogo"], "Motorcycles": []})
        group["Motorcycles"].append(m)
    for group in groups.values():
        group["Motorcycles"].sort(key=lambda m: (m["Count"] <= 0, m["BrandName"], m["Price"]))
    return list(groups.values())


@app.get("/product_motorcycle")
def catalogue():
    rows = [read_model(r) for r in query("catalogue.fuel_models_new")]
    query("catalogue.fuel_brands")
    query("catalogue.product_types")
    models = list(itertools.chain.from_iterable(
        sorted(run, key=fixed_order) for _, run in itertools.groupby(rows, key=lambda m: m["BrandNo"])))
    plan = instalment_plan()
    by_category: dict[str, list[dict]] = {s["key"]: [] for s in TABLES["sections"]}
    for m in models:
        if m["PdStatus"] != "O" or m["FmlStatus"] != "O":
            continue
        m["ModelPage"] = (f"/product_motorcycle/{urllib.parse.quote(m['BrandNo'], safe='')}/"
                          f"{urllib.parse.quote(m['ProductTechName'], safe='')}")
        m["Monthly"] = monthly(m["Price"], plan)
        key = TABLES["categories"].get(m["PtNo"].strip(BLANKS), TABLES["other_category"])
        by_category[key].append(m)
    sections = [dict(s, families=families(by_category[s["key"]])) for s in TABLES["sections"] if by_category[s["key"]]]
    brands = sorted({m["BrandName"] for shown in by_category.values() for m in shown})
    lead = sections[0]["families"][0]["Motorcycles"][0] if sections else None
    return render_page("product_motorcycle.html", "product_motorcycle", "/product_motorcycle",
                       sections=sections, brands=brands, lead=lead)


# ----------------------------------------------------------------------------- branch API

@app.get("/api/branches")
def branches():
    code = request.args.get("pr_code", "")
    if not code:
        return Response("pr_code is required", 400, mimetype="text/plain")
    rows = query("branches.of_province", {"p1": code})
    found = [dict(zip(TABLES["branch_fields"], map(text, r))) for r in rows if None not in r]
    # No branch is the JSON literal null, as the site answers.
    body = json.dumps(found, ensure_ascii=False, separators=(",", ":")) if found else "null"
    return Response(body, mimetype="application/json")
