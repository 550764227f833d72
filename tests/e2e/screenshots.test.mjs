// Every page at phone and desktop width, as a visitor and as staff, into the artifacts
// folder for a look; each view must load without a fault, show Thai text in the site's
// font and fit the screen's width.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, visit, login, screenshot, PHONE, DESKTOP } from './browser.mjs';

const PUBLIC = [
  ['home', '/'],
  ['branches', '/branches?pr_code=40'],
  ['product_motorcycle', '/product_motorcycle'],
  ['product_used_motorcycle', '/product_used_motorcycle'],
  ['product_ev', '/product_ev'],
  ['product_used_ev', '/product_used_ev'],
  ['login', '/backend_setting/index.html?error=invalid'],
];
const BACK_OFFICE = [
  ['backend_main', '/backend_setting/main.html'],
  ['backend_motorcycle_fuel', '/backend_setting/main_motorcycle_fuel.html'],
  ['backend_used_motorcycle_fuel', '/backend_setting/main_used_motorcycle_fuel.html'],
  ['backend_motorcycle_ev', '/backend_setting/main_motorcycle_ev.html'],
  ['backend_used_motorcycle_ev', '/backend_setting/main_used_motorcycle_ev.html'],
  ['backend_promotion', '/backend_setting/main_promotion.html'],
  ['backend_news', '/backend_setting/main_news.html'],
  ['backend_product_review', '/backend_setting/main_product_review.html'],
];

let browser;
before(async () => { browser = await launch(); });
after(() => browser?.close());

// What a view must be: the Thai web font in use for the body text, and nothing wider
// than the screen (a sideways scroll on a phone is a broken layout).
async function checkView(page, what) {
  const view = await page.evaluate(() => ({
    sarabun: document.fonts.check('16px Sarabun', 'ภาษาไทย'),
    loaded: [...document.fonts].some((f) => f.family.replace(/"/g, '') === 'Sarabun' && f.status === 'loaded'),
    body: getComputedStyle(document.body).fontFamily,
    overflow: document.documentElement.scrollWidth - document.documentElement.clientWidth,
  }));
  assert.ok(view.loaded && view.sarabun, `${what}: Thai web font not in use (${view.body})`);
  assert.match(view.body, /^"?Sarabun"?,/, what);
  assert.ok(view.overflow <= 0, `${what}: ${view.overflow}px wider than the screen`);
}

async function shoot(t, pages, size, label, loggedIn) {
  const page = await openPage(browser, size);
  if (loggedIn) await login(page);
  for (const [name, path] of pages) {
    await t.test(`${label} ${name}`, async () => {
      await visit(page, path);
      if (name === 'branches') await page.locator('#branchStatus[data-kind="done"]').waitFor();
      await checkView(page, `${label} ${name}`);
      if (loggedIn && size === PHONE) {
        // Lists are stacked cards on a phone: every switch, box and button of a row in reach.
        const outside = await page.evaluate(() => [...document.querySelectorAll('table[data-admin-table] tbody tr:first-child :is(button, input)')]
          .filter((el) => { const r = el.getBoundingClientRect(); return r.width > 0 && (r.left < 0 || r.right > document.documentElement.clientWidth); })
          .map((el) => el.outerHTML.slice(0, 100)));
        assert.deepEqual(outside, [], `${label} ${name}: controls beside the screen`);
      }
      await screenshot(page, `${label}-${name}`);
    });
  }
  await page.context().close();
}

test('public pages and the login page', async (t) => {
  await shoot(t, PUBLIC, PHONE, 'phone', false);
  await shoot(t, PUBLIC, DESKTOP, 'desktop', false);
});

test('back-office pages', async (t) => {
  await shoot(t, BACK_OFFICE, PHONE, 'phone', true);
  await shoot(t, BACK_OFFICE, DESKTOP, 'desktop', true);
});

test('back-office dialogs and the phone menus', async () => {
  const page = await openPage(browser, PHONE);
  await login(page);
  await visit(page, '/backend_setting/main_news.html');
  await page.locator('[data-action="create"]').click();
  await page.locator('#newsModal.show').waitFor();
  await screenshot(page, 'phone-backend_news_dialog', { fullPage: false });
  await page.locator('#newsModal .btn-close').click();
  await page.locator('#newsModal').waitFor({ state: 'hidden' });
  await page.locator('.backend-header [data-bs-target="#backendMenu"]').click();
  await page.locator('#backendMenu.show').waitFor();
  await screenshot(page, 'phone-backend_menu', { fullPage: false });
  assert.deepEqual(page.problems, []);

  await visit(page, '/');
  await page.locator('.navbar-toggler').click();
  await page.locator('#mainNav.show').waitFor();
  await page.locator('#mainNav .dropdown-toggle').first().click();
  await page.locator('#mainNav .dropdown-menu.show').waitFor();
  await screenshot(page, 'phone-home_menu', { fullPage: false });
  assert.deepEqual(page.problems, []);
  await page.context().close();
});
