// What makes the public pages fast on a phone, checked where it is deterministic: answers
// compressed, assets cached for a year under fingerprinted addresses, pictures offered as
// WebP sized to the screen and holding their place while they load. Lighthouse measures
// the rest (scripts/lighthouse).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, visit, PHONE } from './browser.mjs';

const PUBLIC_PAGES = ['/', '/branches', '/product_motorcycle', '/product_used_motorcycle', '/product_ev', '/product_used_ev'];
// Pictures that come from the back office (and the placeholders that stand in for them).
const STORED_PICTURES = '.promo-card img, .news-card__img, .review-card img, .model-card__img';

let browser;
before(async () => { browser = await launch(); });
after(() => browser?.close());

test('pages are compressed and their assets cached under fingerprinted addresses', async () => {
  const page = await openPage(browser);
  const request = page.context().request;
  for (const path of PUBLIC_PAGES) {
    const html = await request.get(path, { headers: { 'Accept-Encoding': 'br, gzip' } });
    assert.equal(html.status(), 200, path);
    assert.match(html.headers()['content-encoding'] ?? '', /^(br|gzip)$/, `${path} compressed`);
    assert.match(html.headers().vary ?? '', /Accept-Encoding/i, path);
  }
  await visit(page, '/');
  const assets = await page.evaluate(() => [...document.querySelectorAll('link[rel="stylesheet"], script[src]')]
    .map((el) => el.getAttribute('href') ?? el.getAttribute('src')));
  assert.ok(assets.length >= 3, assets.join(' '));
  for (const address of assets) {
    assert.match(address, /\?v=[0-9a-f]{16}$/, `${address} names its fingerprint`);
    const answer = await request.get(address);
    assert.equal(answer.status(), 200, address);
    assert.equal(answer.headers()['cache-control'], 'public, max-age=31536000, immutable', address);
  }
  // Pictures may be replaced under the same name: kept, but checked again before use.
  const picture = await page.locator('.promo-card img').first().getAttribute('src');
  const answer = await request.get(picture);
  assert.equal(answer.headers()['cache-control'], 'no-cache', picture);
  assert.ok(answer.headers().etag, picture);
  await page.context().close();
});

test('pictures come as WebP for the screen, with their size set so nothing moves', async (t) => {
  const page = await openPage(browser, PHONE);
  // Layout shifts once the web font is in: the swap to it moves text (the font is preloaded
  // to keep that short); what is checked here is that pictures arriving move nothing.
  await page.addInitScript(() => {
    window.layoutShift = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        if (!entry.hadRecentInput && window.fontsIn !== undefined && entry.startTime > window.fontsIn) window.layoutShift += entry.value;
      }
    }).observe({ type: 'layout-shift', buffered: true });
    window.addEventListener('load', () => document.fonts.ready.then(() => requestAnimationFrame(() => {
      window.fontsIn = performance.now();
    })));
  });
  for (const path of ['/', '/product_motorcycle']) {
    await t.test(path, async () => {
      await visit(page, path);
      const pictures = await page.locator(STORED_PICTURES).evaluateAll((imgs) => imgs.map((img) => ({
        src: img.getAttribute('src'),
        width: Number(img.getAttribute('width')),
        height: Number(img.getAttribute('height')),
        // The variants are in a <source> of the picture or in the <img>'s srcset; a picture
        // with a single variant names it as its src.
        webp: (img.getAttribute('srcset') || img.parentElement.querySelector('source[type="image/webp"]')?.getAttribute('srcset') || img.getAttribute('src'))
          .split(',').map((c) => c.trim().split(' ')[0]),
      })));
      assert.ok(pictures.length > 3, `${pictures.length} pictures`);
      for (const p of pictures) {
        assert.ok(p.width > 0 && p.height > 0, `${p.src} has its size: ${p.width}×${p.height}`);
        for (const address of p.webp) assert.match(address, /\.\d+w\.webp$/, `${p.src} offers WebP variants`);
      }
      // Every variant offered is there.
      const variants = new Set(pictures.flatMap((p) => p.webp));
      for (const address of variants) {
        const answer = await page.context().request.get(address);
        assert.equal(answer.status(), 200, address);
        assert.equal(answer.headers()['content-type'], 'image/webp', address);
      }
      // Scrolled through the first screens while their pictures load: the phone takes WebP,
      // and nothing shifts.
      await page.evaluate(async () => {
        const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
        for (let screen = 0; screen < 6; screen += 1) {
          window.scrollTo(0, screen * window.innerHeight);
          await pause(150);
        }
        const near = [...document.images].filter((img) => img.getBoundingClientRect().top < 6 * window.innerHeight);
        await Promise.race([Promise.all(near.map((img) => img.decode().catch(() => {}))), pause(5000)]);
      });
      const shown = await page.locator('.promo-card img, .model-card__img').first().evaluate((img) => img.currentSrc);
      assert.match(shown, /\.webp$/, 'the browser took a WebP variant');
      const shift = await page.evaluate(() => window.layoutShift);
      assert.ok(shift < 0.05, `layout shift ${shift}`);
    });
  }
  await page.context().close();
});
