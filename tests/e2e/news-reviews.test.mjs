// A staff member writes a news item with pictures, changes it, and deletes it; adds a
// video review, hides it and deletes it; the home page follows each step.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { staffAndVisitor, visit, call, confirmDialog, tableSearch, afterReload, demoLogin, loadPictures, textBecomes, checkedBecomes, gone, dialogReady } from './browser.mjs';
import { pngFile } from './lib/png.mjs';

let browser;
let staff;
let visitor;
before(async () => {
  ({ browser, staff, visitor } = await staffAndVisitor());
});
after(() => browser?.close());

const stamp = Date.now();
const NEWS = `ข่าวทดสอบเปิดสาขาใหม่ ${stamp}`;
const NEWS_EDITED = `ข่าวทดสอบเปิดสาขาใหม่ (แก้ไข) ${stamp}`;
const REVIEW = `รีวิวทดสอบ ${stamp}`;
const REVIEW_EDITED = `รีวิวทดสอบขี่ทางไกล ${stamp}`;
const VIDEO_ID = 'e2eVideo_01';

const pathOf = (src) => new URL(src, 'http://x').pathname;

async function newsRow(name) {
  await tableSearch(staff, name);
  return staff.locator('#newsTable tbody tr[data-id]');
}

async function homeNews() {
  await visit(visitor, '/');
  await loadPictures(visitor.locator('#news .news-card img'));
  return visitor.locator('#news .news-card').evaluateAll((cards) => Promise.all(cards.map(async (c) => {
    const img = c.querySelector('img');
    // The stored picture's own width (the card shows a WebP variant of it, sized to the screen).
    const stored = new Image();
    stored.src = img.src;
    await stored.decode();
    return {
      title: c.querySelector('.news-card__title').textContent.trim(),
      img: new URL(img.src).pathname,
      width: stored.naturalWidth,
      shown: new URL(img.currentSrc).pathname,
      meta: c.querySelector('.news-card__meta').textContent.replace(/\s+/g, ' ').trim(),
    };
  })));
}

test('a news item with two pictures is written and shows first on the home page', async () => {
  await visit(staff, '/backend_setting/main_news.html');
  await staff.click('[data-action="create"]');
  await dialogReady(staff, '#newsModal');
  assert.equal(await staff.locator('#newsModalTitle').innerText(), 'เขียนข่าวใหม่');
  await staff.fill('#newsName', NEWS);
  await staff.fill('#newsDetail', 'พบกับโปรโมชั่นพิเศษในวันเปิดสาขา');
  const type = await staff.locator('#newsType option').nth(1).evaluate((o) => ({ value: o.value, name: o.textContent.trim() }));
  await staff.selectOption('#newsType', type.value);
  await staff.setInputFiles('#newsImage1', pngFile('หน้าร้าน.png', [30, 60, 200], 640, 360));
  await staff.setInputFiles('#newsImage2', pngFile('inside.png', [30, 160, 60], 480, 360));
  await staff.fill('#newsText1', 'บรรยากาศหน้าร้าน');
  await staff.fill('#newsText2', 'ภายในโชว์รูม');
  assert.equal(await staff.locator('[data-slot="1"] [data-slot-preview]').isVisible(), true);

  const [saved] = await Promise.all([
    call(staff, '/api/news/save', () => staff.click('#newsSubmit')),
    staff.waitForEvent('load'),
  ]);
  assert.deepEqual(saved.body, { message: 'บันทึกข้อมูลข่าวเสร็จเรียบร้อยแล้ว', success: true });

  const row = await newsRow(NEWS);
  assert.equal(await row.count(), 1);
  assert.match(await row.getAttribute('data-img-1'), /^news_\d+_0_หน้าร้าน\.png$/);
  assert.match(await row.getAttribute('data-img-2'), /^news_\d+_1_inside\.png$/);
  assert.equal(await row.getAttribute('data-img-3'), '');
  assert.equal((await row.locator('[data-picture-count]').innerText()).trim(), '+1 รูป');
  assert.match(await row.locator('td').nth(5).innerText(), /^\d{1,2} \S+ 25\d\d\n\d\d:\d\d:\d\d น\.$/);

  const home = await homeNews();
  assert.equal(home[0].title, NEWS);
  assert.equal(home[0].img, `/images/news/${encodeURIComponent(await row.getAttribute('data-img-1')).replace(/%2E/g, '.')}`);
  assert.equal(home[0].width, 640);
  assert.ok(home[0].shown.startsWith(`${home[0].img}.`) && home[0].shown.endsWith('w.webp'), `a WebP variant of it is shown: ${home[0].shown}`);
  assert.match(home[0].meta, new RegExp(`^${type.name} \\d{1,2} \\S+ 25\\d\\d เวลา \\d\\d:\\d\\d น\\.$`));
});

test('changing the news item keeps the untouched picture and records the editor', async () => {
  const row = await newsRow(NEWS);
  const firstPicture = await row.getAttribute('data-img-1');
  await row.locator('[data-action="edit"]').click();
  await dialogReady(staff, '#newsModal');
  assert.equal(await staff.locator('#newsModalTitle').innerText(), 'แก้ไขข่าว');
  assert.equal(await staff.inputValue('#newsName'), NEWS);
  assert.equal(await staff.inputValue('#newsText2'), 'ภายในโชว์รูม');
  // The date, time and state are the item's own, and can be corrected.
  assert.match(await staff.inputValue('#newsDate'), /^\d{4}-\d\d-\d\d$/);
  assert.match(await staff.inputValue('#newsTime'), /^\d\d:\d\d:\d\d$/);
  assert.equal(await staff.inputValue('#newsOpen'), 'O');
  assert.equal(pathOf(await staff.locator('[data-slot="1"] [data-slot-preview]').getAttribute('src')),
    `/images/news/${encodeURIComponent(firstPicture)}`);

  await staff.fill('#newsName', NEWS_EDITED);
  await staff.fill('#newsDate', '2026-01-15');
  await staff.fill('#newsTime', '09:30:00');
  assert.equal(await staff.locator('#newsDateThaiForm').innerText(), 'วันพฤหัสบดีที่ 15 มกราคม พ.ศ. 2569');
  await staff.setInputFiles('#newsImage2', pngFile('inside-new.png', [150, 30, 150], 500, 300));
  const [corrected, updated] = await Promise.all([
    call(staff, '/api/promotion/update', () => Promise.resolve()),
    call(staff, '/api/news/update', () => staff.click('#newsSubmit')),
    staff.waitForEvent('load'),
  ]);
  assert.deepEqual(corrected.body, { message: 'แก้ไขข้อมูลเรียบร้อยแล้ว', success: true });
  assert.deepEqual(updated.body, { message: 'แก้ไขข้อมูลข่าวเรียบร้อยแล้ว', success: true });

  const edited = await newsRow(NEWS_EDITED);
  assert.equal(await edited.count(), 1);
  assert.equal(await edited.getAttribute('data-img-1'), firstPicture);
  assert.match(await edited.getAttribute('data-img-2'), /^news_upd_\d+_2_inside-new\.png$/);
  // The edit stamp in the Thai forms: day, Thai month, Buddhist-era year, clock with น.
  assert.match(await edited.locator('td').nth(6).innerText(), new RegExp(`แก้ไขโดย ${demoLogin().user} · \\d{1,2} \\S+ 25\\d\\d \\d\\d:\\d\\d:\\d\\d น\\.`));

  assert.equal(await edited.locator('td').nth(5).innerText(), '15 มกราคม 2569\n09:30:00 น.');

  const home = await homeNews();
  assert.equal(home[0].title, NEWS_EDITED);
  assert.match(home[0].meta, / 15 มกราคม 2569 เวลา 09:30 น\.$/);
  assert.equal(home[0].width, 640);
  assert.ok(home[0].shown.startsWith(`${home[0].img}.`) && home[0].shown.endsWith('w.webp'), `a WebP variant of it is shown: ${home[0].shown}`);
  assert.ok(!home.some((n) => n.title === NEWS));
});

test('deleting the news item takes it off the list and the home page', async () => {
  const row = await newsRow(NEWS_EDITED);
  await row.locator('[data-action="delete"]').click();
  const deleted = await call(staff, '/api/promotion/delete', () => confirmDialog(staff));
  assert.deepEqual(deleted.body, { success: true });
  await gone(row);
  const home = await homeNews();
  assert.ok(!home.some((n) => n.title === NEWS_EDITED));
  assert.equal(home.length, 3);
  assert.deepEqual(staff.problems, []);
});

async function homeReviews() {
  await visit(visitor, '/');
  return visitor.locator('#reviews .review-card').evaluateAll((cards) => cards.map((c) => ({
    title: c.querySelector('.review-card__title').textContent.trim(),
    video: c.querySelector('[data-yt-id]')?.dataset.ytId ?? '',
    thumb: c.querySelector('img').getAttribute('src'),
  })));
}

test('a video review is added, changed, shows on the home page, is hidden and deleted', async () => {
  await visit(staff, '/backend_setting/main_product_review.html');
  await staff.click('[data-action="create"]');
  await dialogReady(staff, '#reviewModal');
  await staff.fill('#reviewName', REVIEW);
  await staff.fill('#reviewUrl', `https://www.youtube.com/watch?v=${VIDEO_ID}&t=42s`);
  await staff.locator('#reviewPreview .video-play').waitFor();
  await staff.fill('#reviewDetail', 'ขี่จริงทางไกล 300 กิโลเมตร');
  await afterReload(staff, async () => {
    const saved = await call(staff, '/api/product_review/save', () => staff.click('#reviewSubmit'));
    assert.deepEqual(saved.body, { message: 'บันทึกข้อมูลรีวิวเสร็จเรียบร้อยแล้ว', success: true });
  });

  await tableSearch(staff, REVIEW);
  const row = staff.locator('#reviewTable tbody tr[data-id]');
  assert.equal(await row.count(), 1);
  assert.match(await row.locator('td').nth(4).innerText(), /^\d{1,2} \S+ 25\d\d\n\d\d:\d\d น\.$/);
  let home = await homeReviews();
  // The thumbnail is the site's copy of YouTube's, or the site's picture until there is one.
  assert.deepEqual({ ...home[0], thumb: undefined }, { title: REVIEW, video: VIDEO_ID, thumb: undefined });
  assert.match(home[0].thumb, new RegExp(`^/images/(page4\\.jpg|video-${VIDEO_ID}\\.jpg)$`));

  await row.locator('[data-action="edit"]').click();
  await dialogReady(staff, '#reviewModal');
  assert.equal(await staff.inputValue('#reviewName'), REVIEW);
  await staff.fill('#reviewName', REVIEW_EDITED);
  await afterReload(staff, async () => {
    const updated = await call(staff, '/api/product_review/update', () => staff.click('#reviewSubmit'));
    assert.deepEqual(updated.body, { message: 'แก้ไขข้อมูลเรียบร้อยแล้ว', success: true });
  });
  await tableSearch(staff, REVIEW_EDITED);
  assert.equal(await row.count(), 1);
  assert.match(await row.locator('td').nth(5).innerText(), new RegExp(`แก้ไขโดย ${demoLogin().user}`));
  home = await homeReviews();
  assert.equal(home[0].title, REVIEW_EDITED);

  const hidden = await call(staff, '/api/product_review/toggle-status', () => row.locator('.form-switch label').click());
  assert.deepEqual(hidden.body, { success: true });
  await textBecomes(row.locator('[data-switch-text]'), 'ซ่อน');
  home = await homeReviews();
  assert.ok(!home.some((r) => r.title === REVIEW_EDITED));
  assert.equal(home.length, 3);

  await row.locator('[data-action="delete"]').click();
  const deleted = await call(staff, '/api/product_review/delete', () => confirmDialog(staff));
  assert.deepEqual(deleted.body, { success: true });
  await gone(row);
  await visit(staff, '/backend_setting/main_product_review.html');
  await tableSearch(staff, REVIEW_EDITED);
  assert.equal(await row.count(), 0);
  assert.deepEqual(staff.problems, []);
  assert.deepEqual(visitor.problems, []);
});

test('Escape does not throw away a written news item; the cancel button does, and an untouched dialog closes at once', async () => {
  await visit(staff, '/backend_setting/main_news.html');
  const dialog = staff.locator('#newsModal');
  // Open once shown (the title has the focus): the dialog ignores keys while it fades in.
  const open = async () => {
    await staff.click('[data-action="create"]');
    await staff.locator('#newsName:focus').waitFor();
  };
  await open();
  await staff.keyboard.press('Escape');
  await dialog.waitFor({ state: 'hidden' });

  await open();
  await staff.fill('#newsName', 'ข่าวที่ยังไม่ได้บันทึก');
  await staff.keyboard.press('Escape');
  await staff.locator('#newsModal [data-unsaved-note]').waitFor();
  assert.match(await staff.locator('#newsModal [data-unsaved-note]').innerText(), /ยังไม่ได้บันทึกการแก้ไข/);
  assert.equal(await dialog.isVisible(), true);
  assert.equal(await staff.inputValue('#newsName'), 'ข่าวที่ยังไม่ได้บันทึก');
  // A click beside the dialog keeps it too.
  await staff.mouse.click(5, 5);
  assert.equal(await dialog.isVisible(), true);

  await dialog.locator('.modal-footer [data-bs-dismiss="modal"]').click();
  await dialog.waitFor({ state: 'hidden' });
  await open();
  assert.equal(await staff.locator('#newsModal [data-unsaved-note]').isVisible(), false);
  await staff.keyboard.press('Escape');
  await dialog.waitFor({ state: 'hidden' });
  assert.deepEqual(staff.problems, []);
});

test('selected reviews are hidden and shown again in one go', async () => {
  await visit(staff, '/backend_setting/main_product_review.html');
  await tableSearch(staff, '');
  const shownRows = staff.locator('#reviewTable tbody tr[data-status="O"]');
  assert.ok(await shownRows.count() >= 2, 'two reviews on show');
  const names = [];
  for (const tr of (await shownRows.all()).slice(0, 2)) {
    names.push(await tr.getAttribute('data-name'));
    await tr.locator('.row-select').check();
  }
  assert.equal((await staff.locator('#bulkCount').innerText()).trim(), 'เลือก 2 รายการ');
  const switches = names.map((name) => staff.locator(`#reviewTable tbody tr[data-name="${name}"] [data-action="toggle"]`));

  await staff.click('[data-bulk-status="C"]');
  for (const s of switches) await checkedBecomes(s, false);
  const home = (await homeReviews()).map((r) => r.title);
  for (const name of names) assert.ok(!home.includes(name), `${name} is off the home page`);

  await staff.click('[data-bulk-status="O"]');
  for (const s of switches) await checkedBecomes(s, true);
  const back = (await homeReviews()).map((r) => r.title);
  for (const name of names) assert.ok(back.includes(name), `${name} is back on the home page`);
  await staff.click('[data-clear-selection]');
  assert.deepEqual(staff.problems, []);
});
