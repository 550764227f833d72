// A staff member curates the new fuel catalogue in the back office and checks the public
// page after each change: hides and shows a family, moves models to another category in
// one go, and gives a model its picture.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { staffAndVisitor, visit, wholeCatalogue, call, confirmDialog, tableSearch, textBecomes, valueBecomes, checkedBecomes } from './browser.mjs';
import { pngFile } from './lib/png.mjs';

const ADMIN = '/backend_setting/main_motorcycle_fuel.html';
const PUBLIC = '/product_motorcycle';
const SECTION_OF_TYPE = { A: 'cat-automatic', F: 'cat-family', S: 'cat-sport', 'MN-S': 'cat-minisport', 'SM-S': 'cat-semisport' };

let browser;
let staff;
let visitor;
before(async () => {
  ({ browser, staff, visitor } = await staffAndVisitor());
  await visit(staff, ADMIN);
});
after(() => browser?.close());

// Every card of the public page: brand, model name, family, category section, picture.
async function publicCards() {
  await visit(visitor, PUBLIC);
  await wholeCatalogue(visitor);
  return visitor.locator('[data-card]').evaluateAll((cards) => cards.map((c) => {
    const img = c.querySelector('img.model-card__img');
    return {
      brand: c.dataset.brand.trim(),
      name: c.dataset.name,
      family: c.closest('[data-family]').querySelector('.family-group__title').textContent.trim(),
      section: c.closest('[data-section]').id,
      img: new URL(img.src).pathname,
      placeholder: img.classList.contains('model-card__img--placeholder'),
    };
  }));
}
const key = (c) => `${c.brand}|${c.name}`;

// The back-office row of one model, brought into view with the table's search.
async function adminRow({ brand, name }) {
  await tableSearch(staff, name);
  const rows = staff.locator(`#catalogueTable tbody tr[data-model="${name}"]`)
    .filter({ has: staff.locator('td', { hasText: brand }) });
  assert.equal(await rows.count(), 1, `one row for ${brand} ${name}`);
  return rows;
}

test('hiding a family takes its models off the public page; showing it brings them back', async () => {
  const before = await publicCards();
  assert.ok(before.length > 20, 'the demo shows new fuel models');
  const first = before[0];
  const family = before.filter((c) => c.family === first.family && c.brand === first.brand);
  assert.ok(family.length >= 1);

  // The family's switch shows on its first row only; the others say the family decides.
  await tableSearch(staff, first.family);
  const visibleSwitches = await staff.locator('#catalogueTable tbody tr').evaluateAll((trs, { brand, family }) => trs
    .filter((tr) => tr.cells[2].innerText.split('\n')[0].trim() === brand && tr.cells[3].innerText.split('\n')[0].trim() === family)
    .map((tr) => tr.querySelector('[data-action="family"]').checkVisibility()), { brand: first.brand, family: first.family });
  assert.equal(visibleSwitches.filter(Boolean).length, 1, `one family switch among ${visibleSwitches.length} rows`);
  assert.equal(visibleSwitches[0], true);

  const row = await adminRow(first);
  const familySwitch = row.locator('[data-action="family"]');
  assert.equal(await familySwitch.isChecked(), true);
  // Hiding a whole family asks first; saying no changes nothing.
  await familySwitch.click();
  assert.match(await staff.locator('#confirmMessage').innerText(), new RegExp(`ซ่อนกลุ่มรุ่น .+ ทั้ง \\d+ รุ่นจากหน้าเว็บ`));
  await staff.locator('#confirmModal.show [data-bs-dismiss="modal"]').first().click();
  await staff.locator('#confirmModal').waitFor({ state: 'hidden' });
  await checkedBecomes(familySwitch, true);
  const hidden = await call(staff, '/api/update_family_status', async () => {
    await familySwitch.click();
    await confirmDialog(staff);
  });
  assert.deepEqual(hidden.body, { success: true });
  assert.equal(await familySwitch.isChecked(), false);
  await textBecomes(row.locator('[data-web-badge]'), 'ไม่แสดง');

  const withoutFamily = await publicCards();
  assert.deepEqual(withoutFamily.filter((c) => family.some((f) => key(f) === key(c))), []);
  assert.equal(withoutFamily.length, before.length - family.length);

  const shown = await call(staff, '/api/update_family_status', () => familySwitch.click());
  assert.deepEqual(shown.body, { success: true });
  await textBecomes(row.locator('[data-web-badge]'), 'แสดง');
  const again = await publicCards();
  assert.deepEqual(again.map(key).sort(), before.map(key).sort());
  assert.deepEqual(staff.problems, []);
});

test('a type given to selected models in one go moves them to that category; one model is moved back alone', async () => {
  const cards = await publicCards();
  // Two models of one family in a type's category other than sport.
  const from = cards.find((c) => c.section !== SECTION_OF_TYPE.S && Object.values(SECTION_OF_TYPE).includes(c.section)
    && cards.filter((o) => o.family === c.family && o.brand === c.brand).length >= 2);
  assert.ok(from, 'a family with two models outside the sport category');
  const chosen = cards.filter((c) => c.family === from.family && c.brand === from.brand).slice(0, 2);

  let originalType;
  for (const card of chosen) {
    const row = await adminRow(card);
    originalType ??= (await row.getAttribute('data-pt')).trim();
    await row.locator('.row-select').check();
  }
  assert.equal((await staff.locator('#bulkCount').innerText()).trim(), 'เลือก 2 รายการ');
  await staff.selectOption('#bulkType', 'S');
  await staff.click('[data-bulk="type"]');
  assert.match(await staff.locator('#confirmMessage').innerText(), /กำหนดประเภท “สปอร์ต” ให้ 2 รุ่นที่เลือก/);
  const assigned = await call(staff, '/api/bulk_update_product_type', () => confirmDialog(staff));
  assert.deepEqual(assigned.body, { success: true });
  for (const card of chosen) {
    await valueBecomes((await adminRow(card)).locator('[data-action="type"]'), 'S');
  }

  const after = await publicCards();
  for (const card of chosen) {
    const moved = after.filter((c) => key(c) === key(card));
    assert.deepEqual(moved.map((c) => [c.section, c.family]), [[SECTION_OF_TYPE.S, card.family]], card.name);
  }
  assert.equal(after.length, cards.length);
  await staff.click('[data-clear-selection]');
  assert.equal(await staff.locator('#bulkBar').isHidden(), true);

  // The type of one model, chosen in its own row.
  const select = (await adminRow(chosen[0])).locator('[data-action="type"]');
  const single = await call(staff, '/api/update_product_type', () => select.selectOption(originalType));
  assert.deepEqual(single.body, { success: true });
  const back = (await publicCards()).filter((c) => key(c) === key(chosen[0]));
  assert.deepEqual(back.map((c) => c.section), [from.section]);
  assert.deepEqual(staff.problems, []);
});

test('an uploaded picture appears on the model card of the public page', async () => {
  const cards = await publicCards();
  const card = cards.find((c) => c.placeholder) ?? cards[0];
  const row = await adminRow(card);
  const model = await row.evaluate((tr) => ({ ...tr.dataset }));

  await row.locator('[data-action="upload"]').click();
  await staff.locator('#uploadModal.show').waitFor();
  assert.match(await staff.locator('#uploadModel').innerText(), new RegExp(card.name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')));
  await staff.setInputFiles('#uploadFile', pngFile('รูปรถ ใหม่.png', [230, 120, 20], 360, 270));
  await staff.locator('#uploadPreview').waitFor();
  const uploaded = await call(staff, '/api/upload_product_image', () => staff.click('#uploadSubmit'));
  await staff.locator('#uploadModal').waitFor({ state: 'hidden' });

  const expected = `pd_${model.brand.trim()}_${model.serie.trim()}_${model.fml.trim()}_${model.tech.trim()}_${model.model.trim()}.png`
    .replace(/ /g, '_').replace(/[\\/:*?"<>|]/g, '_');
  assert.deepEqual(uploaded.body, { status: 'success', filename: expected });
  const thumb = row.locator('img.thumb');
  assert.equal(new URL(await thumb.getAttribute('src'), 'http://x').pathname, `/images/${encodeURIComponent(expected)}`);

  const after = (await publicCards()).find((c) => key(c) === key(card));
  // The card names the stored picture, or its only WebP variant.
  assert.equal(decodeURIComponent(after.img).replace(/\.\d+w\.webp$/, ''), `/images/${expected}`);
  assert.equal(after.placeholder, false);
  // Cards load their pictures when they come into view.
  const picture = visitor.locator(`[data-card][data-name="${card.name}"] img.model-card__img`).first();
  await picture.scrollIntoViewIfNeeded();
  await visitor.waitForFunction((img) => img.complete && img.naturalWidth > 0, await picture.elementHandle());
  // The card shows a WebP variant of the stored picture, which is 360 pixels wide.
  assert.equal(decodeURIComponent(new URL(await picture.evaluate((img) => img.currentSrc)).pathname), `/images/${expected}.360w.webp`);
  assert.equal(await picture.evaluate(async (img) => {
    const stored = new Image();
    stored.src = img.src;
    await stored.decode();
    return stored.naturalWidth;
  }), 360);
  assert.deepEqual(staff.problems, []);
  assert.deepEqual(visitor.problems, []);
});

test('a bulk action reaches every row the filter leaves, on all pages of the table; keyboard focus stays on a switch', async () => {
  const cards = await publicCards();
  await tableSearch(staff, '');
  // The shown models of a brand with more of them than one page of the table holds.
  await staff.selectOption('#filterVisibility', 'shown');
  const brands = await staff.locator('#filterBrand option').evaluateAll((os) => os.map((o) => o.value).filter(Boolean));
  const matching = () => staff.locator('#catalogueTable').evaluate((t) => window.DataTable.Api(t).rows({ search: 'applied' }).count());
  let brand;
  let total = 0;
  for (const name of brands) {
    await staff.selectOption('#filterBrand', name);
    total = await matching();
    if (total > 25) { brand = name; break; }
  }
  assert.ok(brand, 'a brand with more than 25 shown models');
  assert.equal(cards.filter((c) => c.brand === brand.trim()).length, total);
  assert.ok(await staff.locator('#catalogueTable tbody tr').count() < total, 'some of its rows are on later pages');

  await staff.locator('#selectAll').check();
  assert.equal((await staff.locator('#bulkCount').innerText()).trim(), `เลือก ${total.toLocaleString('th-TH')} รายการ`);
  await staff.click('[data-bulk="model"][data-status="C"]');
  const hidden = await call(staff, '/api/bulk_update_model_status', () => confirmDialog(staff));
  assert.deepEqual(hidden.body, { success: true });
  assert.equal(hidden.request.products.length, total);
  assert.deepEqual((await publicCards()).filter((c) => c.brand === brand.trim()), []);
  // None of the brand's models is left under "shown"; on the last page of all of them,
  // drawn only now, every row says so.
  assert.equal(await matching(), 0);
  await staff.selectOption('#filterVisibility', '');
  await staff.locator('.dt-paging [data-dt-idx="last"]').click();
  for (const badge of await staff.locator('#catalogueTable tbody [data-web-badge]').all()) assert.equal((await badge.innerText()).trim(), 'ไม่แสดง');

  // The selection outlives the filter: showing it again brings back exactly those models.
  await staff.click('[data-bulk="model"][data-status="O"]');
  const shown = await call(staff, '/api/bulk_update_model_status', () => confirmDialog(staff));
  assert.deepEqual(shown.body, { success: true });
  await staff.click('[data-clear-selection]');
  await staff.selectOption('#filterBrand', '');
  assert.deepEqual((await publicCards()).map(key).sort(), cards.map(key).sort());

  // A switch changed with the keyboard keeps the focus, though the table is drawn again.
  const row = await adminRow(cards[0]);
  const modelSwitch = row.locator('[data-action="model"]');
  await modelSwitch.focus();
  await call(staff, '/api/update_model_status', () => staff.keyboard.press('Space'));
  await textBecomes(row.locator('[data-web-badge]'), 'ไม่แสดง');
  assert.equal(await staff.evaluate(() => document.activeElement?.dataset.action), 'model');
  await call(staff, '/api/update_model_status', () => staff.keyboard.press('Space'));
  await textBecomes(row.locator('[data-web-badge]'), 'แสดง');
  assert.deepEqual(staff.problems, []);
});

test('the family overview, built when opened, selects a whole family', async () => {
  await tableSearch(staff, '');
  const overview = staff.locator('[data-family-overview]');
  assert.equal(await overview.locator('[data-select-family]').count(), 0, 'no buttons before the overview is opened');
  await overview.locator('summary').click();
  const button = overview.locator('[data-select-family]').first();
  const family = (await button.locator('span').first().innerText()).trim();
  const count = Number((await button.locator('.badge').innerText()).match(/\d+/)[0]);
  const brand = (await overview.locator('h3').first().innerText()).trim();
  const rows = await staff.locator('#catalogueTable').evaluate((t, [b, f]) => window.DataTable.Api(t).rows().data().toArray()
    .filter((m) => m.BrandName.trim() === b && m.ModelFName.trim() === f).length, [brand, family]);
  assert.equal(count, rows);
  await button.click();
  assert.equal((await staff.locator('#bulkCount').innerText()).trim(), `เลือก ${count} รายการ`);
  await staff.click('[data-clear-selection]');
  await overview.locator('summary').click();
  assert.deepEqual(staff.problems, []);
});

test('each count of the start page opens its catalogue page filtered to what it counted', async () => {
  await visit(staff, '/backend_setting/main.html');
  const stats = staff.locator('.area-stats').first();
  const links = await stats.locator('a').evaluateAll((as) => as.map((a) => ({
    href: a.getAttribute('href'), count: Number(a.querySelector('strong').textContent),
  })));
  assert.equal(links.length, 4);
  const expected = { shown: ['shown', ''], hidden: ['hidden', ''], 'no-picture': ['no-picture', ''], 'no-type': ['', '-'] };
  for (const { href, count } of links) {
    const show = new URL(href, 'http://x').searchParams.get('show');
    await visit(staff, href);
    assert.equal(new URL(staff.url()).search, '', 'the address drops ?show= once applied');
    assert.deepEqual([await staff.inputValue('#filterVisibility'), await staff.inputValue('#filterType')], expected[show], show);
    const rows = await staff.locator('#catalogueTable').evaluate((t) => window.DataTable.Api(t).rows({ search: 'applied' }).count());
    assert.equal(rows, count, show);
  }
  await staff.click('[data-filter-reset]');
  assert.deepEqual(staff.problems, []);
});
