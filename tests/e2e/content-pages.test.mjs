// What staff publish reaches visitors: a news item opened from the home page shows every
// part with its picture, the lists page through older entries, a promotion opens as a page
// of its own, and an entry staff close is gone from its address.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { staffAndVisitor, visit, screenshot } from './browser.mjs';

let browser;
let staff;
let visitor;
before(async () => {
  ({ browser, staff, visitor } = await staffAndVisitor());
});
after(() => browser?.close());

const squeeze = (text) => text.replace(/\s+/g, ' ').trim();

// A row of the site's database, as the sqlite3 shell prints it (fields split by \x1f).
function row(sql) {
  const out = execFileSync('sqlite3', ['-separator', '\x1f', path.join(process.env.DB_DIR, 'CONFIG.db'), sql], { encoding: 'utf8' });
  return out.replace(/\n$/, '').split('\x1f');
}

test('a news item opened from the home page shows every part and picture in order', async () => {
  await visit(visitor, '/');
  const link = visitor.locator('#news .news-card__title a').first();
  const href = await link.getAttribute('href');
  await Promise.all([visitor.waitForURL(`**${href}`), link.click()]);
  await visitor.waitForLoadState('load');
  const id = href.split('/').pop();
  const [name, ...parts] = row(`SELECT PN_NAME, PN_IMG_1, PN_ALLDETAIL_1, PN_IMG_2, PN_ALLDETAIL_2, PN_IMG_3, PN_ALLDETAIL_3,
    PN_IMG_4, PN_ALLDETAIL_4 FROM NEWPXR_PROMOTION_NEWS WHERE PN_ID = ${Number(id)}`);
  assert.equal(squeeze(await visitor.locator('h1').innerText()), squeeze(name));
  const expected = [];
  for (let i = 0; i < 4; i += 1) {
    const [image, text] = [parts[2 * i].trim(), parts[2 * i + 1]];
    if (image || text.trim()) expected.push({ image: image ? `/images/news/${image}` : '', text: squeeze(text) });
  }
  const shown = await visitor.locator('.article__part').evaluateAll((sections) => sections.map((s) => ({
    image: s.querySelector('img')?.getAttribute('src') ?? '',
    text: (s.querySelector('.article__text')?.textContent ?? '').replace(/\s+/g, ' ').trim(),
  })));
  assert.deepEqual(shown, expected);
  assert.ok(expected.length >= 2, 'the demo item has more than one part');
  // Every picture loads.
  for (const img of await visitor.locator('.article__part img').all()) {
    await img.scrollIntoViewIfNeeded();
    assert.ok(await img.evaluate((i) => i.complete && i.naturalWidth > 0), await img.getAttribute('src'));
  }
  assert.match(await visitor.locator('.article__head time').innerText(), /\d{4} เวลา \d\d:\d\d น\./);
  await screenshot(visitor, 'phone-news_item');
});

test('the news list pages through older news, twelve a page, newest first', async () => {
  await visit(visitor, '/news');
  const first = await visitor.locator('.news-card__title a').evaluateAll((as) => as.map((a) => a.getAttribute('href')));
  assert.equal(first.length, 12);
  const ids = first.map((h) => Number(h.split('/').pop()));
  assert.deepEqual(ids, [...ids].sort((a, b) => b - a), 'newest first');
  await Promise.all([visitor.waitForURL('**/news?page=2'), visitor.locator('.list-paging a[rel="next"]').click()]);
  const second = await visitor.locator('.news-card__title a').evaluateAll((as) => as.map((a) => a.getAttribute('href')));
  assert.ok(second.length >= 1);
  assert.ok(Number(second[0].split('/').pop()) < ids[ids.length - 1], 'page 2 goes on where page 1 ends');
  assert.match(await visitor.locator('.list-paging [aria-current="page"]').innerText(), /หน้า 2 จาก \d/);
  await Promise.all([visitor.waitForURL('**/news?page=1'), visitor.locator('.list-paging a[rel="prev"]').click()]);
  assert.equal(await visitor.locator('.news-card__title a').first().getAttribute('href'), first[0]);
  // A page past the last shows the last; a page that is no number the first.
  await visit(visitor, '/news?page=999');
  assert.equal(await visitor.locator('.list-paging a[rel="next"]').count(), 0);
  await visit(visitor, '/news?page=abc');
  assert.equal(await visitor.locator('.news-card__title a').first().getAttribute('href'), first[0]);
});

test('a promotion opens as a page of its own and is gone once staff close it', async () => {
  await visit(visitor, '/');
  const card = visitor.locator('#promotions a.promo-card').first();
  const href = await card.getAttribute('href');
  assert.match(href, /^\/promotions\/\d+$/);
  await Promise.all([visitor.waitForURL(`**${href}`), card.click()]);
  const title = squeeze(await visitor.locator('h1').innerText());
  assert.ok(title.length > 0);
  assert.ok(await visitor.locator('.article__figure img').evaluate((i) => i.complete && i.naturalWidth > 0));

  const id = Number(href.split('/').pop());
  const reply = await staff.context().request.post('/api/promotion/toggle-status', { data: { id, status: 'C' } });
  assert.equal(reply.status(), 200);
  const closed = await visitor.goto(href);
  assert.equal(closed.status(), 404);
  assert.match(await visitor.locator('h1').innerText(), /ไม่พบ/);
  visitor.problems.length = 0;  // the 404 answer was asked for
  await visit(visitor, '/promotions');
  assert.equal(await visitor.locator(`a.promo-card[href="${href}"]`).count(), 0);
  await staff.context().request.post('/api/promotion/toggle-status', { data: { id, status: 'O' } });
});

test('the video reviews list shows each shown review, playable in place', async () => {
  await visit(visitor, '/reviews');
  const cards = visitor.locator('.review-card');
  assert.ok((await cards.count()) >= 1);
  const shown = Number(row("SELECT COUNT(*) FROM NEWPXR_PRODUCT_REVIEW WHERE PR_STATUS = 'O'")[0]);
  assert.equal(await cards.count(), Math.min(shown, 12));
  const play = visitor.locator('.review-card button[data-yt-id]').first();
  await play.click();
  await visitor.locator('.review-card iframe').first().waitFor();
  assert.match(await visitor.locator('.review-card iframe').first().getAttribute('src'), /youtube/);
});

test('review thumbnails come from the site itself, sized for the screen: the visitor reaches YouTube only to play', async () => {
  const youtube = [];
  const watch = (request) => { if (/youtube\.com|ytimg\.com|googlevideo\.com/.test(request.url())) youtube.push(request.url()); };
  visitor.on('request', watch);
  await visitor.goto('/reviews');
  const thumbs = visitor.locator('.review-card button[data-yt-id] img');
  assert.ok((await thumbs.count()) >= 1);
  const thumb = thumbs.first();
  await thumb.scrollIntoViewIfNeeded();
  await visitor.waitForFunction((img) => img.complete && img.naturalWidth > 0, await thumb.elementHandle());
  const id = await visitor.locator('.review-card button[data-yt-id]').first().getAttribute('data-yt-id');
  // The site's copy of the thumbnail once the server has made it, the site's picture before.
  assert.match(await thumb.getAttribute('src'), new RegExp(`^/images/(page4\\.jpg|video-${id}\\.jpg)$`));
  assert.match(await thumb.evaluate((img) => img.currentSrc), /\/images\/(page4|video-[\w-]{11})\.jpg\.\d+w\.webp$/);
  assert.ok(Number(await thumb.getAttribute('width')) > 0 && Number(await thumb.getAttribute('height')) > 0);
  visitor.off('request', watch);
  assert.deepEqual(youtube, []);
});
