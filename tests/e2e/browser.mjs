// Shared set-up of the browser tests: Debian's chromium through playwright-core (one
// browser for the whole run when tests/e2e/run started one), the demo site's address and
// login, pages that record everything that goes wrong on them, and small helpers for the
// back office's calls and tables.
import { chromium } from 'playwright-core';
import { readFileSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';
import { png } from './lib/png.mjs';

export const baseURL = process.env.BASE_URL ?? 'http://127.0.0.1:9901';
export const artifacts = process.env.ARTIFACTS ?? path.resolve('tests/e2e/artifacts');
mkdirSync(artifacts, { recursive: true });

export const PHONE = { width: 390, height: 844 };
export const DESKTOP = { width: 1366, height: 900 };

// "demo login: user=NAME password=PASS" as printed by tarvo-db demo.
export function demoLogin() {
  const text = readFileSync(process.env.LOGIN_FILE ?? 'var/demo-login.txt', 'utf8');
  const m = text.match(/demo login: user=(\S+) password=(\S+)/);
  if (!m) throw new Error(`no demo login in: ${text}`);
  return { user: m[1], password: m[2] };
}

export function chromiumOptions() {
  return {
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
    ],
  };
}

// The run's shared browser when tests/e2e/run started one, else a browser of our own.
export async function launch() {
  if (process.env.BROWSER_WS) return chromium.connect(process.env.BROWSER_WS);
  return chromium.launch(chromiumOptions());
}

// The tests run without the internet: pictures of other hosts (YouTube's preview
// pictures) get a stand-in of YouTube's own size, anything else of theirs an empty answer.
const STAND_IN = png(480, 360, [40, 40, 48]);

// Every breach of the site's Content-Security-Policy in any frame, told as a console error
// naming the directive and what it blocked (the browser's own console line for a refusal
// does not always reach the console event).
function reportPolicyViolations() {
  window.addEventListener('securitypolicyviolation', (e) => {
    console.error(`CSP violation: ${e.violatedDirective} blocked ${e.blockedURI || '(inline)'} at ${e.sourceFile}:${e.lineNumber} (${e.documentURI})`);
  }, true);
}

// A page that records console errors, page errors, breaches of the security policy, failed
// requests to the site itself and the site's answers of status 400 or above in page.problems.
export async function openPage(browser, { width = DESKTOP.width, height = DESKTOP.height } = {}) {
  const context = await browser.newContext({ baseURL, viewport: { width, height }, locale: 'th-TH' });
  await context.addInitScript(reportPolicyViolations);
  await context.route((url) => !url.href.startsWith(baseURL) && !url.href.startsWith('blob:') && !url.href.startsWith('data:'),
    (route) => (route.request().resourceType() === 'image'
      ? route.fulfill({ status: 200, contentType: 'image/png', body: STAND_IN })
      : route.fulfill({ status: 204, body: '' })));
  const page = await context.newPage();
  page.problems = [];
  page.on('console', (msg) => {
    if (msg.type() === 'error') page.problems.push(`console: ${msg.text()} (${msg.location().url})`);
  });
  page.on('pageerror', (err) => page.problems.push(`page error: ${err.message}`));
  page.on('requestfailed', (req) => {
    // A navigation away cancels the pictures still loading; that is no fault of the page.
    if (req.url().startsWith(baseURL) && req.failure()?.errorText !== 'net::ERR_ABORTED') {
      page.problems.push(`failed: ${req.url()} ${req.failure()?.errorText}`);
    }
  });
  page.on('response', (res) => {
    if (res.url().startsWith(baseURL) && res.status() >= 400) page.problems.push(`${res.status()}: ${res.url()}`);
  });
  return page;
}

export function assertClean(page, what = page.url()) {
  assert.deepEqual(page.problems, [], `problems on ${what}`);
}

// Opens a path, waits until its pictures and fonts are in, and checks that nothing failed.
export async function visit(page, urlPath) {
  const response = await page.goto(urlPath, { waitUntil: 'load' });
  await page.evaluate(() => document.fonts.ready);
  assertClean(page, urlPath);
  return response;
}

// Waits until a catalogue page holds every card: a long one adds its later families once
// the visitor scrolls towards the end (as here), filters or follows a category link.
export async function wholeCatalogue(page) {
  await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
  await page.waitForSelector('[data-catalogue][data-complete]', { state: 'attached' });
  await page.evaluate(() => window.scrollTo(0, 0));
}

// The whole page down to maxHeight pixels (the long catalogue pages are cut there), or
// with { fullPage: false } what the screen shows (dialogs, menus). Pictures that would
// load only when scrolled to are loaded first.
export async function screenshot(page, name, { fullPage = true, maxHeight = 4000 } = {}) {
  const file = path.join(artifacts, `${name}.png`);
  // Dialogs and menus fade in: the picture shows them as they end up.
  if (!fullPage) {
    await page.screenshot({ path: file, animations: 'disabled' });
    return;
  }
  const { width, height } = await page.evaluate(async (limit) => {
    const lazy = [...document.images].filter((img) => img.loading === 'lazy' && img.getBoundingClientRect().top + window.scrollY < limit);
    for (const img of lazy) img.loading = 'eager';
    await Promise.all(lazy.map((img) => img.decode().catch(() => {})));
    return { width: document.documentElement.clientWidth, height: document.documentElement.scrollHeight };
  }, maxHeight);
  await page.screenshot({ path: file, fullPage: true, animations: 'disabled', clip: { x: 0, y: 0, width, height: Math.min(height, maxHeight) } });
}

export async function login(page, { user, password } = demoLogin()) {
  await page.goto('/backend_setting/index.html');
  await page.fill('input[name="USER"]', user);
  await page.fill('input[name="PASS"]', password);
  await Promise.all([
    page.waitForResponse((r) => r.url().endsWith('/login') && r.request().method() === 'POST'),
    page.waitForURL((url) => url.pathname !== '/backend_setting/index.html' || url.search !== ''),
    page.click('button[type="submit"]'),
  ]);
  await page.waitForLoadState('load');
}

// A browser with a signed-in staff member's page and a visitor's page, for tests in which
// staff change something and the public site must show it. The browser is closed again
// when the sign-in fails.
export async function staffAndVisitor() {
  const browser = await launch();
  try {
    const staff = await openPage(browser);
    await login(staff);
    const visitor = await openPage(browser);
    return { browser, staff, visitor };
  } catch (error) {
    await browser.close();
    throw error;
  }
}

// Runs an action that makes the page call endpoint and returns the reply as the page got
// it. The reply is read on its way to the page, since a page that reloads after a save
// takes the reply's body with it. Also gives what the page sent (request: a JSON body or a
// form as an object).
export async function call(page, endpoint, action) {
  let reply;
  const pattern = (url) => url.pathname === endpoint;
  const pass = async (route) => {
    const response = await route.fetch();
    const text = await response.text();
    let request = null;
    try {
      request = route.request().postDataJSON();
    } catch {
      /* a body that is not JSON or a form */
    }
    reply = { status: response.status(), text, request };
    await route.fulfill({ response, body: text });
  };
  await page.route(pattern, pass);
  try {
    await Promise.all([
      page.waitForResponse((r) => new URL(r.url()).pathname === endpoint && r.request().method() === 'POST'),
      action(),
    ]);
  } finally {
    await page.unroute(pattern, pass);
  }
  let body = reply.text;
  try {
    body = JSON.parse(reply.text);
  } catch {
    /* plain-text reply */
  }
  return { status: reply.status, body, request: reply.request };
}

// Answers the back office's confirmation dialog with its confirm button.
// Waits until a dialog that puts the focus on its first field has finished opening.
// Bootstrap adds "show" as the fade begins and moves the focus only once it has ended, so
// text typed in between can land in the first field instead of the one aimed at.
export async function dialogReady(page, selector) {
  await page.locator(`${selector}.show`).waitFor();
  await page.waitForFunction((sel) => {
    const dialog = document.querySelector(sel);
    return dialog.contains(document.activeElement) && document.activeElement !== dialog;
  }, selector);
}

export async function confirmDialog(page) {
  const ok = page.locator('#confirmModal.show #confirmOk');
  await ok.click();
  await page.locator('#confirmModal').waitFor({ state: 'hidden' });
}

// Narrows a back-office table with its search box.
export async function tableSearch(page, text) {
  const box = page.locator('.dt-search input');
  await box.fill(text);
  await box.dispatchEvent('keyup');
}

// Reloads caused by the page itself (after a save) end with the page loaded again.
export async function afterReload(page, action) {
  await Promise.all([page.waitForEvent('load'), action()]);
}

// Brings each picture of locator into view (pictures load lazily) and waits until it has
// loaded or failed.
export async function loadPictures(locator) {
  const count = await locator.count();
  for (let i = 0; i < count; i += 1) {
    const img = locator.nth(i);
    await img.scrollIntoViewIfNeeded();
    await img.evaluate((el) => el.complete || new Promise((done) => {
      el.addEventListener('load', done, { once: true });
      el.addEventListener('error', done, { once: true });
    }));
  }
}

// Waits until predicate(element, arg) holds for the element that locator names at each
// look. Tables draw their rows again after a change (a row's cells are replaced), so an
// element found before the change may be gone from the page by the time it would change.
export async function holds(locator, predicate, arg, { timeout = 10000, what = 'the condition' } = {}) {
  const deadline = Date.now() + timeout;
  let trouble = null;
  for (;;) {
    try {
      if (await locator.evaluate(predicate, arg, { timeout: Math.max(1, deadline - Date.now()) })) return;
      trouble = null;
    } catch (error) {
      trouble = error;
    }
    if (Date.now() >= deadline) {
      throw new Error(`${what} did not hold within ${timeout} ms for ${locator}${trouble ? `: ${trouble.message}` : ''}`);
    }
    await new Promise((resolve) => { setTimeout(resolve, 50); });
  }
}

// Waits until the element's text (blanks squeezed) is expected: pages change rows only
// after they have read an endpoint's reply, a moment after the reply arrived.
export async function textBecomes(locator, expected, { timeout = 10000 } = {}) {
  await holds(locator, (el, want) => el.textContent.replace(/\s+/g, ' ').trim() === want, expected,
    { timeout, what: `text "${expected}"` });
}

// Waits until a form control's value is expected (see textBecomes).
export async function valueBecomes(locator, expected, { timeout = 10000 } = {}) {
  await holds(locator, (el, want) => el.value === want, expected, { timeout, what: `value "${expected}"` });
}

// Waits until a switch or box is checked (or not) and can be used again (see textBecomes).
export async function checkedBecomes(locator, expected, { timeout = 10000 } = {}) {
  await holds(locator, (input, want) => input.checked === want && !input.disabled, expected,
    { timeout, what: expected ? 'checked' : 'unchecked' });
}

// Waits until no element of locator is left.
export async function gone(locator) {
  await locator.first().waitFor({ state: 'detached' });
}
