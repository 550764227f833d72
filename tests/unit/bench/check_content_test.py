"""bench/reference/check_content.py: a reference passes only when it shows what the site shows."""

import http.server
import json
import threading
import unittest

import check_content

CARD = """
<article class="model-card" data-card data-brand="GPX" data-name="DRONE 150 สีแดง">
  <img src="/images/pd_GPX_%E0%B8%AA%E0%B8%B5.png.480w.webp" alt="DRONE 150 สีแดง" width="480" height="360">
  <span class="stock-badge stock-badge--in">มีสินค้า 12 คัน</span>
  <h3 class="model-card__name"><a href="/product_motorcycle/GPX/DR150-27RB">DRONE 150 สีแดง</a></h3>
  <p class="model-card__price"><span class="visually-hidden">ราคา </span>56,900.00 <span>บาท</span></p>
  <p class="model-card__monthly">ผ่อนเริ่มต้น 1,328.00 บาท/เดือน</p>
</article>"""
SECOND = (CARD.replace("DRONE 150 สีแดง", "DRONE 150 สีฟ้า").replace("DR150-27RB", "DR150-27SB")
          .replace("56,900.00", "57,400.00").replace("12 คัน", "2 คัน"))
SITE_PAGE = f"""<!DOCTYPE html><html><head><link rel="stylesheet" href="/assets/css/site.css?v=c52aa7d9fd5bd0c7"></head>
<body><a class="dropdown-item brand-menu__item" href="/product_motorcycle?brand=ROYAL%20ENFIELD"><span>ROYAL ENFIELD</span></a>
<h2 class="section-title">รถออโตเมติก</h2><h3 class="family-group__title">DRONE</h3><span class="family-group__count">2 รุ่น</span>
{CARD}{SECOND}<img src="/assets/img/logo.svg?v=383ab4a1122c5800" alt=""></body></html>"""
# The same items in other markup: other blanks, quotes, attribute order and escapes,
# another asset fingerprint, lower-case percent-encoding and an extra wrapper.
SAME_ELSEWHERE = (SITE_PAGE.replace("\n", "\n\n    ").replace('<h3 class="model-card__name">', "<div><h3 class='model-card__name'>")
                  .replace("DRONE 150 สีแดง</a></h3>", "DRONE 150 สีแดง</a></h3></div>")
                  .replace('alt="DRONE 150 สีแดง" width="480"', 'width="480" alt="DRONE 150 &#xE2A;&#xE35;แดง"')
                  .replace("%E0%B8%AA", "%e0%b8%aa").replace("c52aa7d9fd5bd0c7", "0123456789abcdef")
                  .replace("ROYAL%20ENFIELD", "ROYAL ENFIELD"))

# What a reference gets wrong, each of which the check must report.
WRONG = {
    "a price": SITE_PAGE.replace("57,400.00", "57,401.00"),
    "the cards' order": SITE_PAGE.replace(CARD + SECOND, SECOND + CARD),
    "a missing card": SITE_PAGE.replace(SECOND, ""),
    "a card's link": SITE_PAGE.replace("/GPX/DR150-27SB", "/GPX/DR150-27XX"),
    "a picture's size": SITE_PAGE.replace('height="360"', 'height="361"', 1),
    "another picture": SITE_PAGE.replace("png.480w.webp", "png", 1),
    "the stock": SITE_PAGE.replace("มีสินค้า 2 คัน", "สั่งจองได้"),
    "no instalment": SITE_PAGE.replace('<p class="model-card__monthly">ผ่อนเริ่มต้น 1,328.00 บาท/เดือน</p>', "", 1),
    "a family's count": SITE_PAGE.replace("2 รุ่น", "3 รุ่น"),
    "a brand in the menu": SITE_PAGE.replace("ROYAL%20ENFIELD", "ROYAL"),
}


class ComparePages(unittest.TestCase):
    def problems(self, reference: str) -> list[str]:
        return check_content.compare_items("/", check_content.page_items(SITE_PAGE.encode()),
                                           check_content.page_items(reference.encode()))

    def test_same_items_in_other_markup_pass(self):
        self.assertEqual(self.problems(SAME_ELSEWHERE), [])

    def test_each_difference_is_reported(self):
        for what, page in WRONG.items():
            with self.subTest(what):
                self.assertTrue(self.problems(page), f"{what} went unnoticed")

    def test_the_items_are_the_cards_texts_links_and_pictures(self):
        items = check_content.page_items(SITE_PAGE.encode())
        self.assertIn(("card", "GPX", "DRONE 150 สีฟ้า"), items)
        self.assertIn(("text", "model-card__price", "ราคา 57,400.00 บาท"), items)
        self.assertIn(("link", "/product_motorcycle/GPX/DR150-27RB"), items)
        self.assertIn(("picture", "/images/pd_GPX_สี.png.480w.webp", "", "480", "360", "DRONE 150 สีแดง"), items)
        self.assertIn(("picture", "/assets/img/logo.svg", "", "", "", ""), items)  # no fingerprint
        self.assertNotIn("/assets/css/site.css", str(items))  # the head is not shown


class FakeSite(http.server.ThreadingHTTPServer):
    """Answers the three pages from a table: address -> (status, type, body)."""

    def __init__(self, answers: dict[str, tuple[int, str, bytes]]):
        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                status, kind, body = answers.get(self.path, (404, "text/plain", b"404 page not found"))
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *_):
                pass

        super().__init__(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.serve_forever, args=(0.05,), daemon=True).start()

    def url(self) -> str:
        return f"http://127.0.0.1:{self.server_address[1]}"


BRANCHES = [{"PR_CODE": "40", "BR_NAME": "สาขาเมืองขอนแก่น", "ADDRESS": "489/19", "MOBILE": "043-363-476",
             "GPS_N": "16.432472", "GPS_E": "102.822829"}]


def answers(page: str = SITE_PAGE, branches=BRANCHES, kind: str = "application/json") -> dict:
    html = (200, "text/html; charset=utf-8", page.encode())
    out = {"/": html, "/product_motorcycle?part=all": html, "/api/branches": (400, "text/plain", b"pr_code is required")}
    for code in check_content.BRANCH_CODES:
        found = branches if code == "40" else None
        out[f"/api/branches?pr_code={code}"] = (200, kind, json.dumps(found, ensure_ascii=False).encode())
    return out


class CheckServers(unittest.TestCase):
    def setUp(self):
        self.site = FakeSite(answers())
        self.addCleanup(self.site.server_close)
        self.addCleanup(self.site.shutdown)

    def check(self, reference_answers: dict) -> list[str]:
        reference = FakeSite(reference_answers)
        try:
            return check_content.check(self.site.url(), reference.url())[0]
        finally:
            reference.shutdown()
            reference.server_close()

    def test_a_reference_with_the_same_content_passes(self):
        self.assertEqual(self.check(answers(SAME_ELSEWHERE)), [])

    def test_what_a_reference_answers_differently_is_reported(self):
        broken_page = answers()
        broken_page["/"] = (500, "text/plain", b"Internal Server Error")
        no_400 = answers()
        no_400["/api/branches"] = (200, "application/json", b"null")
        cases = {
            "a page that fails": broken_page,
            "other branches": answers(branches=[dict(BRANCHES[0], MOBILE="043-000-000")]),
            "an empty list instead of null": {**answers(), "/api/branches?pr_code=99": (200, "application/json", b"[]")},
            "JSON as text": answers(kind="text/plain"),
            "no error for a missing code": no_400,
            "a wrong price": answers(WRONG["a price"]),
        }
        for what, reference in cases.items():
            with self.subTest(what):
                self.assertTrue(self.check(reference), f"{what} went unnoticed")

    def test_a_reference_that_does_not_answer_is_reported(self):
        problems = check_content.check(self.site.url(), "http://127.0.0.1:9")[0]
        self.assertTrue(problems)


if __name__ == "__main__":
    unittest.main()
