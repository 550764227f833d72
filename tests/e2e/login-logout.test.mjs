// A staff member logs in (after a wrong password, and an account the ERP cannot read),
// sees the back office greet them, logs out, and finds the back office closed again.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { launch, openPage, visit, login, demoLogin } from './browser.mjs';

const INVALID = 'ชื่อผู้ใช้หรือรหัสผ่านไม่ถูกต้อง หรือบัญชีนี้ไม่มีสิทธิ์เข้าใช้งาน กรุณาลองใหม่อีกครั้ง';
const DB_DOWN = 'ไม่สามารถตรวจสอบข้อมูลผู้ใช้ได้ในขณะนี้ (ระบบฐานข้อมูลขัดข้อง) กรุณาลองใหม่ภายหลัง หรือติดต่อฝ่ายไอที';

let browser;
before(async () => { browser = await launch(); });
after(() => browser?.close());

async function loginMessages(page) {
  return page.locator('[data-login-error]:visible').allInnerTexts().then((texts) => texts.map((t) => t.trim()));
}

test('a wrong password sends the staff member back with the Thai message', async () => {
  const page = await openPage(browser);
  const { user } = demoLogin();
  await visit(page, '/backend_setting/index.html');
  assert.deepEqual(await loginMessages(page), []);
  await login(page, { user, password: 'not-the-password' });
  assert.equal(new URL(page.url()).pathname + new URL(page.url()).search, '/backend_setting/index.html?error=invalid');
  assert.deepEqual(await loginMessages(page), [INVALID]);
  // The password field has the focus, ready for another try.
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'loginPass');
  await page.context().close();
});

test('staff sent to the login from a page return to it, and a failed try keeps the user name', async () => {
  const page = await openPage(browser);
  const { user, password } = demoLogin();
  await page.goto('/backend_setting/main_news');
  assert.equal(new URL(page.url()).pathname, '/backend_setting/index.html');
  await page.fill('input[name="USER"]', user);
  await page.fill('input[name="PASS"]', 'not-the-password');
  await Promise.all([page.waitForURL((url) => url.searchParams.get('error') === 'invalid'), page.click('button[type="submit"]')]);
  assert.equal(await page.inputValue('input[name="USER"]'), user);
  assert.equal(await page.inputValue('input[name="PASS"]'), '');
  await page.fill('input[name="PASS"]', password);
  await Promise.all([page.waitForURL('**/backend_setting/main_news'), page.click('button[type="submit"]')]);
  assert.equal(await page.locator('h1').first().isVisible(), true);
  assert.deepEqual(page.problems.filter((p) => !p.includes('/login')), []);
  await page.context().close();
});

test('an employee row the database cannot read gives the database message', async (t) => {
  const db = process.env.DB_DIR && path.join(process.env.DB_DIR, 'TARVODB.db');
  if (!db || !existsSync(db)) return t.skip('no database folder (DB_DIR) to add the employee to');
  // An employee without a nickname cannot be read by the login lookup.
  execFileSync('sqlite3', [db, `INSERT INTO EMPLOYEE (EMP_ID, US_NAME, BARCODE, US_PASSWD, TNAME, FNAME, LNAME, NICK, EM_STATUS)
    VALUES ('EMP9901', 'e2e_nonick', '8850000099017', 'e2e-secret', 'นาย', 'ทดสอบ', 'ระบบ', NULL, 'NM')`]);
  const page = await openPage(browser);
  await login(page, { user: 'e2e_nonick', password: 'e2e-secret' });
  assert.equal(new URL(page.url()).search, '?error=db');
  assert.deepEqual(await loginMessages(page), [DB_DOWN]);
  await page.context().close();
});

test('a staff member logs in, is greeted by name, logs out and is locked out again', async () => {
  const page = await openPage(browser);
  const { user } = demoLogin();
  await login(page);
  assert.equal(new URL(page.url()).pathname, '/backend_setting/main.html');
  const greeting = (await page.locator('h1').innerText()).trim();
  const name = greeting.match(/^สวัสดี คุณ(\S+ \S+)$/)?.[1];
  assert.ok(name, greeting);
  assert.equal((await page.locator('.backend-header__user').innerText()).trim(), name);
  await page.locator('.backend-header .dropdown-toggle').click();
  assert.match(await page.locator('.backend-header .dropdown-menu').innerText(), new RegExp(`ชื่อผู้ใช้ ${user}`));
  assert.deepEqual(page.problems, []);

  // The public site knows the staff member too.
  await visit(page, '/');
  assert.match(await page.locator('.staff-bar').innerText(), new RegExp(`เข้าสู่ระบบในชื่อ ${name}`));
  // The login page offers the way on instead of a second login.
  await visit(page, '/backend_setting/index.html');
  assert.match(await page.locator('.alert-info').innerText(), new RegExp(`คุณเข้าสู่ระบบอยู่แล้วในชื่อ ${name}`));

  await visit(page, '/backend_setting/main.html');
  await page.locator('.backend-header .dropdown-toggle').click();
  await Promise.all([page.waitForURL('**/backend_setting/index.html'), page.locator('.backend-header form[action="/logout"] button').click()]);
  assert.equal(await page.locator('.alert-info').count(), 0);
  assert.equal(await page.locator('input[name="USER"]').isVisible(), true);

  for (const gated of ['/backend_setting/main.html', '/backend_setting/main_news', '/backend_setting/main_motorcycle_fuel.html']) {
    await page.goto(gated);
    assert.equal(new URL(page.url()).pathname, '/backend_setting/index.html', gated);
  }
  const refused = await page.context().request.post('/api/promotion/toggle-status', { data: { id: 1, status: 'C' } });
  assert.equal(refused.status(), 401);
  await visit(page, '/');
  assert.equal(await page.locator('.staff-bar').count(), 0);
  await page.context().close();
});
