// Staff set the instalment terms; visitors see "from … a month" on the cards and the same
// payment in the model page's calculator, and other choices from its table. Without a
// rate nothing is quoted.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { staffAndVisitor, visit, screenshot } from './browser.mjs';

let browser;
let staff;
let visitor;
before(async () => {
  ({ browser, staff, visitor } = await staffAndVisitor());
});
after(() => browser?.close());

const squeeze = (text) => text.replace(/\s+/g, ' ').trim();
const baht = (text) => Number(text.replace(/[^\d.]/g, ''));

async function savePlan(rate, downPercents, months) {
  await visit(staff, '/backend_setting/main_settings.html');
  await staff.locator('#planRate').fill(rate);
  await staff.locator('#planDown').fill(downPercents);
  await staff.locator('#planMonths').fill(months);
  await Promise.all([staff.waitForLoadState('load'), staff.waitForEvent('framenavigated'), staff.locator('#planSave').click()]);
}

test('the terms staff set are quoted on the cards and worked out in the calculator', async () => {
  await savePlan('12', '0, 25', '12, 36');
  // The example staff see: 50,000 baht, 25% down over 36 months.
  const example = staff.locator('#exampleTable tbody tr').nth(1).locator('td').nth(1);
  assert.equal(baht(await example.innerText()), Math.ceil((37500 + 37500 * 0.12 * 3) / 36));
  await screenshot(staff, 'desktop-instalment_settings');

  await visit(visitor, '/product_motorcycle');
  const card = visitor.locator('[data-card]').filter({ has: visitor.locator('.model-card__monthly') }).first();
  const price = baht(await card.locator('.model-card__price').innerText());
  const from = baht(await card.locator('.model-card__monthly').innerText());
  const financed = price * 0.75;
  assert.equal(from, Math.ceil(Math.round((financed + financed * 0.12 * 3) / 36 * 1e6) / 1e6));

  const href = await card.locator('.model-card__name a').getAttribute('href');
  await visit(visitor, href);
  assert.equal(baht(await visitor.locator('.model-detail__monthly strong').innerText()), from);
  const result = visitor.locator('[data-instalment-result]');
  assert.match(squeeze(await result.innerText()), /× 36 งวด$/);
  assert.equal(baht(await result.locator('strong').innerText()), from, 'the calculator opens on the quoted payment');

  await visitor.locator('#instalmentDown').selectOption('0');
  await visitor.locator('#instalmentMonths').selectOption('12');
  const chosen = visitor.locator('.instalment-table td.is-chosen');
  assert.equal(await chosen.getAttribute('data-down'), '0');
  assert.equal(await chosen.getAttribute('data-months'), '12');
  assert.equal(baht(await result.locator('strong').innerText()), Math.ceil(price * 1.12 / 12 - 1e-6));
  await screenshot(visitor, 'phone-instalment_calculator', { fullPage: false });
});

test('a rate that is no rate is refused, and empty terms stop all estimates', async () => {
  await visit(staff, '/backend_setting/main_settings.html');
  await staff.locator('#planRate').fill('abc');
  await staff.locator('#planSave').click();
  await staff.locator('.toast').filter({ hasText: 'อัตราดอกเบี้ย' }).waitFor();

  await savePlan('', '', '');
  await visit(visitor, '/product_motorcycle');
  assert.equal(await visitor.locator('.model-card__monthly').count(), 0);
  const href = await visitor.locator('[data-card] .model-card__name a').first().getAttribute('href');
  await visit(visitor, href);
  assert.equal(await visitor.locator('[data-instalments]').count(), 0);
  assert.equal(await visitor.locator('.model-detail__monthly').count(), 0);
  await savePlan('15', '0, 10, 20, 30', '12, 24, 36, 48');  // the demo's terms again
});
