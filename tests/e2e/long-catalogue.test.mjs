// A long fuel catalogue comes with its first families; the others follow when the visitor
// scrolls towards them, filters or follows a category link, and the page then holds what
// the whole list (?part=all) holds, in the same places. Without a script, or when the rest
// cannot be fetched, a link leads to the whole list.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, visit, wholeCatalogue, baseURL, PHONE } from './browser.mjs';

const PAGE = '/product_motorcycle';

let browser;
before(async () => { browser = await launch(); });
after(() => browser?.close());

// Every card as "section|family|model page", in page order.
const placedCards = (page) => page.locator('[data-card]').evaluateAll((cards) => cards.map((c) => [
  c.closest('[data-section]').id,
  c.closest('[data-family]').querySelector('.family-group__title').textContent.trim(),
  c.querySelector('.model-card__name a').getAttribute('href'),
].join('|')));

const restRequests = (page) => {
  const asked = [];
  page.on('request', (r) => { if (r.url().includes('part=rest')) asked.push(r.url()); });
  return asked;
};

async function wholeList(page) {
  await visit(page, `${PAGE}?part=all`);
  assert.equal(await page.locator('[data-catalogue]').getAttribute('data-rest'), '');
  return placedCards(page);
}

test('the rest of a long catalogue comes as the visitor scrolls, each card in its place', async () => {
  const page = await openPage(browser, PHONE);
  const all = await wholeList(page);
  assert.ok(all.length > 100, `a long catalogue: ${all.length} cards`);

  const asked = restRequests(page);
  await visit(page, PAGE);
  const first = await placedCards(page);
  assert.ok(first.length > 0 && first.length < all.length / 2, `${first.length} of ${all.length} cards first`);
  assert.deepEqual(first, all.slice(0, first.length), 'the first cards are the whole list’s first');
  // Every category of the whole list has its heading and link already.
  const sections = [...new Set(all.map((c) => c.split('|')[0]))];
  assert.deepEqual(await page.locator('[data-section]').evaluateAll((s) => s.map((e) => e.id)), sections);
  assert.deepEqual(asked, [], 'nothing more is fetched before the visitor scrolls');
  // The sections still empty say that their models are coming.
  assert.equal(await page.locator('[data-catalogue][data-loading]').count(), 1);

  await wholeCatalogue(page);
  assert.equal(asked.length, 1);
  assert.deepEqual(await placedCards(page), all);
  assert.equal(await page.locator('[data-rest-failed]').isVisible(), false);
  assert.equal(await page.locator('[data-catalogue][data-loading]').count(), 0);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('a brand whose models come later, asked for in the address, shows all of them', async () => {
  const page = await openPage(browser);
  const all = await wholeList(page);
  const brandOf = async () => page.locator('[data-card]').evaluateAll((cards) => cards.map((c) => c.dataset.brand.trim()));
  const allBrands = await brandOf();
  await visit(page, PAGE);
  const firstBrands = new Set(await brandOf());
  const later = allBrands.find((b) => !firstBrands.has(b));
  assert.ok(later, 'a brand with no model among the first cards');

  await visit(page, `${PAGE}?brand=${encodeURIComponent(later)}`);
  await page.waitForSelector('[data-catalogue][data-complete]', { state: 'attached' });
  const shown = await page.locator('[data-card]:visible').evaluateAll((cards) => cards.map((c) => c.dataset.brand.trim()));
  assert.equal(shown.length, allBrands.filter((b) => b === later).length);
  assert.ok(shown.every((b) => b === later), shown.join(' '));
  assert.equal(await page.locator('[data-no-match]').isVisible(), false);
  assert.match(await page.locator('[data-result-note]').innerText(), new RegExp(`จากทั้งหมด ${all.length.toLocaleString('th-TH')} รุ่น`));
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('a category link and a typed name bring the rest at once', async () => {
  const page = await openPage(browser, PHONE);
  const all = await wholeList(page);
  const last = page.locator('[data-card]').last();
  const [lastName, lastModel] = [await last.getAttribute('data-name'), await last.locator('.model-card__name a').getAttribute('href')];
  const lastSection = all.at(-1).split('|')[0];

  await visit(page, PAGE);
  await page.locator(`[data-section-link="${lastSection}"]`).click();
  await page.waitForSelector('[data-catalogue][data-complete]', { state: 'attached' });
  assert.equal(await page.locator('[data-card]').count(), all.length);

  await visit(page, PAGE);
  assert.equal(await page.locator(`[data-card] a[href="${lastModel}"]`).count(), 0);
  await page.fill('[data-model-search]', lastName);
  await page.waitForSelector('[data-catalogue][data-complete]', { state: 'attached' });
  assert.equal(await page.locator(`[data-card]:visible a[href="${lastModel}"]`).count(), 1);
  assert.ok(await page.locator('[data-card]:visible').count() < all.length);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('when the rest cannot come, and without a script, a link leads to the whole list', async () => {
  const page = await openPage(browser);
  const count = (await wholeList(page)).length;
  await page.route('**/*part=rest*', (route) => route.fulfill({ status: 503, body: '' }));
  await visit(page, PAGE);
  await page.fill('[data-model-search]', 'a');
  await page.waitForSelector('[data-catalogue][data-complete]', { state: 'attached' });
  const fallback = page.locator('[data-rest-failed] a');
  assert.equal(await fallback.isVisible(), true);
  await Promise.all([page.waitForURL(/part=all/), fallback.click()]);
  assert.equal(await page.locator('[data-card]').count(), count);
  await page.context().close();

  const noScript = await browser.newContext({ baseURL, javaScriptEnabled: false });
  const plain = await noScript.newPage();
  await plain.goto(PAGE, { waitUntil: 'load' });
  assert.ok(await plain.locator('[data-card]').count() < count);
  const whole = plain.locator('.catalogue-more:not([data-rest-failed]) a[href="?part=all"]');
  assert.equal(await whole.isVisible(), true);
  await Promise.all([plain.waitForURL(/part=all/), whole.click()]);
  assert.equal(await plain.locator('[data-card]').count(), count);
  await noScript.close();
});
