// Shared set-up of the browser tests: Debian's chromium through playwright-core, the
// demo site's address and login, and checks that every page loads cleanly.
import { chromium } from 'playwright-core';
import { readFileSync, mkdirSync } from 'node:fs';
import path from 'node:path';

export const baseURL = process.env.BASE_URL ?? 'http://127.0.0.1:9901';
export const artifacts = process.env.ARTIFACTS ?? path.resolve('tests/e2e/artifacts');
mkdirSync(artifacts, { recursive: true });

// "demo login: user=NAME password=PASS" as printed by tarvo-db demo.
export function demoLogin() {
  const text = readFileSync(process.env.LOGIN_FILE ?? 'var/demo-login.txt', 'utf8');
  const m = text.match(/demo login: user=(\S+) password=(\S+)/);
  if (!m) throw new Error(`no demo login in: ${text}`);
  return { user: m[1], password: m[2] };
}

export async function launch() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
    ],
  });
}

// A page that records console errors and failed requests to the site itself.
export async function openPage(browser, { width = 1280, height = 900 } = {}) {
  const context = await browser.newContext({ baseURL, viewport: { width, height }, locale: 'th-TH' });
  const page = await context.newPage();
  page.problems = [];
  page.on('console', (msg) => {
    if (msg.type() === 'error') page.problems.push(`console: ${msg.text()}`);
  });
  page.on('pageerror', (err) => page.problems.push(`page error: ${err.message}`));
  page.on('requestfailed', (req) => {
    if (req.url().startsWith(baseURL)) page.problems.push(`failed: ${req.url()} ${req.failure()?.errorText}`);
  });
  page.on('response', (res) => {
    if (res.url().startsWith(baseURL) && res.status() >= 400) page.problems.push(`${res.status()}: ${res.url()}`);
  });
  return page;
}

export async function screenshot(page, name) {
  await page.screenshot({ path: path.join(artifacts, `${name}.png`), fullPage: true });
}

export async function login(page, { user, password } = demoLogin()) {
  await page.goto('/backend_setting/index.html');
  await page.fill('input[name="USER"]', user);
  await page.fill('input[name="PASS"]', password);
  await Promise.all([page.waitForNavigation(), page.click('button[type="submit"]')]);
}
