// A visitor asks about a model from its page and hears back at once; staff get the e-mail
// and find the enquiry in the back office, follow it up and export it for Excel. The form
// keeps what was typed when the server refuses it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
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
// A person takes a few seconds to fill the form; the server refuses faster ones.
const FILL_TIME_MS = 3500;

// The e-mails the local mail server took whose subject names the customer.
async function mailFor(name, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const found = fs.readdirSync(process.env.MAIL_DIR).filter((f) => f.endsWith('.json'))
      .map((f) => JSON.parse(fs.readFileSync(path.join(process.env.MAIL_DIR, f), 'utf8')))
      .filter((m) => m.subject.includes(name));
    if (found.length > 0 || Date.now() > deadline) return found;
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

async function fill(page, fields) {
  for (const [name, value] of Object.entries(fields)) await page.locator(`#enquiryForm [name="${name}"]`).fill(value);
}

test('a visitor asks about a model; staff get the e-mail, follow it up and export it', async (t) => {
  const name = `ทดสอบ ${Date.now() % 100000}`;
  await visit(visitor, '/');
  await Promise.all([visitor.waitForURL('**/product_motorcycle'), visitor.locator('a.quick-link[href="/product_motorcycle"]').click()]);
  await visitor.waitForLoadState('load');
  const card = visitor.locator('[data-card]').first();
  const model = squeeze(await card.locator('.model-card__name').innerText());
  const href = await card.locator('.model-card__name a').getAttribute('href');
  await Promise.all([visitor.waitForURL(`**${href}`), card.locator('.model-card__name a').click()]);
  const opened = Date.now();

  // "ให้เราติดต่อกลับ" leads to the form below.
  await visitor.locator('.model-detail__actions a[href="#enquiry"]').click();
  await visitor.locator('#enquiryForm').waitFor();
  await fill(visitor, { name, phone: '081 234 5678', line_id: 'tester.line', message: 'สนใจผ่อน 24 เดือน' });
  const branch = await visitor.locator('#enquiryBranch option').nth(1).getAttribute('value');
  await visitor.locator('#enquiryBranch').selectOption(branch);
  await visitor.locator('#enquiryTime').selectOption('evening');
  await visitor.locator('#enquiryConsent').check();
  await visitor.waitForTimeout(Math.max(0, FILL_TIME_MS - (Date.now() - opened)));
  await visitor.locator('#enquiryForm [data-submit]').click();
  const result = visitor.locator('#enquiryForm [data-result]');
  await result.filter({ hasText: 'ได้รับข้อมูลของคุณแล้ว' }).waitFor();
  assert.match(await result.getAttribute('class'), /alert-success/);
  assert.equal(await visitor.locator('#enquiryName').inputValue(), '', 'a sent form is emptied');
  await screenshot(visitor, 'desktop-enquiry_sent', { fullPage: false });

  if (process.env.MAIL_DIR) {
    const [mail] = await mailFor(name);
    assert.ok(mail, 'the staff e-mail arrived');
    assert.deepEqual(mail.rcpt_tos, ['sales@tarvo.test']);
    assert.match(mail.subject, new RegExp(model.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')));
    assert.match(mail.body, /081-234-5678/);
    assert.match(mail.body, /tester\.line/);
    assert.ok(mail.body.includes(branch), 'the e-mail names the branch');
    assert.match(mail.body, /สนใจผ่อน 24 เดือน/);
  } else {
    t.diagnostic('no mail server (python3-aiosmtpd missing): the e-mail was not checked');
  }

  // Staff find it first among the new ones, from the start page's count.
  await visit(staff, '/backend_setting/main.html');
  await Promise.all([staff.waitForURL('**/main_enquiry.html?status=N'), staff.locator('a.enquiry-alert').click()]);
  const row = staff.locator('#enquiryTable tbody tr').filter({ hasText: name });
  await row.waitFor();
  assert.equal(squeeze(await row.locator('[data-status-badge]').innerText()), 'ใหม่');
  assert.match(await row.innerText(), new RegExp(model.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')));

  // Contacted, with a note.
  await staff.locator('#enquiryFilters [name=status]').selectOption('');
  await row.locator('[data-action="follow-up"]').click();
  const dialog = staff.locator('#followUpModal');
  await dialog.waitFor({ state: 'visible' });
  assert.ok(await dialog.locator('#status-C').isChecked(), 'a new enquiry opens as contacted');
  await dialog.locator('#followUpNote').fill('โทรแล้ว นัดดูรถวันเสาร์');
  await dialog.locator('#followUpSave').click();
  await dialog.waitFor({ state: 'hidden' });
  assert.equal(squeeze(await row.locator('[data-status-badge]').innerText()), 'ติดต่อแล้ว');
  await staff.reload();
  const saved = staff.locator('#enquiryTable tbody tr').filter({ hasText: name });
  assert.equal(squeeze(await saved.locator('[data-status-badge]').innerText()), 'ติดต่อแล้ว');
  assert.match(await saved.innerText(), /นัดดูรถวันเสาร์/);

  // The export holds what the filters show, in a file Excel reads as Thai.
  await staff.locator('#filterText').fill(name);
  const [download] = await Promise.all([staff.waitForEvent('download'), staff.locator('#exportLink').click()]);
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'enquiries-')), download.suggestedFilename());
  await download.saveAs(file);
  assert.match(path.basename(file), /^enquiries-\d{4}-\d\d-\d\d\.csv$/);
  const csv = fs.readFileSync(file, 'utf8');
  assert.ok(csv.startsWith('\uFEFF'), 'UTF-8 with BOM');
  const lines = csv.slice(1).trimEnd().split('\r\n');
  assert.equal(lines.length, 2, 'the heading and the one enquiry the search found');
  assert.match(lines[1], new RegExp(`${name},081-234-5678,tester\\.line,.*ติดต่อแล้ว,โทรแล้ว นัดดูรถวันเสาร์`));
  await screenshot(staff, 'desktop-enquiries');
});

test('a refused form keeps everything the visitor typed and says why in Thai', async () => {
  await visit(visitor, '/enquiry');
  await fill(visitor, { name: 'สมหญิง', phone: '0212345678', message: 'ข้อความที่พิมพ์ไว้' });
  await visitor.locator('#enquiryConsent').check();
  await visitor.locator('#enquiryForm [data-submit]').click();
  // The phone rule is checked in the page too: a landline is no mobile number.
  assert.match(await visitor.locator('#enquiryPhone').evaluate((input) => input.validationMessage), /06, 08 หรือ 09/);
  assert.ok(await visitor.locator('#enquiryPhone-error').isVisible());

  // A form whose time stamp the server cannot read (a page kept open for days).
  await visitor.locator('#enquiryPhone').fill('0891234567');
  await visitor.locator('#enquiryForm [name=form_stamp]').evaluate((input) => { input.value = 'spoiled'; });
  await visitor.locator('#enquiryForm [data-submit]').click();
  const result = visitor.locator('#enquiryForm [data-result]');
  await result.filter({ hasText: 'หมดอายุ' }).waitFor();
  assert.match(await result.getAttribute('class'), /alert-danger/);
  assert.equal(await visitor.locator('#enquiryName').inputValue(), 'สมหญิง');
  assert.equal(await visitor.locator('#enquiryMessage').inputValue(), 'ข้อความที่พิมพ์ไว้');
  assert.ok(await visitor.locator('#enquiryConsent').isChecked());
  await screenshot(visitor, 'phone-enquiry_refused', { fullPage: false });
});

// A row of the site's database through the sqlite3 shell, as the tests' fixtures write it.
function sqlite(sql) {
  return execFileSync('sqlite3', [path.join(process.env.DB_DIR, 'CONFIG.db'), sql], { encoding: 'utf8' }).trim();
}

const LOADED = 35000;
const STATUSES = ['C', 'L', 'N', 'W'];

test(`the list of ${LOADED.toLocaleString('en')} enquiries opens with its first page, searches and sorts on the server, and stays small`, async (t) => {
  if (!process.env.DB_DIR) {
    t.skip('needs DB_DIR, the database of the server under test');
    return;
  }
  // Enquiries of the past 300 days (none of the last hour, so the form's ceiling is not
  // touched), with their search texts as the site folds them.
  const before = Number(sqlite('SELECT IFNULL(MAX(EQ_ID), 0) FROM NEWPXR_ENQUIRY'));
  const loading = Date.now();
  sqlite(`WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${LOADED})
    INSERT INTO NEWPXR_ENQUIRY (EQ_NAME, EQ_PHONE, EQ_BRANCH, EQ_CONTACT_TIME, EQ_MESSAGE, EQ_CONSENT, EQ_PAGE,
      EQ_DATE, EQ_TIME, EQ_STATUS, EQ_MAIL, EQ_MAIL_TRIES, EQ_SEARCH)
    SELECT 'สมชาย ' || i, printf('08%08d', i), '', 'any', '', 'Y', '/enquiry',
      date('now', '-' || (1 + i % 300) || ' days'), time(36000 + i % 28000, 'unixepoch'),
      CASE i % 4 WHEN 0 THEN 'C' WHEN 1 THEN 'L' WHEN 2 THEN 'N' ELSE 'W' END, 'S', 1,
      'สมชาย' || i || char(10) || printf('08%08d', i) || char(10) || char(10) || char(10) || char(10) || char(10)
    FROM n`);
  // One of them flagged and not mailed, one whose name is markup a stranger typed.
  sqlite(`UPDATE NEWPXR_ENQUIRY SET EQ_SPAM = 'Y', EQ_MAIL = 'F' WHERE EQ_NAME = 'สมชาย 30909';
    UPDATE NEWPXR_ENQUIRY SET EQ_NAME = '<img src=x onerror="window.__owned=1">สมชาย 30908' WHERE EQ_NAME = 'สมชาย 30908'`);
  t.diagnostic(`${LOADED} enquiries loaded in ${Date.now() - loading} ms`);
  try {
    const total = Number(sqlite('SELECT COUNT(*) FROM NEWPXR_ENQUIRY'));
    const oldest = sqlite('SELECT MIN(EQ_DATE) FROM NEWPXR_ENQUIRY');
    await staff.evaluate(() => sessionStorage.clear());  // no order or page kept from earlier tests
    const rows = staff.locator('#enquiryTable tbody tr[data-id]');

    const listed = staff.waitForResponse((r) => r.url().includes('/api/enquiry/list?'));
    const started = Date.now();
    const page = await visit(staff, '/backend_setting/main_enquiry.html');
    await rows.nth(24).waitFor();
    const openedMs = Date.now() - started;
    const first = await listed;
    const pageBytes = (await page.body()).length;
    const listBytes = (await first.body()).length;
    t.diagnostic(`list of ${total} enquiries: first page of rows shown ${openedMs} ms after the page was asked for; `
      + `page ${pageBytes} bytes, its rows ${listBytes} bytes`);
    assert.equal(await rows.count(), 25, 'one page of rows');
    assert.ok(pageBytes < 100 * 1024, `the page is ${pageBytes} bytes`);
    assert.ok(listBytes < 64 * 1024, `a page of rows is ${listBytes} bytes`);
    assert.ok(openedMs < 20000, `opened in ${openedMs} ms`);  // a bound on the wait, not the speed goal
    assert.equal((await first.json()).recordsTotal, total);
    assert.match(squeeze(await staff.locator('#shownCount').innerText()), new RegExp(`แสดง ${total.toLocaleString('th-TH')} รายการ`));

    // A search: one enquiry of them all, whatever blanks are typed.
    // The rows shown are those of a search once they are one row holding `text`.
    const onlyRowHolds = (text) => staff.waitForFunction((wanted) => {
      const shown = document.querySelectorAll('#enquiryTable tbody tr[data-id]');
      return shown.length === 1 && shown[0].textContent.includes(wanted);
    }, text);
    await staff.locator('#filterText').fill('สมชาย 30 909');
    await onlyRowHolds('สมชาย 30909');
    assert.match(await rows.first().innerText(), /สมชาย 30909/);
    assert.match(squeeze(await staff.locator('#shownCount').innerText()), /แสดง 1 รายการ/);
    assert.ok(await rows.first().locator('[data-spam]').isVisible(), 'marked as flagged');
    assert.ok(await rows.first().locator('[data-mail-failed]').isVisible(), 'marked as not mailed');
    // Only the flagged ones: that one.
    await staff.locator('#filterText').fill('');
    await staff.locator('#filterSpam').selectOption('Y');
    await onlyRowHolds('สมชาย 30909');
    await staff.locator('#filterSpam').selectOption('');
    await rows.nth(24).waitFor();
    // A name of markup is shown as the text it is, and runs nothing.
    await staff.locator('#filterText').fill('30908');
    await onlyRowHolds('สมชาย 30908');
    assert.match(await rows.first().innerText(), /<img src=x onerror="window.__owned=1">สมชาย 30908/);
    assert.equal(await staff.evaluate(() => window.__owned), undefined);
    await staff.locator('#filterText').fill('');
    await rows.nth(24).waitFor();

    // Sorted by the server: the oldest first, then the states in order.
    const sortBy = async (heading, order, dir) => {
      const answered = staff.waitForResponse((r) => r.url().includes(`order=${order}&dir=${dir}`));
      await staff.locator('#enquiryTable thead th').filter({ hasText: heading }).click();
      await answered;
      await staff.waitForFunction(([key, value]) => document.querySelector('#enquiryTable tbody tr[data-id]')?.dataset[key] === value,
        order === 'date' ? ['date', oldest] : ['status', STATUSES[0]]);
    };
    await sortBy('วันที่ส่ง', 'date', 'asc');
    const dates = await rows.evaluateAll((trs) => trs.map((tr) => tr.dataset.date));
    assert.deepEqual(dates, [...dates].sort(), 'oldest first');
    assert.equal(dates[0], oldest);
    await sortBy('สถานะ', 'status', 'asc');
    const states = await rows.evaluateAll((trs) => trs.map((tr) => tr.dataset.status));
    assert.deepEqual(states, Array(25).fill('C'));

    // The export still holds every row the filter selects, not one page.
    const csv = await staff.evaluate(async () => (await fetch('/api/enquiry/export?status=W')).text());
    assert.equal(csv.trimEnd().split('\r\n').length - 1, Number(sqlite("SELECT COUNT(*) FROM NEWPXR_ENQUIRY WHERE EQ_STATUS = 'W'")));
    await screenshot(staff, 'desktop-enquiries_35000', { fullPage: false });
  } finally {
    sqlite(`DELETE FROM NEWPXR_ENQUIRY WHERE EQ_ID > ${before}`);
    await staff.evaluate(() => sessionStorage.clear());
  }
});

// Beyond the hourly ceiling the visitor's enquiry is still kept, and the form says so and
// offers the telephone and LINE, the quicker ways to the dealer then.
test('beyond the hourly ceiling the form asks the visitor to call or chat on LINE', async (t) => {
  if (!process.env.DB_DIR) {
    t.skip('needs DB_DIR, the database of the server under test');
    return;
  }
  const before = Number(sqlite('SELECT IFNULL(MAX(EQ_ID), 0) FROM NEWPXR_ENQUIRY'));
  // The site's ceiling (60 unless ENQUIRY_MAX_PER_HOUR says otherwise) reached this hour.
  sqlite(`WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
    INSERT INTO NEWPXR_ENQUIRY (EQ_NAME, EQ_PHONE, EQ_DATE, EQ_TIME, EQ_STATUS, EQ_MAIL, EQ_SEARCH)
    SELECT 'ท่วม ' || i, '0811111111', date('now', 'localtime'), time('now', 'localtime', '-1 minutes'), 'N', 'S', ''
    FROM n`);
  try {
    visitor.problems.length = 0;  // the earlier test's refused form was asked for
    await visit(visitor, '/enquiry');
    const opened = Date.now();
    const busy = visitor.locator('#enquiryForm [data-busy]');
    assert.equal(await busy.isVisible(), false);
    await fill(visitor, { name: 'ลูกค้า ช่วงคนเยอะ', phone: '0891112222' });
    await visitor.locator('#enquiryConsent').check();
    await visitor.waitForTimeout(Math.max(0, FILL_TIME_MS - (Date.now() - opened)));
    await visitor.locator('#enquiryForm [data-submit]').click();
    const result = visitor.locator('#enquiryForm [data-result]');
    await result.filter({ hasText: 'มีผู้ติดต่อเข้ามาจำนวนมาก' }).waitFor();
    assert.ok(await busy.isVisible(), 'the call and LINE buttons');
    assert.equal(await busy.locator('a[href^="tel:"]').count(), 1);
    assert.equal(await busy.locator('a[href^="https://line.me/"]').count(), 1);
    assert.equal(sqlite("SELECT EQ_SPAM FROM NEWPXR_ENQUIRY WHERE EQ_NAME = 'ลูกค้า ช่วงคนเยอะ'"), 'Y', 'kept as flagged');
    await screenshot(visitor, 'phone-enquiry_busy', { fullPage: false });
  } finally {
    sqlite(`DELETE FROM NEWPXR_ENQUIRY WHERE EQ_ID > ${before}`);
  }
});
