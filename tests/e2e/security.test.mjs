// The site's security headers as a browser meets them: every public and back-office page
// (and what their scripts do: a video played, a review's preview, a dialog) loads with no
// breach of its Content-Security-Policy, every answer names its policies, and another
// site cannot show a page in a frame.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { baseURL, launch, openPage, visit, login, assertClean } from './browser.mjs';

const HEADERS = {
  'x-frame-options': 'SAMEORIGIN',
  'x-content-type-options': 'nosniff',
  'referrer-policy': 'strict-origin-when-cross-origin',
};
const POLICY = /default-src 'self'; script-src 'self'; style-src 'self';.*frame-ancestors 'self'/;

let browser;
let addresses;
before(async () => {
  browser = await launch();
  // A model, a news item and a promotion of the demo, as the sitemap names them.
  const sitemap = await (await fetch(`${baseURL}/sitemap.xml`)).text();
  const first = (pattern) => new URL(sitemap.match(pattern)[1]).pathname;
  addresses = {
    model: first(/<loc>([^<]*\/product_motorcycle\/[^<]+)<\/loc>/),
    news: first(/<loc>([^<]*\/news\/\d+)<\/loc>/),
    promotion: first(/<loc>([^<]*\/promotions\/\d+)<\/loc>/),
  };
});
after(() => browser?.close());

// The policies travel with the answer; the page's own scripts then run (or break) under them.
async function visitWithPolicy(page, path) {
  const response = await visit(page, path);
  const headers = await response.allHeaders();
  for (const [name, value] of Object.entries(HEADERS)) assert.equal(headers[name], value, `${path}: ${name}`);
  assert.match(headers['content-security-policy'] ?? '', POLICY, path);
  return response;
}

// Violation events are sent as tasks after the breach: give them a turn before looking.
async function settle(page) {
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
}

test('every public page loads without a breach of its policy', async (t) => {
  const page = await openPage(browser);
  const paths = ['/', '/branches', '/product_motorcycle', '/product_used_motorcycle', '/product_ev', '/product_used_ev',
    addresses.model, '/news', addresses.news, '/promotions', addresses.promotion, '/reviews', '/search?q=honda',
    '/enquiry', '/privacy'];
  for (const path of paths) {
    await t.test(path, async () => {
      await visitWithPolicy(page, path);
      if (path === '/branches') {
        await page.selectOption('#province', { index: 1 });
        await page.locator('#branchStatus[data-kind="done"]').waitFor();
      }
      await settle(page);
      assertClean(page, path);
    });
  }
  await t.test('the 404 page', async () => {
    const response = await page.goto('/no-such-page', { waitUntil: 'load' });
    assert.equal(response.status(), 404);
    assert.match((await response.allHeaders())['content-security-policy'] ?? '', POLICY);
    await settle(page);
    assert.deepEqual(page.problems.filter((p) => !p.includes('/no-such-page')), []);
    page.problems.length = 0;
  });
  await page.context().close();
});

test('a video review plays in YouTube’s frame on the home page and the reviews list', async () => {
  const page = await openPage(browser);
  for (const path of ['/', '/reviews']) {
    await visitWithPolicy(page, path);
    const play = page.locator('button[data-yt-id]').first();
    await play.scrollIntoViewIfNeeded();
    await play.click();
    const frame = page.locator('iframe[src*="youtube-nocookie.com/embed/"]').first();
    await frame.waitFor();
    await settle(page);
    assertClean(page, `${path}: the player`);
  }
  await page.context().close();
});

test('every back-office page, a dialog and a review’s preview load without a breach of their policy', async (t) => {
  const page = await openPage(browser);
  await login(page);
  const paths = ['/backend_setting/main.html', '/backend_setting/main_motorcycle_fuel.html',
    '/backend_setting/main_used_motorcycle_fuel.html', '/backend_setting/main_motorcycle_ev.html',
    '/backend_setting/main_used_motorcycle_ev.html', '/backend_setting/main_promotion.html',
    '/backend_setting/main_news.html', '/backend_setting/main_product_review.html', '/backend_setting/main_enquiry.html',
    '/backend_setting/main_settings.html'];
  for (const path of paths) {
    await t.test(path, async () => {
      await visitWithPolicy(page, path);
      await settle(page);
      assertClean(page, path);
    });
  }
  await t.test('the news dialog', async () => {
    await visitWithPolicy(page, '/backend_setting/main_news.html');
    await page.locator('[data-action="create"]').click();
    await page.locator('#newsModal.show').waitFor();
    await settle(page);
    assertClean(page, 'the news dialog');
  });
  await t.test('a review’s preview picture from YouTube', async () => {
    await visitWithPolicy(page, '/backend_setting/main_product_review.html');
    const thumb = page.locator('[data-video-thumb] img[src^="https://i.ytimg.com/"]').first();
    await thumb.waitFor({ state: 'attached' });
    await page.waitForFunction((img) => img.complete && img.naturalWidth > 0, await thumb.elementHandle());
    await settle(page);
    assertClean(page, 'the review list with its previews');
  });
  await page.context().close();
});

test('another site cannot show the enquiry form or the back office in a frame', async () => {
  // Another origin on the same machine: a page of the internet may not frame a local
  // address at all (the browser's local network checks), which would prove nothing.
  const other = createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end(`<!DOCTYPE html><title>other</title>
      <iframe name="enquiry" src="${baseURL}/enquiry"></iframe>
      <iframe name="office" src="${baseURL}/backend_setting/index.html"></iframe>`);
  });
  await new Promise((resolve) => other.listen(0, '127.0.0.1', resolve));
  const page = await openPage(browser);
  const otherURL = `http://127.0.0.1:${other.address().port}/`;
  await page.route(otherURL, (route) => route.continue());  // past the stand-ins for other hosts
  try {
    const framed = [];
    page.on('response', (res) => {
      if (res.url().startsWith(baseURL) && res.request().resourceType() === 'document') framed.push(res.url());
    });
    await page.goto(otherURL, { waitUntil: 'load' });
    // The site answered both, and the browser showed neither.
    assert.equal(framed.length, 2, framed.join(' '));
    for (const name of ['enquiry', 'office']) {
      const frame = page.frame({ name });
      assert.ok(frame, name);
      assert.ok(!frame.url().startsWith(baseURL), `${name}: shown at ${frame.url()}`);
    }
  } finally {
    await page.context().close();
    other.close();
  }
});
