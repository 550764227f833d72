// A visitor searches the catalogue from the menu: a Thai brand name typed without its tone
// mark finds the brand's models, stored in Thai or Latin letters, and leads to a model's
// page; what staff hide leaves the results at once.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { staffAndVisitor, visit, call, tableSearch, screenshot, openPage, PHONE } from './browser.mjs';

let browser;
let staff;
let visitor;
before(async () => {
  ({ browser, staff, visitor } = await staffAndVisitor());
});
after(() => browser?.close());

const resultLinks = (page) => page.locator('.search-page [data-card] .model-card__name a');

test('a Thai brand name without its tone mark finds the brand and leads to a model page', async () => {
  await visit(visitor, '/');
  await visitor.fill('#siteSearch', 'ฮอนดา'); // ฮอนด้า without ้
  await Promise.all([visitor.waitForURL('**/search?q=*'), visitor.press('#siteSearch', 'Enter')]);
  await visitor.waitForLoadState('load');
  assert.equal(await visitor.inputValue('#searchQuery'), 'ฮอนดา');
  const brands = await visitor.locator('.search-page [data-card]').evaluateAll((cards) => cards.map((c) => c.dataset.brand));
  assert.ok(brands.length > 0);
  assert.ok(brands.every((b) => /^(HONDA|ฮอนด้า)$/.test(b)), brands.join(' '));
  assert.match(await visitor.locator('.search-page__count').innerText(), /^พบ \d+ รุ่นที่ตรงกับ “ฮอนดา”/);

  const first = resultLinks(visitor).first();
  const name = (await first.innerText()).trim();
  await Promise.all([visitor.waitForURL(/\/product_[a-z_]+\/[^/]+\/[^/]+$/), first.click()]);
  assert.equal((await visitor.locator('h1').innerText()).trim(), name);
  assert.deepEqual(visitor.problems, []);
});

test('words narrow the results, spaces and letter case do not matter, and no match says so', async () => {
  await visit(visitor, '/search?q=honda');
  const all = await resultLinks(visitor).count();
  await visit(visitor, '/search?q=HONDA%20%20wave');
  const names = await resultLinks(visitor).evaluateAll((as) => as.map((a) => a.textContent.trim()));
  assert.ok(names.length > 0 && names.length <= all);
  assert.ok(names.every((n) => /wave/i.test(n)), names.join(' | '));
  // The best match first: a name that begins with the query comes before one that only holds it.
  await visit(visitor, `/search?q=${encodeURIComponent(names[0])}`);
  assert.equal((await resultLinks(visitor).first().innerText()).trim(), names[0]);

  await visit(visitor, '/search?q=%E0%B9%84%E0%B8%A1%E0%B9%88%E0%B8%A1%E0%B8%B5%E0%B8%A3%E0%B8%B8%E0%B9%88%E0%B8%99%E0%B8%99%E0%B8%B5%E0%B9%89');
  assert.equal(await resultLinks(visitor).count(), 0);
  assert.match(await visitor.locator('.search-page .empty-state h2').innerText(), /^ไม่พบรุ่นที่ตรงกับ/);
  await visit(visitor, '/search');
  assert.equal(await visitor.locator('.search-page .empty-state').count(), 0);
});

test('a model staff hide leaves the results and comes back when shown', async () => {
  await visit(visitor, '/product_motorcycle');
  const card = visitor.locator('[data-card]').first();
  const name = (await card.getAttribute('data-name')).trim();
  const href = await card.locator('.model-card__name a').getAttribute('href');
  const tech = decodeURIComponent(href.split('/').pop());
  const found = async () => {
    await visit(visitor, `/search?q=${encodeURIComponent(name)}`);
    return resultLinks(visitor).evaluateAll((as, h) => as.some((a) => a.getAttribute('href') === h), href);
  };
  assert.equal(await found(), true);

  await visit(staff, '/backend_setting/main_motorcycle_fuel.html');
  await tableSearch(staff, tech);
  const toggle = staff.locator('#catalogueTable tbody tr').filter({ hasText: tech }).first().locator('[data-action="model"]');
  // The search's next index is made beside the one in use, so a change reaches the results
  // within moments rather than on the very next search.
  const becomes = async (expected) => {
    const deadline = Date.now() + 10000;
    while ((await found()) !== expected) {
      assert.ok(Date.now() < deadline, `the results still ${expected ? 'lack' : 'show'} ${href} after 10 s`);
      await visitor.waitForTimeout(100);
    }
  };
  await call(staff, '/api/update_model_status', () => toggle.click());
  await becomes(false);
  await call(staff, '/api/update_model_status', () => toggle.click());
  await becomes(true);
});

test('the search on a phone: from the menu to the results', async () => {
  const phone = await openPage(browser, PHONE);
  await visit(phone, '/');
  await phone.locator('.navbar-toggler').click();
  await phone.locator('#mainNav.show').waitFor();
  await phone.fill('#siteSearch', 'yamaha');
  await Promise.all([phone.waitForURL('**/search?q=yamaha'), phone.locator('.navbar-search button').click()]);
  await phone.waitForLoadState('load');
  assert.ok((await resultLinks(phone).count()) > 0);
  await screenshot(phone, 'phone-search');
  assert.deepEqual(phone.problems, []);
  await phone.context().close();
});
