import { launch } from './browser.mjs';
const browser = await launch();
for (const p of ['/', '/product_used_ev', '/product_used_motorcycle', '/product_motorcycle', '/product_ev']) {
  const ctx = await browser.newContext({ viewport: { width: 412, height: 823 }, deviceScaleFactor: 1.75, isMobile: true });
  const page = await ctx.newPage();
  await page.goto('http://127.0.0.1:9931' + p, { waitUntil: 'networkidle' });
  const r = await page.evaluate(() => new Promise((resolve) => {
    new PerformanceObserver((list) => {
      const e = list.getEntries().at(-1);
      resolve({ t: Math.round(e.startTime), size: e.size, url: e.url, el: e.element?.outerHTML.slice(0, 300) });
    }).observe({ type: 'largest-contentful-paint', buffered: true });
  }));
  console.log(p, JSON.stringify(r));
  await ctx.close();
}
await browser.close();
