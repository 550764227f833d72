// Every page, and every dialog staff work in, checked by axe-core at phone and desktop
// width: no serious or critical violation (contrast, names of controls, labels, roles,
// landmarks, …). Minor and moderate findings are printed for whoever reads the log; each
// dialog's screenshot goes to the test artifacts.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { launch, openPage, login, visit, screenshot, PHONE, DESKTOP } from './browser.mjs';

// Run in the page as the test's own script: the site's policy admits no script tag of
// another source (an added inline tag would be refused).
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// What each back-office page is checked with: the page as it opens, then each dialog,
// opened the way staff open it.
const BACK_OFFICE = [
  { path: '/backend_setting/main.html' },
  { path: '/backend_setting/main_motorcycle_fuel.html', dialogs: [['[data-action="upload"]', '#uploadModal']] },
  { path: '/backend_setting/main_motorcycle_ev.html', dialogs: [['[data-action="upload"]', '#uploadModal']] },
  { path: '/backend_setting/main_used_motorcycle_fuel.html' },
  { path: '/backend_setting/main_used_motorcycle_ev.html' },
  {
    path: '/backend_setting/main_promotion.html',
    dialogs: [['#promotionTable [data-action="edit"]', '#editModal'], ['#promotionTable [data-action="replace"]', '#replaceModal'],
      ['#promotionTable [data-action="delete"]', '#confirmModal']],
  },
  { path: '/backend_setting/main_news.html', dialogs: [['[data-action="create"]', '#newsModal']] },
  {
    path: '/backend_setting/main_product_review.html',
    dialogs: [['[data-action="create"]', '#reviewModal'], ['#reviewTable [data-action="edit"]', '#reviewModal']],
  },
  { path: '/backend_setting/main_enquiry.html', dialogs: [['#enquiryTable [data-action="follow-up"]', '#followUpModal']] },
];
const PUBLIC = ['/', '/product_motorcycle', '/product_used_motorcycle', '/product_ev', '/product_used_ev', '/branches',
  '/search?q=honda', '/search?q=zzzz', '/enquiry', '/privacy',
  '/no-such-page'];

let browser;
before(async () => {
  browser = await launch();
});
after(() => browser?.close());

// axe's findings on what the page shows now (a dialog that is open limits the check to it).
async function violations(page, scope) {
  if (!(await page.evaluate(() => Boolean(window.axe)))) await page.evaluate(axeSource);
  const found = await page.evaluate(async (context) => {
    const result = await window.axe.run(context ? document.querySelector(context) : document, { resultTypes: ['violations'] });
    return result.violations.map((v) => ({
      id: v.id, impact: v.impact, help: v.help,
      nodes: v.nodes.slice(0, 5).map((n) => `${n.target.join(' ')}: ${n.failureSummary.replace(/\s+/g, ' ')}`),
    }));
  }, scope);
  const minor = found.filter((v) => v.impact !== 'serious' && v.impact !== 'critical');
  for (const v of minor) console.log(`  (${v.impact}) ${v.id}: ${v.help}`);
  return found.filter((v) => v.impact === 'serious' || v.impact === 'critical');
}

for (const [label, size] of [['phone', PHONE], ['desktop', DESKTOP]]) {
  test(`public pages at ${label} width`, async () => {
    const page = await openPage(browser, size);
    try {
      for (const path of PUBLIC) {
        await page.goto(path, { waitUntil: 'load' });
        assert.deepEqual(await violations(page), [], path);
      }
      // A model's page, as its catalogue page links it.
      await page.goto('/product_motorcycle', { waitUntil: 'load' });
      const model = await page.locator('[data-card] .model-card__name a').first().getAttribute('href');
      await page.goto(model, { waitUntil: 'load' });
      assert.deepEqual(await violations(page), [], model);
    } finally {
      await page.context().close();
    }
  });

  test(`back-office pages and their dialogs at ${label} width`, async () => {
    const page = await openPage(browser, size);
    try {
      // The sign-in page, before signing in.
      await visit(page, '/backend_setting/index.html');
      assert.deepEqual(await violations(page), [], 'sign-in page');
      await login(page);
      for (const { path, dialogs = [] } of BACK_OFFICE) {
        await visit(page, path);
        assert.deepEqual(await violations(page), [], path);
        for (const [opener, dialog] of dialogs) {
          await page.locator(opener).first().click();
          await page.locator(`${dialog}.show`).waitFor();
          await page.waitForFunction((d) => document.activeElement && document.querySelector(d).contains(document.activeElement), dialog);
          // Colours are judged once the dialog and its backdrop have faded in: mid-fade they
          // are a blend of the page and the dialog.
          await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity));
          assert.deepEqual(await violations(page, dialog), [], `${path} ${dialog}`);
          await screenshot(page, `${label}-dialog-${path.split('/').pop().replace('.html', '')}-${dialog.slice(1)}`, { fullPage: false });
          await page.locator(`${dialog} [data-bs-dismiss="modal"]`).last().click();
          await page.locator(dialog).waitFor({ state: 'hidden' });
        }
      }
      assert.deepEqual(page.problems, []);
    } finally {
      await page.context().close();
    }
  });
}
