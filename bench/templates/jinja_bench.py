#!/usr/bin/env python3
"""Renders the benchmark's 1,000-row table page with Jinja2 (autoescape on) from the
same data as templates_bench, and prints renders per second.

    python3 bench/templates/jinja_bench.py [--rows 1000] [--seconds 5]
"""
import argparse
import importlib.metadata
import os
import time

import jinja2

HERE = os.path.dirname(os.path.abspath(__file__))


def make_rows(n):
    # Keep in step with make_rows() in templates_bench.cpp.
    brands = ["Honda", "Yamaha", "Suzuki", "Kawasaki", "GPX", "Vespa"]
    families = ["Wave", "Click", "PCX", "Scoopy", "Fino", "Aerox", "NMAX", "Ninja"]
    types = ["AT", "SP", "SS", "MS", "FM", "OT"]
    rows = []
    for i in range(n):
        family = families[i % 8]
        rows.append({
            "PtNo": "PT%05d" % i,
            "ModelName": "%s %dcc ล้อแม็ก & ดิสก์เบรก" % (family, 110 + (i % 5) * 15),
            "FamilyName": family,
            "BrandName": brands[i % 6],
            "PdImg": "pd_%d.jpg" % i,
            "Status": "O" if i % 3 != 0 else "C",
            "ProductType": types[i % 6],
            "Price": 39900 + (i * 37 % 1000) * 100 + (0.5 if i % 2 != 0 else 0.0),
            "Count": i % 7,
        })
    return rows


def make_data(rows):
    types = [{"Code": c, "Name": n} for c, n in [("AT", "ออโตเมติก"), ("SP", "สปอร์ต"), ("SS", "กึ่งสปอร์ต"),
                                                ("MS", "มินิสปอร์ต"), ("FM", "ครอบครัว"), ("OT", "อื่น ๆ")]]
    brands = [{"Name": b, "Logo": "/images/logo_brand/%s.png" % b}
              for b in ["Honda", "Yamaha", "Suzuki", "Kawasaki", "GPX", "Vespa", "Royal Enfield", "Benelli"]]
    return {
        "Motorcycles": rows,
        "ProductTypes": types,
        "NavbarBrands": brands,
        "NavbarEVBrands": brands[:3],
        "CurrentDate": "5 มกราคม 2567",
        "User": {"UserID": "1001", "UserName": "somchai", "FullName": "สมชาย ใจดี"},
        "CurrentYear": 2024,
        "CurrentPage": "main_motorcycle_fuel",
    }


def format_number(x):
    return "{:,.2f}".format(x) if x >= 1000 else "{:.2f}".format(x)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, default=1000)
    parser.add_argument("--seconds", type=float, default=5.0)
    args = parser.parse_args()

    env = jinja2.Environment(loader=jinja2.FileSystemLoader(os.path.join(HERE, "jinja")), autoescape=True)
    env.filters["formatNumber"] = format_number
    template = env.get_template("catalogue.html")
    data = make_data(make_rows(args.rows))

    page = template.render(**data)
    # CPU time, like the CPU column of templates_bench: on a shared machine the wall
    # clock mostly measures the other processes.
    count = 0
    cpu_start = time.process_time()
    wall_start = time.perf_counter()
    while time.process_time() - cpu_start < args.seconds:
        template.render(**data)
        count += 1
    cpu = time.process_time() - cpu_start
    wall = time.perf_counter() - wall_start
    print("jinja2 %s: %d rows, page %d bytes: %.1f renders/s of CPU time (%.3f ms CPU, %.3f ms wall per render)"
          % (importlib.metadata.version("jinja2"), args.rows, len(page.encode()), count / cpu, 1000 * cpu / count,
             1000 * wall / count))


if __name__ == "__main__":
    main()
