// A visitor on the public site: every page loads without an error, with the trimmed
// vendor styles (menus that open, icons that show), and the branch locator lists the
// branches of a province with telephone and map links.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, visit, screenshot, PHONE } from './browser.mjs';

const PUBLIC_PAGES = [
  ['/', 'ออกรถคันใหม่ได้ง่ายกว่าที่คิด'],
  ['/branches', 'ค้นหาสาขาใกล้บ้านคุณ'],
  ['/product_motorcycle', 'รถจักรยานยนต์ใหม่'],
  ['/product_used_motorcycle', 'รถจักรยานยนต์มือสอง'],
  ['/product_ev', 'รถจักรยานยนต์ไฟฟ้าใหม่'],
  ['/product_used_ev', 'รถจักรยานยนต์ไฟฟ้ามือสอง'],
];

// The public pages' style sheets: Bootstrap, its icons and the web font trimmed into one
// vendor sheet (scripts/install-frontend), then the site's own.
const STYLE_SHEETS = ['/assets/vendor/public/public.css', '/assets/css/site.css'];

// Icons drawn with nothing: their rule was left out of the trimmed sheet.
const blankIcons = (page) => page.locator('.bi').evaluateAll((icons) => icons
  .filter((i) => !/^"\\?.+"$/.test(getComputedStyle(i, '::before').content)).map((i) => i.className));

let browser;
// Links of the public pages, gathered while they are checked, followed afterwards.
const links = new Set();
before(async () => { browser = await launch(); });
after(() => browser?.close());

test('every public page loads cleanly, with its heading, menus and content', async (t) => {
  const page = await openPage(browser);
  for (const [path, heading] of PUBLIC_PAGES) {
    await t.test(path, async () => {
      const response = await visit(page, path);
      assert.equal(response.status(), 200);
      assert.equal(await page.locator('h1').first().innerText(), heading);
      // Both brand menus come from the database; an empty one means the navbar query failed.
      assert.ok(await page.locator('.brand-menu').first().locator('.brand-menu__item').count() > 0, 'fuel brand menu');
      assert.ok(await page.locator('.brand-menu').nth(1).locator('.brand-menu__item').count() > 0, 'EV brand menu');
      assert.match(await page.locator('.footer-bottom').innerText(), /ข้อมูล ณ วันที่ \d{1,2} \S+ 25\d\d/);
      // Years in the Buddhist era, as in the date beside it.
      assert.match(await page.locator('.footer-bottom').innerText(), new RegExp(`© ${new Date().getFullYear() + 543} TARVO`));
      const sheets = await page.locator('link[rel="stylesheet"]').evaluateAll((ls) => ls.map((l) => new URL(l.href).pathname));
      assert.deepEqual(sheets, STYLE_SHEETS);
      assert.deepEqual(await blankIcons(page), [], 'icons without a glyph');
      const broken = await page.evaluate(() => [...document.images]
        .filter((img) => img.complete && img.currentSrc && img.naturalWidth === 0).map((img) => img.currentSrc));
      assert.deepEqual(broken, [], 'pictures that did not load');
      for (const href of await page.locator('a[href^="/"]').evaluateAll((as) => as.map((a) => a.getAttribute('href')))) {
        links.add(href.split('#')[0] || '/');
      }
      if (path.startsWith('/product_')) {
        assert.ok(await page.locator('[data-card]').count() > 0, 'models listed');
        // The head asks early for the picture of the first card, the one the card shows.
        const preloaded = await page.locator('link[rel="preload"][as="image"]').evaluateAll((ls) => ls
          .flatMap((l) => l.imageSrcset.split(',').map((c) => new URL(c.trim().split(' ')[0], location.href).href)));
        const first = page.locator('[data-card] img').first();
        await page.waitForFunction((img) => img.complete && img.currentSrc, await first.elementHandle());
        assert.ok(preloaded.includes(await first.evaluate((img) => img.currentSrc)), `${path}: ${preloaded.join(' ')}`);
        const price = (await page.locator('.model-card__price').first().textContent()).replace(/\s+/g, ' ').trim();
        assert.match(price, /^ราคา \d{1,3}(,\d{3})*\.\d\d บาท$/, 'prices shown as money');
      }
      if (path === '/') {
        assert.equal(await page.locator('#promotions .promo-card').count(), 4);
        assert.equal(await page.locator('#news .news-card').count(), 3);
        assert.equal(await page.locator('#reviews .review-card').count(), 3);
      }
    });
  }
  await page.context().close();
});

test('an address that names no page answers 404 with the site’s Thai page, its menus and ways on', async () => {
  const page = await openPage(browser, PHONE);
  const response = await page.goto('/product_motorcycle_old', { waitUntil: 'load' });
  assert.equal(response.status(), 404);
  assert.equal(await page.locator('h1').innerText(), 'ไม่พบหน้าที่คุณต้องการ');
  assert.ok(await page.locator('.brand-menu .brand-menu__item').count() > 0, 'the navbar with its brand menus');
  assert.deepEqual(await blankIcons(page), [], 'icons without a glyph');
  const ways = await page.locator('main a').evaluateAll((as) => as.map((a) => a.getAttribute('href')));
  assert.deepEqual(ways, ['/', ...PUBLIC_PAGES.map(([path]) => path).filter((path) => path.startsWith('/product_')), '/branches']);
  // The one fault on the page is its own status.
  assert.deepEqual(page.problems.filter((p) => !p.includes('/product_motorcycle_old')), []);
  await screenshot(page, 'not-found-phone');
  await page.context().close();
});

test('the trimmed vendor sheet: every file it names answers, as do the preloaded fonts, which it names too', async () => {
  const page = await openPage(browser);
  await visit(page, '/');
  const request = page.context().request;
  const sheet = await request.get(await page.locator('link[rel="stylesheet"]').first().getAttribute('href'));
  assert.equal(sheet.status(), 200);
  const named = [...new Set([...(await sheet.text()).matchAll(/url\(\s*(["']?)(.*?)\1\s*\)/g)]
    .map((m) => m[2]).filter((address) => !address.startsWith('data:')))];
  // Sarabun 400 and 700 in Thai and in Latin, and the icon font.
  assert.equal(named.length, 5, named.join(' '));
  for (const address of named) {
    const response = await request.get(address);
    assert.equal(response.status(), 200, address);
    // The address's fingerprint is the file's: the server lets browsers keep it.
    assert.match(response.headers()['cache-control'], /immutable/, address);
  }
  const preloads = await page.locator('link[rel="preload"][as="font"]').evaluateAll((ls) => ls.map((l) => l.getAttribute('href')));
  assert.ok(preloads.length > 0, 'no font preloaded');
  for (const address of preloads) {
    assert.equal((await request.get(address)).status(), 200, address);
    // Any other address would have the browser fetch the font a second time.
    assert.ok(named.includes(address), `${address} is preloaded but the sheet names ${named.join(' ')}`);
  }
  await page.context().close();
});

test('on a phone the menu opens from its button and a brand menu inside it; on a desktop it is always open', async () => {
  const phone = await openPage(browser, PHONE);
  await visit(phone, '/');
  assert.equal(await phone.locator('#mainNav').isVisible(), false);
  await phone.click('.navbar-toggler');
  await phone.locator('#mainNav.show').waitFor();
  await phone.locator('#mainNav .dropdown-toggle').first().click();
  const brands = phone.locator('#mainNav .dropdown-menu').first();
  await brands.waitFor({ state: 'visible' });
  assert.ok(await brands.locator('.brand-menu__item').first().isVisible());
  await phone.context().close();

  const desktop = await openPage(browser);
  await visit(desktop, '/');
  assert.equal(await desktop.locator('.navbar-toggler').isVisible(), false);
  assert.ok(await desktop.locator('#mainNav .nav-link').first().isVisible());
  await desktop.locator('#mainNav .dropdown-toggle').first().click();
  const menu = desktop.locator('#mainNav .dropdown-menu').first();
  await menu.waitFor({ state: 'visible' });
  // An open menu lies over the page from the navbar down; the navbar keeps its height.
  const bar = await desktop.locator('.navbar').boundingBox();
  const open = await menu.boundingBox();
  assert.ok(bar.height < 100 && open.y > bar.y + bar.height / 2 && open.height > 100, JSON.stringify({ bar, open }));
  await desktop.context().close();
});

test('the brand menus work from the keyboard and close when the visitor goes elsewhere', async () => {
  const page = await openPage(browser);
  await visit(page, '/');
  const [fuel, ev] = [page.locator('#mainNav .dropdown-toggle').nth(0), page.locator('#mainNav .dropdown-toggle').nth(1)];
  const [fuelMenu, evMenu] = [page.locator('#mainNav .dropdown-menu').nth(0), page.locator('#mainNav .dropdown-menu').nth(1)];
  const focusedText = () => page.evaluate(() => document.activeElement.textContent.trim());

  await fuel.focus();
  await page.keyboard.press('Enter');
  await fuelMenu.waitFor({ state: 'visible' });
  assert.equal(await fuel.getAttribute('aria-expanded'), 'true');
  assert.match(page.url(), /\/$/, 'the menu button must not follow its link');
  await page.keyboard.press('ArrowDown');
  assert.equal(await focusedText(), 'รถใหม่ทุกรุ่น');
  await page.keyboard.press('ArrowDown');
  assert.equal(await focusedText(), 'รถมือสองพร้อมขาย');
  await page.keyboard.press('Escape');
  await fuelMenu.waitFor({ state: 'hidden' });
  assert.equal(await fuel.getAttribute('aria-expanded'), 'false');
  assert.equal(await focusedText(), 'รถจักรยานยนต์');

  // One menu at a time; a click on the page closes it; ArrowDown opens on the first item.
  await fuel.click();
  await ev.click();
  await evMenu.waitFor({ state: 'visible' });
  assert.equal(await fuelMenu.isVisible(), false);
  await page.locator('main').click({ position: { x: 5, y: 5 } });
  await evMenu.waitFor({ state: 'hidden' });
  await ev.focus();
  await page.keyboard.press('ArrowDown');
  await evMenu.waitFor({ state: 'visible' });
  assert.equal(await focusedText(), 'รถไฟฟ้าใหม่');
  // Tabbing out of the menu closes it.
  const items = await evMenu.locator('.dropdown-item').count();
  for (let i = 0; i < items; i += 1) await page.keyboard.press('Tab');
  await evMenu.waitFor({ state: 'hidden' });
  await page.context().close();
});

test('every link of the public pages leads somewhere', async () => {
  const page = await openPage(browser);
  assert.ok(links.size > 20, [...links].join(' '));
  for (const href of links) {
    const response = await page.context().request.get(href, { maxRedirects: 0 });
    assert.ok(response.status() < 400, `${href}: ${response.status()}`);
  }
  await page.context().close();
});

test('a brand chosen in the menu filters the catalogue page', async () => {
  const page = await openPage(browser);
  await visit(page, '/product_motorcycle');
  const brand = (await page.locator('[data-card]').first().getAttribute('data-brand')).trim();
  await page.locator(`.brand-chip[data-brand-filter="${brand}"]`).first().click();
  const brands = await page.locator('[data-card]:visible').evaluateAll((cards) => [...new Set(cards.map((c) => c.dataset.brand.trim()))]);
  assert.deepEqual(brands, [brand]);
  assert.match(new URL(page.url()).search, /brand=/);
  await page.context().close();
});

test('every brand of the models an electric page shows has its button, and a brand with none says so', async () => {
  const page = await openPage(browser);
  for (const path of ['/product_ev', '/product_used_ev']) {
    await visit(page, path);
    const shown = await page.locator('[data-card]').evaluateAll((cards) => [...new Set(cards.map((c) => c.dataset.brand.trim()))].sort());
    const chips = await page.locator('.brand-chip[data-brand-filter]:not([data-brand-filter=""])')
      .evaluateAll((cs) => cs.filter((c) => !c.hidden).map((c) => c.dataset.brandFilter.trim()).sort());
    assert.deepEqual(chips, shown, path);
  }
  // Every brand of the navbar's electric menu filters the new electric page to its models.
  await visit(page, '/product_ev');
  const menu = await page.locator('.brand-menu').nth(1).locator('a.brand-menu__item')
    .evaluateAll((as) => as.map((a) => new URL(a.href).searchParams.get('brand')).filter(Boolean));
  assert.ok(menu.length > 0, 'an electric brand menu');
  for (const brand of menu) {
    await visit(page, `/product_ev?brand=${encodeURIComponent(brand)}`);
    const brands = await page.locator('[data-card]:visible').evaluateAll((cards) => [...new Set(cards.map((c) => c.dataset.brand.trim()))]);
    if (brands.length) assert.deepEqual(brands, [brand.trim()], brand);
    else assert.equal((await page.locator('[data-no-match-brand]').innerText()).trim(), `ยังไม่มีรุ่นของยี่ห้อ ${brand.trim()} ในหน้านี้`);
  }
  await visit(page, '/product_ev?brand=NO-SUCH-BRAND');
  assert.equal(await page.locator('[data-card]:visible').count(), 0);
  assert.equal(await page.locator('[data-no-match]').isVisible(), true);
  assert.match(await page.locator('[data-no-match-brand]').innerText(), /NO-SUCH-BRAND/);
  await page.context().close();
});

test('the branch locator lists the branches of a province, and says so when a province has none', async () => {
  const page = await openPage(browser);
  await visit(page, '/branches');
  const provinces = await page.locator('#province option:not([value=""])').evaluateAll((os) => os.map((o) => [o.value, o.textContent.trim()]));
  assert.equal(provinces.length, 11);

  // Every province of the list has branches; some branches lack a telephone number or a
  // position and are left out by the server, the others show both links.
  let listed = 0;
  let telephones = 0;
  let maps = 0;
  for (const [code, name] of provinces) {
    const [response] = await Promise.all([
      page.waitForResponse((r) => r.url().includes(`/api/branches?pr_code=${code}`)),
      page.selectOption('#province', code),
    ]);
    const branches = await response.json();
    await page.locator('#branchStatus[data-kind="done"]', { hasText: new RegExp(`สาขาในจังหวัด${name}\\s*$`) }).waitFor();
    const cards = page.locator('#branchList .branch-card');
    assert.equal(await cards.count(), branches.length, name);
    assert.equal((await page.locator('#branchStatus').innerText()).trim(), `พบ ${branches.length} สาขาในจังหวัด${name}`);
    listed += branches.length;
    const first = cards.first();
    assert.equal((await first.locator('.branch-card__name').innerText()).trim(), branches[0].BR_NAME.trim());
    telephones += await page.locator('#branchList a[href^="tel:"]').count();
    maps += await page.locator('#branchList a[href^="https://www.google.com/maps/search/"]').count();
    const tel = await first.locator('a[href^="tel:"]').getAttribute('href');
    assert.equal(tel, `tel:${branches[0].MOBILE.replace(/[^\d+]/g, '')}`);
    const map = await first.locator('a[target="_blank"]').getAttribute('href');
    assert.ok(map.endsWith(encodeURIComponent(`${Number(branches[0].GPS_N)},${Number(branches[0].GPS_E)}`)), map);
    assert.equal(new URL(page.url()).searchParams.get('pr_code'), code);
  }
  assert.ok(listed > provinces.length);
  assert.deepEqual([telephones, maps], [listed, listed], 'a telephone and a map link on every branch');
  // The locator's own icons (status, branch, telephone, map) are in the trimmed sheet too.
  assert.deepEqual(await blankIcons(page), [], 'icons without a glyph');

  // A province the page does not offer (ศรีสะเกษ has no branch): the server answers null.
  await page.evaluate(() => document.getElementById('province').add(new Option('ศรีสะเกษ', '33')));
  const [response] = await Promise.all([
    page.waitForResponse((r) => r.url().includes('/api/branches?pr_code=33')),
    page.selectOption('#province', '33'),
  ]);
  assert.equal(await response.text(), 'null');
  await page.locator('#branchStatus[data-kind="empty"]').waitFor();
  assert.equal((await page.locator('#branchStatus').innerText()).trim(), 'ไม่พบสาขาในจังหวัดศรีสะเกษ');
  assert.equal(await page.locator('#branchList').isHidden(), true);

  // The chosen province stays in the address: opening it again shows the same list.
  await visit(page, `/branches?pr_code=${provinces[0][0]}`);
  await page.locator('#branchStatus[data-kind="done"]').waitFor();
  assert.ok(await page.locator('#branchList .branch-card').count() > 0);
  await page.context().close();
});
