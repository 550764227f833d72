// What search engines and chat apps read: robots.txt, the sitemap, and on every public page
// a canonical address, a description, the Open Graph tags of a preview and, on model pages,
// structured data that parses and names the model, its price and its place.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, visit, baseURL } from './browser.mjs';

const PAGES = ['/', '/product_motorcycle', '/product_used_motorcycle', '/product_ev', '/product_used_ev', '/branches',
  '/news', '/promotions', '/reviews', '/enquiry', '/privacy'];

let browser;
let page;
before(async () => {
  browser = await launch();
  page = await openPage(browser);
});
after(() => browser?.close());

// The head's tags a preview or a search engine reads.
const headTags = () => page.evaluate(() => {
  const meta = (key) => document.querySelector(`meta[property="${key}"], meta[name="${key}"]`)?.content ?? null;
  return {
    canonical: document.querySelector('link[rel="canonical"]')?.href ?? null,
    description: meta('description'),
    title: meta('og:title'),
    ogDescription: meta('og:description'),
    image: meta('og:image'),
    url: meta('og:url'),
    card: meta('twitter:card'),
  };
});

test('robots.txt keeps the back office and the API out and names the sitemap', async () => {
  const response = await page.context().request.get('/robots.txt');
  assert.equal(response.status(), 200);
  const text = await response.text();
  assert.match(text, /^User-agent: \*$/m);
  assert.match(text, /^Disallow: \/backend_setting\/$/m);
  assert.match(text, /^Disallow: \/api\/$/m);
  assert.match(text, new RegExp(`^Sitemap: ${baseURL}/sitemap.xml$`, 'm'));
});

test('the sitemap lists every public page and every model a catalogue page links', async () => {
  const response = await page.context().request.get('/sitemap.xml');
  assert.equal(response.status(), 200);
  const xml = await response.text();
  const locs = await page.evaluate((text) => [...new DOMParser().parseFromString(text, 'application/xml')
    .querySelectorAll('url > loc')].map((l) => l.textContent), xml);
  assert.equal(new Set(locs).size, locs.length, 'each address once');
  for (const path of PAGES) assert.ok(locs.includes(`${baseURL}${path}`), path);
  for (const catalogue of PAGES.slice(1, 5)) {
    await visit(page, catalogue);
    const models = await page.locator('[data-card] .model-card__name a').evaluateAll((as) => as.map((a) => a.href));
    assert.ok(models.length > 0, catalogue);
    for (const href of new Set(models)) assert.ok(locs.includes(href), href);
  }
  assert.ok(!locs.some((l) => l.includes('/backend_setting/') || l.includes('/api/')));
});

test('every public page names its own address, a description and a preview', async () => {
  for (const path of PAGES) {
    await visit(page, path);
    const tags = await headTags();
    assert.equal(tags.canonical, `${baseURL}${path}`, path);
    assert.equal(tags.url, tags.canonical, path);
    assert.ok(tags.description && tags.ogDescription && tags.title, path);
    assert.equal(tags.card, 'summary_large_image', path);
    const picture = await page.context().request.get(tags.image);
    assert.equal(picture.status(), 200, `${path}: ${tags.image}`);
    assert.match(picture.headers()['content-type'], /^image\//);
  }
  // A page under another of its names still names the one address.
  await visit(page, '/branches.html');
  assert.equal((await headTags()).canonical, `${baseURL}/branches`);
  // The 404 page names none.
  await page.goto('/no-such-page');
  assert.equal((await headTags()).canonical, null);
  page.problems.length = 0; // the 404 answer was asked for

});

test('a model page carries its product, offer and breadcrumbs as structured data', async () => {
  await visit(page, '/product_ev');
  const href = await page.locator('[data-card] .model-card__name a').first().getAttribute('href');
  await visit(page, href);
  const tags = await headTags();
  assert.equal(tags.canonical, `${baseURL}${href}`);
  const blocks = await page.locator('script[type="application/ld+json"]').evaluateAll((s) => s.map((x) => x.textContent));
  assert.equal(blocks.length, 1);
  const graph = JSON.parse(blocks[0])['@graph'];
  const product = graph.find((n) => n['@type'] === 'Product');
  assert.equal(product.name, (await page.locator('h1').innerText()).trim());
  assert.equal(product.url, tags.canonical);
  assert.equal(product.offers.priceCurrency, 'THB');
  const shownPrice = Number((await page.locator('.model-detail__price').innerText()).replace(/[^\d.]/g, ''));
  assert.equal(product.offers.price, shownPrice);
  assert.match(product.offers.availability, /^https:\/\/schema\.org\/(InStock|PreOrder)$/);
  assert.equal((await page.context().request.get(product.image)).status(), 200);
  const crumbs = graph.find((n) => n['@type'] === 'BreadcrumbList').itemListElement;
  assert.deepEqual(crumbs.map((c) => c.position), [1, 2, 3]);
  assert.deepEqual(crumbs.map((c) => new URL(c.item).pathname), ['/', '/product_ev', new URL(tags.canonical).pathname]);
});

test('the branch locator names the dealer and each branch as a motorcycle dealer with its place', async () => {
  await visit(page, '/branches');
  const blocks = await page.locator('script[type="application/ld+json"]').evaluateAll((s) => s.map((x) => x.textContent));
  assert.equal(blocks.length, 1);
  const dealer = JSON.parse(blocks[0]);
  assert.equal(dealer['@type'], 'Organization');
  assert.equal(dealer.url, `${baseURL}/`);
  const branches = dealer.subOrganization;
  assert.ok(branches.length > 1);
  for (const b of branches) {
    assert.equal(b['@type'], 'MotorcycleDealer');
    assert.ok(b.name && b.telephone && b.address.streetAddress, JSON.stringify(b));
    // Thailand lies between about 5 and 21 degrees north and 97 and 106 east.
    const [lat, lon] = [Number(b.geo.latitude), Number(b.geo.longitude)];
    assert.ok(lat > 5 && lat < 21 && lon > 97 && lon < 106, JSON.stringify(b.geo));
  }
});

test('a news item is a news article with its pictures, dates and breadcrumbs', async () => {
  await visit(page, '/news');
  const href = await page.locator('.news-card__title a').first().getAttribute('href');
  await visit(page, href);
  const [block] = await page.locator('script[type="application/ld+json"]').evaluateAll((s) => s.map((x) => x.textContent));
  const graph = JSON.parse(block)['@graph'];
  const article = graph.find((n) => n['@type'] === 'NewsArticle');
  assert.equal(article.headline, (await page.locator('h1').innerText()).trim());
  assert.equal(article.url, `${baseURL}${href}`);
  assert.match(article.datePublished, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+07:00$/);
  assert.ok(article.dateModified >= article.datePublished);
  assert.ok(article.image.length >= 1);
  for (const image of article.image) assert.equal((await page.context().request.get(image)).status(), 200, image);
  assert.equal(article.publisher['@type'], 'Organization');
  const crumbs = graph.find((n) => n['@type'] === 'BreadcrumbList').itemListElement;
  assert.deepEqual(crumbs.map((c) => new URL(c.item).pathname), ['/', '/news', href]);
});

// Every public page's structured data: valid JSON with a schema.org context, and no error
// from the structured-data validator (Google's rich-result rules per type).
test('the structured data of every public page parses and validates', async () => {
  const { default: Validator } = await import('@adobe/structured-data-validator');
  const { default: WebAutoExtractor } = await import('@marbec/web-auto-extractor');
  const validator = new Validator();
  const paths = [...PAGES, '/search?q=honda'];
  for (const list of ['/product_motorcycle', '/product_ev']) {
    await visit(page, list);
    paths.push(await page.locator('[data-card] .model-card__name a').first().getAttribute('href'));
  }
  await visit(page, '/news');
  paths.push(await page.locator('.news-card__title a').first().getAttribute('href'));
  await visit(page, '/promotions');
  paths.push(await page.locator('a.promo-card').first().getAttribute('href'));

  let typed = 0;
  for (const path of paths) {
    await visit(page, path);
    const blocks = await page.locator('script[type="application/ld+json"]').evaluateAll((s) => s.map((x) => x.textContent));
    for (const text of blocks) {
      const data = JSON.parse(text);
      assert.equal(data['@context'], 'https://schema.org', path);
      typed += 1;
    }
    const extracted = new WebAutoExtractor({ addLocation: true, embedSource: ['rdfa', 'microdata'] }).parse(await page.content());
    const errors = (await validator.validate(extracted)).filter((issue) => issue.severity === 'ERROR');
    assert.deepEqual(errors, [], path);
  }
  assert.ok(typed >= 5, 'the model, news, review, promotion and branch pages carry structured data');
});
