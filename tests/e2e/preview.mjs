// Serves the site folder with its pages rendered from sample data, and takes screenshots
// of every page at phone and desktop width with headless Chromium. For looking at the
// pages before (or without) the real server; the API answers are canned.
//
//   node tests/e2e/preview.mjs serve [port]       serve on 127.0.0.1 (default port 9911)
//   node tests/e2e/preview.mjs shots [outdir [name]]  screenshots (default tests/e2e/artifacts/shots),
//                                                 optionally only those whose name starts with name
import { createServer } from 'node:http';
import { readFileSync, existsSync, statSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import { spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { parseSet, render } from './lib/template.mjs';
import { SHARED } from './lib/page-data.mjs';
import { pageData, BRANCHES } from './fixtures/sample-data.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SITE = path.resolve(here, '../../site');
const TYPES = { '.html': 'text/html; charset=utf-8', '.css': 'text/css', '.js': 'text/javascript', '.svg': 'image/svg+xml', '.png': 'image/png', '.jpg': 'image/jpeg', '.webp': 'image/webp', '.woff2': 'font/woff2', '.woff': 'font/woff', '.json': 'application/json', '.map': 'application/json' };

function pageName(urlPath) {
  let clean = urlPath === '/' ? 'index' : urlPath.slice(1);
  clean = clean.replace(/\.html$/, '').replace(/\/$/, '');
  return clean || 'index';
}

function renderPage(name, loggedIn) {
  const files = [`${name}.html`, ...SHARED].map((rel) => ({ name: path.basename(rel), file: rel, src: readFileSync(path.join(SITE, rel), 'utf8') }));
  return render(parseSet(files), pageData(name, loggedIn));
}

// Stand-in pictures for files the demo data would bring (logos, uploads).
function standIn(urlPath) {
  const label = decodeURIComponent(path.basename(urlPath)).replace(/\.[^.]+$/, '').replace(/^(Logo|LOGO)\s/, '').replace(/_logo.*|_Logo.*/, '').slice(0, 14);
  const hue = [...label].reduce((h, c) => (h * 31 + c.charCodeAt(0)) % 360, 7);
  const logoLike = urlPath.includes('logo_brand');
  const [w, h] = logoLike ? [160, 100] : urlPath.includes('promotions') ? [800, 1000] : [1200, 800];
  const body = logoLike
    ? `<rect width="100%" height="100%" rx="12" fill="hsl(${hue} 70% 45%)"/><text x="50%" y="58%" font-size="30" font-family="sans-serif" font-weight="700" fill="#fff" text-anchor="middle">${label.toUpperCase()}</text>`
    : `<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="hsl(${hue} 70% 35%)"/><stop offset="1" stop-color="hsl(${(hue + 60) % 360} 70% 55%)"/></linearGradient></defs><rect width="100%" height="100%" fill="url(#g)"/><circle cx="${w * 0.3}" cy="${h * 0.72}" r="${h * 0.12}" fill="none" stroke="#fff" stroke-opacity=".5" stroke-width="18"/><circle cx="${w * 0.7}" cy="${h * 0.72}" r="${h * 0.12}" fill="none" stroke="#fff" stroke-opacity=".5" stroke-width="18"/><text x="50%" y="30%" font-size="${w / 14}" font-family="Garuda, sans-serif" font-weight="700" fill="#fff" text-anchor="middle">ตัวอย่างรูป</text>`;
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}" viewBox="0 0 ${w} ${h}">${body}</svg>`;
}

const CANNED = {
  '/api/update_family_status': () => ({ success: true }),
  '/api/update_model_status': () => ({ success: true }),
  '/api/update_product_type': () => ({ success: true }),
  '/api/bulk_update_family_status': () => ({ success: true }),
  '/api/bulk_update_model_status': () => ({ success: true }),
  '/api/bulk_update_product_type': () => ({ success: true }),
  '/api/upload_product_image': () => ({ status: 'success', filename: 'pd_preview.png' }),
  '/api/promotion/save': () => ({ message: 'บันทึกข้อมูลเสร็จแล้ว 1 รายการ', success: true }),
  '/api/promotion/upload-image': () => ({ filename: 'promo_preview.png', status: 'success' }),
  '/api/promotion/toggle-status': () => ({ success: true }),
  '/api/promotion/delete': () => ({ success: true }),
  '/api/news/save': () => ({ message: 'บันทึกข้อมูลข่าวเสร็จเรียบร้อยแล้ว', success: true }),
  '/api/news/update': () => ({ message: 'แก้ไขข้อมูลข่าวเรียบร้อยแล้ว', success: true }),
  '/api/product_review/save': () => ({ message: 'บันทึกข้อมูลรีวิวเสร็จเรียบร้อยแล้ว', success: true }),
  '/api/product_review/update': () => ({ message: 'แก้ไขข้อมูลเรียบร้อยแล้ว', success: true }),
  '/api/product_review/toggle-status': () => ({ success: true }),
  '/api/product_review/delete': () => ({ success: true }),
};

export function startPreview(port = 0) {
  const server = createServer((req, res) => {
    const url = new URL(req.url, 'http://preview');
    const p = decodeURIComponent(url.pathname);
    try {
      if (p === '/api/branches') {
        const code = url.searchParams.get('pr_code');
        if (!code) { res.writeHead(400, { 'Content-Type': 'text/plain; charset=utf-8' }); res.end('pr_code is required\n'); return; }
        res.writeHead(200, { 'Content-Type': 'application/json' });
        res.end(BRANCHES[code] ? JSON.stringify(BRANCHES[code]) : 'null');
        return;
      }
      if (CANNED[p]) {
        req.resume();
        req.on('end', () => {
          res.writeHead(200, { 'Content-Type': 'application/json' });
          res.end(JSON.stringify(CANNED[p]()));
        });
        return;
      }
      if (p === '/logout' || p === '/login') { res.writeHead(303, { Location: '/backend_setting/index.html' }); res.end(); return; }
      const ext = path.extname(p);
      const name = pageName(p);
      if ((ext === '' || ext === '.html') && existsSync(path.join(SITE, `${name}.html`))) {
        const loggedIn = url.searchParams.get('user') !== null ? url.searchParams.get('user') === '1' : name.startsWith('backend_setting/') && name !== 'backend_setting/index';
        res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
        res.end(renderPage(name, loggedIn));
        return;
      }
      const file = path.join(SITE, p);
      if (file.startsWith(SITE) && existsSync(file) && statSync(file).isFile()) {
        res.writeHead(200, { 'Content-Type': TYPES[ext] || 'application/octet-stream' });
        res.end(readFileSync(file));
        return;
      }
      if (p.startsWith('/images/')) {
        res.writeHead(200, { 'Content-Type': 'image/svg+xml' });
        res.end(standIn(p));
        return;
      }
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('404 page not found\n');
    } catch (e) {
      res.writeHead(500, { 'Content-Type': 'text/plain; charset=utf-8' });
      res.end(`${e.stack}\n`);
    }
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

const SHOTS = [
  ['/', 'home'], ['/product_motorcycle', 'fuel'], ['/product_used_motorcycle', 'fuel-used'], ['/product_ev', 'ev'],
  ['/product_used_ev', 'ev-used'], ['/branches?pr_code=13', 'branches'], ['/branches?pr_code=31', 'branches-none'],
  ['/product_motorcycle?brand=YAMAHA&user=1', 'fuel-yamaha-staff'],
  ['/backend_setting/index.html?error=invalid', 'login'], ['/backend_setting/main.html', 'bo-main'],
  ['/backend_setting/main_motorcycle_fuel.html', 'bo-fuel'], ['/backend_setting/main_motorcycle_ev.html', 'bo-ev'],
  ['/backend_setting/main_promotion.html', 'bo-promotion'], ['/backend_setting/main_news.html', 'bo-news'],
  ['/backend_setting/main_product_review.html', 'bo-review'],
];
const SIZES = [['phone', 390, 2600], ['desktop', 1366, 1800]];

function run(cmd, args) {
  return new Promise((resolve) => {
    const child = spawn(cmd, args, { stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (d) => { stderr += d; });
    const timer = setTimeout(() => child.kill('SIGKILL'), 60000);
    child.on('close', (status) => {
      clearTimeout(timer);
      resolve({ status, stderr });
    });
  });
}

async function shots(outdir, only) {
  mkdirSync(outdir, { recursive: true });
  const server = await startPreview(0);
  const { port } = server.address();
  for (const [route, name] of SHOTS.filter(([, n]) => !only || n.startsWith(only))) {
    for (const [size, w, h] of SIZES) {
      const out = path.join(outdir, `${name}-${size}.png`);
      // A fresh profile per shot: a reused one can make Chromium exit without a picture.
      const profile = mkdtempSync(path.join(os.tmpdir(), 'tarvo-shot-'));
      // Asynchronous: the preview server answers from this same process meanwhile.
      const r = await run('/usr/bin/chromium', [
        '--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
        '--disable-sync', '--no-first-run', '--hide-scrollbars', `--user-data-dir=${profile}`, `--window-size=${w},${h}`,
        '--virtual-time-budget=4000', `--screenshot=${out}`, `http://127.0.0.1:${port}${route}`,
      ]);
      rmSync(profile, { recursive: true, force: true });
      console.log(r.status === 0 && existsSync(out) ? `shot ${out}` : `FAILED ${route} ${size}: ${(r.stderr || '').slice(-300)}`);
    }
  }
  server.close();
}

const [mode = 'serve', arg, only] = process.argv.slice(2);
if (mode === 'serve') {
  const server = await startPreview(Number(arg) || 9911);
  console.log(`preview at http://127.0.0.1:${server.address().port}/`);
} else if (mode === 'shots') {
  await shots(path.resolve(arg || path.join(here, 'artifacts/shots')), only);
}
