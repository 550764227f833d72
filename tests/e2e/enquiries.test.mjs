// A visitor asks about a model from its page and hears back at once; staff get the e-mail
// and find the enquiry in the back office, follow it up and export it for Excel. The form
// keeps what was typed when the server refuses it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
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
