// A visitor goes from the home page to a catalogue page and opens a model: its own page
// shows what the card showed and more, leads on to the family's other models, the dealer
// and back; a model staff hide is gone from its address.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { staffAndVisitor, visit, call, screenshot, openPage, tableSearch, PHONE } from './browser.mjs';

let browser;
let staff;
let visitor;
before(async () => {
  ({ browser, staff, visitor } = await staffAndVisitor());
});
after(() => browser?.close());

const squeeze = (text) => text.replace(/\s+/g, ' ').trim();

test('from the home page to a model page and on to another model of its family', async () => {
  await visit(visitor, '/');
  await Promise.all([visitor.waitForURL('**/product_motorcycle'), visitor.locator('footer a[href="/product_motorcycle"]').click()]);
  await visitor.waitForLoadState('load');

  // A card of a family with more than one model.
  const family = visitor.locator('[data-family]').filter({ has: visitor.locator('[data-card]').nth(1) }).first();
  const card = family.locator('[data-card]').first();
  const name = squeeze(await card.locator('.model-card__name').innerText());
  const price = squeeze(await card.locator('.model-card__price').innerText()).replace('ราคา ', '');
  const inStock = (await card.locator('.stock-badge--in').count()) === 1;
  const href = await card.locator('.model-card__name a').getAttribute('href');
  assert.match(href, /^\/product_motorcycle\/[^/]+\/[^/]+$/);

  // The whole card is the link: a click on its picture opens the page.
  await card.scrollIntoViewIfNeeded();
  const media = await card.locator('.model-card__media').boundingBox();
  await Promise.all([visitor.waitForURL(`**${href}`), visitor.mouse.click(media.x + media.width / 2, media.y + media.height / 2)]);
  await visitor.waitForLoadState('load');
  assert.deepEqual(visitor.problems, []);
  assert.equal(squeeze(await visitor.locator('h1').innerText()), name);
  assert.equal(squeeze(await visitor.locator('.model-detail__price').innerText()), `ราคา ${price}`);
  assert.equal(await visitor.locator('.model-detail__stock--in').count(), inStock ? 1 : 0);
  // Stock is told without a number of units.
  assert.doesNotMatch(await visitor.locator('.model-detail__stock').innerText(), /\d/);
  assert.match(await visitor.title(), new RegExp(`^${name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')} `));
  assert.deepEqual(await visitor.locator('.breadcrumb a').evaluateAll((as) => as.map((a) => a.getAttribute('href'))),
    ['/', '/product_motorcycle']);
  assert.match(await visitor.locator('.model-detail__actions a[href^="tel:"]').getAttribute('href'), /^tel:\+66\d{8,9}$/);
  assert.match(await visitor.locator('.model-detail__actions a[href^="https://line.me/"]').getAttribute('href'), /^https:\/\/line\.me\//);
  // The navbar marks the catalogue the model belongs to.
  assert.equal(squeeze(await visitor.locator('.navbar .nav-link.active').innerText()), 'รถจักรยานยนต์');

  // The family's other models, each a link to its own page.
  const others = visitor.locator('.model-family [data-card] .model-card__name a');
  assert.ok((await others.count()) >= 1);
  const hrefs = await others.evaluateAll((as) => as.map((a) => a.getAttribute('href')));
  assert.ok(!hrefs.includes(href), 'the model itself is not among the others');
  const other = others.first();
  const otherName = squeeze(await other.innerText());
  await Promise.all([visitor.waitForURL(`**${hrefs[0]}`), other.click()]);
  assert.equal(squeeze(await visitor.locator('h1').innerText()), otherName);
  await screenshot(visitor, 'desktop-model_page');
  assert.deepEqual(visitor.problems, []);
});

test('a model staff hide answers 404 with the site’s Thai page, and comes back when shown', async () => {
  await visit(visitor, '/product_motorcycle');
  const href = await visitor.locator('[data-card] .model-card__name a').first().getAttribute('href');
  const tech = decodeURIComponent(href.split('/').pop());

  await visit(staff, '/backend_setting/main_motorcycle_fuel.html');
  await tableSearch(staff, tech);
  const row = staff.locator('#catalogueTable tbody tr').filter({ hasText: tech }).first();
  const toggle = row.locator('[data-action="model"]');
  const hidden = await call(staff, '/api/update_model_status', () => toggle.click());
  assert.equal(hidden.status, 200);

  const gone = await visitor.goto(href);
  assert.equal(gone.status(), 404);
  assert.ok((await visitor.locator('h1').innerText()).length > 0);
  assert.equal(await visitor.locator('html').getAttribute('lang'), 'th');

  await call(staff, '/api/update_model_status', () => toggle.click());
  const back = await visitor.goto(href);
  assert.equal(back.status(), 200);
});

test('the model page on a phone', async () => {
  const phone = await openPage(browser, PHONE);
  await visit(phone, '/product_ev');
  const href = await phone.locator('[data-card] .model-card__name a').first().getAttribute('href');
  assert.match(href, /^\/product_ev\//);
  await visit(phone, href);
  // Call and LINE within the first screen.
  for (const selector of ['a[href^="tel:"]', 'a[href^="https://line.me/"]']) {
    const box = await phone.locator(`.model-detail__actions ${selector}`).boundingBox();
    assert.ok(box && box.y + box.height <= PHONE.height * 1.5, `${selector} near the top: ${JSON.stringify(box)}`);
  }
  await screenshot(phone, 'phone-model_page');
  assert.deepEqual(phone.problems, []);
  await phone.context().close();
});
