// A staff member publishes a promotion with two pictures and finds both on the home page,
// replaces a picture, closes and reopens one, and deletes them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { staffAndVisitor, visit, call, confirmDialog, tableSearch, loadPictures, textBecomes, checkedBecomes, gone, dialogReady } from './browser.mjs';
import { pngFile } from './lib/png.mjs';

let browser;
let staff;
let visitor;
before(async () => {
  ({ browser, staff, visitor } = await staffAndVisitor());
});
after(() => browser?.close());

const NAME = `โปรทดสอบ ผ่อน 0% ${Date.now()}`;

// The promotions of the home page: [file name, picture width] of the cards named NAME.
async function homePromotions() {
  await visit(visitor, '/');
  await loadPictures(visitor.locator('#promotions .promo-card img'));
  // The width is the stored picture's own; the card shows a WebP variant of it.
  return visitor.locator('#promotions .promo-card img').evaluateAll((imgs, name) => Promise.all(imgs
    .map((img, i) => ({ img, i }))
    .map((entry) => ({ ...entry, caption: entry.img.closest('.promo-card').querySelector('.promo-card__caption').textContent.trim() }))
    .filter(({ caption }) => caption === name)
    .map(async ({ img, i, caption }) => {
      const stored = new Image();
      stored.src = img.src;
      await stored.decode();
      return { i, name: caption, src: new URL(img.src).pathname, width: stored.naturalWidth, shown: new URL(img.currentSrc).pathname };
    })), NAME);
}

function rows() {
  return staff.locator('#promotionTable tbody tr[data-id]');
}

test('a promotion with two pictures goes to the top of the home page', async () => {
  await visit(staff, '/backend_setting/main_promotion.html');
  await staff.fill('#promoName', NAME);
  await staff.setInputFiles('#promoImages', [pngFile('โปรหน้าร้อน.png', [200, 16, 46]), pngFile('summer-2.png', [10, 120, 90], 400, 500)]);
  assert.equal(await staff.locator('#promoPreviews img').count(), 2);

  // The page saves, marks the new promotions as edited and reloads.
  const [saved] = await Promise.all([
    call(staff, '/api/promotion/save', () => staff.click('#promotionForm [type="submit"]')),
    staff.waitForEvent('load'),
  ]);
  assert.deepEqual(saved.body, { message: 'บันทึกข้อมูลเสร็จแล้ว 2 รายการ', success: true });
  await staff.locator('.toast', { hasText: 'บันทึกโปรโมชั่นแล้ว' }).waitFor();

  await tableSearch(staff, NAME);
  assert.equal(await rows().count(), 2);
  await loadPictures(rows().locator('img[data-picture]'));
  const pictures = await rows().locator('img[data-picture]').evaluateAll((imgs) => imgs.map((i) => [new URL(i.src).pathname, i.naturalWidth]));
  assert.equal(pictures.length, 2);
  for (const [src, width] of pictures) {
    assert.match(src, /^\/images\/promotions\/\d+_[01]_/);
    assert.ok(width > 0, src);
  }

  // Both are the most recently edited open promotions: the first two cards.
  const home = await homePromotions();
  assert.deepEqual(home.map((p) => p.i), [0, 1]);
  assert.deepEqual(home.map((p) => p.src).sort(), pictures.map(([src]) => src).sort());
  assert.deepEqual(home.map((p) => p.width).sort(), [320, 400]);
  assert.deepEqual(staff.problems, []);
});

test('replacing a picture shows the new one on the list and the home page', async () => {
  const row = rows().first();
  const id = await row.getAttribute('data-id');
  await row.locator('[data-action="replace"]').click();
  await staff.locator('#replaceModal.show').waitFor();
  await staff.setInputFiles('#replaceFile', pngFile('ใหม่.png', [244, 180, 0], 300, 300));
  const [replaced] = await Promise.all([
    call(staff, '/api/promotion/upload-image', () => staff.click('#replaceForm [type="submit"]')),
    staff.waitForResponse((r) => r.url().endsWith('/api/news/update')),
  ]);
  assert.equal(replaced.body.status, 'success');
  assert.match(replaced.body.filename, new RegExp(`^promo_${id}_\\d+\\.png$`));
  await staff.locator('#replaceModal').waitFor({ state: 'hidden' });
  const thumb = row.locator('td').nth(1).locator('img');
  assert.equal(new URL(await thumb.getAttribute('src'), 'http://x').pathname, `/images/promotions/${replaced.body.filename}`);

  const home = await homePromotions();
  const card = home.find((p) => p.src === `/images/promotions/${replaced.body.filename}`);
  assert.ok(card && card.i <= 1, JSON.stringify(home));
  assert.equal(card.width, 300);
  assert.ok(card.shown.startsWith(`${card.src}.`) && card.shown.endsWith('w.webp'), `a WebP variant of it is shown: ${card.shown}`);
});

test('closing a promotion takes it off the home page, reopening brings it back first', async () => {
  const row = rows().nth(1);
  const toggle = row.locator('[data-action="toggle"]');
  assert.equal(await toggle.isChecked(), true);
  const closed = await call(staff, '/api/promotion/toggle-status', () => row.locator('.form-switch label').click());
  assert.deepEqual(closed.body, { success: true });
  await textBecomes(row.locator('[data-switch-text]'), 'ปิด');
  assert.equal(await toggle.isChecked(), false);
  let home = await homePromotions();
  assert.equal(home.length, 1);

  const [opened] = await Promise.all([
    call(staff, '/api/promotion/toggle-status', () => row.locator('.form-switch label').click()),
    staff.waitForResponse((r) => r.url().endsWith('/api/news/update')),
  ]);
  assert.deepEqual(opened.body, { success: true });
  // Reopening counts as an edit: both lead the home page again.
  home = await homePromotions();
  assert.deepEqual(home.map((p) => p.i), [0, 1]);
  assert.deepEqual(staff.problems, []);
});

test('a promotion’s name, date, time and state are corrected in its dialog', async () => {
  const row = rows().nth(1);
  const id = await row.getAttribute('data-id');
  await row.locator('[data-action="edit"]').click();
  await dialogReady(staff, '#editModal');
  assert.equal(await staff.inputValue('#editName'), NAME);
  assert.match(await staff.inputValue('#editDate'), /^\d{4}-\d\d-\d\d$/);
  assert.equal(await staff.inputValue('#editOpen'), 'O');
  await staff.waitForFunction(() => document.activeElement?.id === 'editName');

  // A blank name is not sent.
  await staff.fill('#editName', '   ');
  await staff.click('#editSubmit');
  assert.equal(await staff.evaluate(() => document.activeElement.id), 'editName');

  const corrected = `${NAME} (แก้ไข)`;
  await staff.fill('#editName', corrected);
  await staff.fill('#editDate', '2026-02-01');
  await staff.fill('#editTime', '18:45:00');
  assert.equal(await staff.locator('#editDateThaiForm').innerText(), 'วันอาทิตย์ที่ 1 กุมภาพันธ์ พ.ศ. 2569');
  const [updated] = await Promise.all([
    call(staff, '/api/promotion/update', () => staff.click('#editSubmit')),
    staff.waitForEvent('load'),
  ]);
  assert.deepEqual(updated.body, { message: 'แก้ไขข้อมูลเรียบร้อยแล้ว', success: true });
  assert.equal(updated.request, null, 'sent as a form');
  await staff.locator('.toast', { hasText: 'แก้ไขโปรโมชั่นแล้ว' }).waitFor();
  const changed = staff.locator(`#promotionTable tr[data-id="${id}"]`);
  assert.equal(await changed.getAttribute('data-name'), corrected);
  assert.equal(await changed.locator('td').nth(3).innerText(), '1 กุมภาพันธ์ 2569\n18:45:00 น.');

  // A correction counts as an edit: the promotion leads the home page under its new name.
  await visit(visitor, '/');
  assert.equal((await visitor.locator('#promotions .promo-card .promo-card__caption').first().innerText()).trim(), corrected);

  // Closed from the dialog, it leaves the home page.
  await changed.locator('[data-action="edit"]').click();
  await dialogReady(staff, '#editModal');
  await staff.selectOption('#editOpen', 'C');
  await Promise.all([call(staff, '/api/promotion/update', () => staff.click('#editSubmit')), staff.waitForEvent('load')]);
  assert.equal(await staff.locator(`#promotionTable tr[data-id="${id}"]`).getAttribute('data-status'), 'C');
  await visit(visitor, '/');
  assert.ok(!(await visitor.locator('#promotions .promo-card__caption').evaluateAll((captions, name) => captions.some((c) => c.textContent.trim() === name), corrected)));
  assert.deepEqual(staff.problems, []);
});

test('an upload tells the size limit before sending, refuses files over it unsent, and shows its progress', async () => {
  const row = rows().first();
  await row.locator('[data-action="replace"]').click();
  await staff.locator('#replaceModal.show').waitFor();
  const caption = staff.locator('#replaceFileSize');
  // The server's own limit (64 MiB unless UPLOAD_MAX_MB says otherwise).
  assert.equal(await caption.innerText(), 'ส่งได้ไม่เกิน 64 MB ต่อครั้ง');
  await staff.setInputFiles('#replaceFile', pngFile('ใหญ่.png', [90, 90, 200], 300, 300));
  assert.match(await caption.innerText(), /^เลือกแล้ว 1 ไฟล์ รวม \d+ KB · ส่งได้ไม่เกิน 64 MB ต่อครั้ง$/);
  assert.equal(await caption.evaluate((c) => c.classList.contains('text-danger')), false);

  // Below the file's size, the limit marks the choice and nothing goes out.
  await staff.evaluate(() => { document.querySelector('meta[name="upload-limit"]').content = '100'; });
  await staff.setInputFiles('#replaceFile', pngFile('ใหญ่.png', [90, 90, 200], 300, 300));
  assert.equal(await caption.evaluate((c) => c.classList.contains('text-danger')), true);
  const sent = [];
  const record = (request) => { if (request.url().includes('/api/')) sent.push(request.url()); };
  staff.on('request', record);
  await staff.click('#replaceForm [type="submit"]');
  await staff.locator('.toast', { hasText: 'เกินขนาดที่ส่งได้ต่อครั้ง' }).waitFor();
  staff.off('request', record);
  assert.deepEqual(sent, []);

  // Within the limit, the bar and the button follow the upload until the answer comes.
  await staff.evaluate(() => { document.querySelector('meta[name="upload-limit"]').content = String(64 * 1048576); });
  await staff.setInputFiles('#replaceFile', pngFile('ใหม่อีก.png', [20, 140, 200], 300, 300));
  await staff.evaluate(() => {
    window.seenProgress = [];
    new MutationObserver((changes) => { for (const c of changes) window.seenProgress.push(c.target.getAttribute('aria-valuenow')); })
      .observe(document.getElementById('replaceModal'), { subtree: true, attributes: true, attributeFilter: ['aria-valuenow'] });
  });
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  const hold = async (route) => { await held; await route.continue(); };
  await staff.route('**/api/promotion/upload-image', hold);
  await staff.click('#replaceForm [type="submit"]');
  const bar = staff.locator('#replaceModal .upload-progress[role="progressbar"]');
  await bar.waitFor();
  assert.match((await staff.locator('#replaceForm [type="submit"]').innerText()).trim(), /^กำลัง/);
  release();
  await staff.locator('#replaceModal').waitFor({ state: 'hidden' });
  await staff.unroute('**/api/promotion/upload-image', hold);
  assert.equal(await bar.count(), 0);
  assert.equal((await staff.evaluate(() => window.seenProgress)).at(-1), '100', 'the bar reached the end of the upload');
  assert.deepEqual(staff.problems, []);
});

test('deleting the selected promotions removes them everywhere', async () => {
  await staff.locator('#selectAll').check();
  assert.equal((await staff.locator('#bulkCount').innerText()).trim(), 'เลือก 2 รายการ');
  await staff.locator('[data-bulk-delete]').click();
  assert.match(await staff.locator('#confirmMessage').innerText(), /ลบโปรโมชั่น 2 รายการ ถาวร/);
  const deleted = await call(staff, '/api/promotion/delete', () => confirmDialog(staff));
  assert.deepEqual(deleted.body, { success: true });
  await gone(rows());

  await visit(staff, '/backend_setting/main_promotion.html');
  await tableSearch(staff, NAME);
  assert.equal(await rows().count(), 0);
  assert.deepEqual(await homePromotions(), []);
  assert.deepEqual(staff.problems, []);
  assert.deepEqual(visitor.problems, []);
});

test('the name’s length is told in letters (a name over the limit cannot be sent), dates and times in the Thai forms', async () => {
  await visit(staff, '/backend_setting/main_promotion');
  const name = staff.locator('#promoName');
  const count = staff.locator('#promoNameCount');
  const cases = [
    ['', '0 ตัวอักษร · พิมพ์ภาษาไทยได้อีกราว 85 ตัวอักษร', false],
    ['ข่าวดี', '6 ตัวอักษร · พิมพ์ภาษาไทยได้อีกราว 79 ตัวอักษร', false],
    ['Honda Click 0%', '14 ตัวอักษร · พิมพ์ภาษาไทยได้อีกราว 80 ตัวอักษร', false],
    ['ก'.repeat(85), '85 ตัวอักษร · พิมพ์ภาษาไทยได้อีกราว 0 ตัวอักษร', false],
    ['ก'.repeat(87), '87 ตัวอักษร · ยาวเกินไป ต้องลบออกอีกราว 2 ตัวอักษรไทย', true],
  ];
  for (const [text, note, over] of cases) {
    await name.fill(text);
    assert.equal((await count.innerText()).trim(), note, text);
    assert.equal(await name.evaluate((input) => input.validity.customError), over, text);
  }
  await name.fill('');

  // The date and time fields say their value in the Thai forms.
  const today = await staff.inputValue('#promoDate');
  const [y, m, d] = today.split('-').map(Number);
  assert.equal(await staff.locator('#promoDateThaiForm').innerText(),
    new Intl.DateTimeFormat('th-TH', { dateStyle: 'full' }).format(new Date(y, m - 1, d)));
  assert.match(await staff.locator('#promoDateThaiForm').innerText(), new RegExp(`พ.ศ. ${y + 543}$`));
  await staff.fill('#promoDate', '2026-01-05');
  assert.equal(await staff.locator('#promoDateThaiForm').innerText(), 'วันจันทร์ที่ 5 มกราคม พ.ศ. 2569');
  await staff.fill('#promoTime', '18:01:00');
  assert.equal(await staff.locator('#promoTimeThaiForm').innerText(), '18:01:00 น.');
  assert.deepEqual(staff.problems, []);
});

test('a switch changed with the keyboard keeps the focus once the change is saved', async () => {
  await visit(staff, '/backend_setting/main_promotion.html');
  await tableSearch(staff, '');  // the list keeps an earlier test's search for the tab
  const toggle = staff.locator('#promotionTable tbody [data-action="toggle"]').first();
  const before = await toggle.isChecked();
  await toggle.focus();
  for (const expected of [!before, before]) {
    const reply = await call(staff, '/api/promotion/toggle-status', () => staff.keyboard.press('Space'));
    assert.deepEqual(reply.body, { success: true });
    await checkedBecomes(toggle, expected);
    assert.equal(await toggle.evaluate((input) => document.activeElement === input), true);
  }
  assert.deepEqual(staff.problems, []);
});
