// The benchmark's Express + Nunjucks + better-sqlite3 reference of three public pages of the
// site: the home page, the full catalogue of new motorcycles and the branch API, as a
// cluster of one worker per core (bench/reference/README.md). Each view runs the site's own
// SQLite statements on the demo database and renders the shared templates of ../templates.
//
// Settings, from the environment: PORT, WORKERS (default: one per usable core),
// TARVO_REF_DB, TARVO_REF_DATA, TARVO_REF_SITE and TARVO_REF_EXTENSION as for the Flask
// reference (../flask/app.py).
'use strict';

const cluster = require('node:cluster');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

if (cluster.isPrimary) {
  const workers = Number(process.env.WORKERS) || os.availableParallelism();
  for (let i = 0; i < workers; i++) cluster.fork();
  cluster.on('exit', (worker, code, signal) => {
    if (signal !== 'SIGTERM') console.error(`worker ${worker.process.pid} ended (${signal || code})`);
  });
  process.on('SIGTERM', () => {
    for (const worker of Object.values(cluster.workers)) worker.process.kill('SIGTERM');
    process.exit(0);
  });
  return;
}

const Database = require('better-sqlite3');
const express = require('express');
const nunjucks = require('nunjucks');

const tables = JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'tables.json'), 'utf8'));
const data = JSON.parse(fs.readFileSync(process.env.TARVO_REF_DATA, 'utf8'));
const pictures = new Map(Object.entries(data.pictures).map(([file, p]) => [file, {
  width: p.width, height: p.height, variants: p.variants.map(([name, width]) => ({ name, width })),
}]));
const noPicture = { width: 0, height: 0, variants: [] };
const site = process.env.TARVO_REF_SITE;

// ----------------------------------------------------------------------------- database

// One connection per worker, set up as the site's: both databases attached, the THAI
// collation loaded, no automatic indexes; every statement prepared once.
const db = new Database(':memory:');
db.loadExtension(process.env.TARVO_REF_EXTENSION);
for (const name of ['TARVODB', 'CONFIG']) {
  db.prepare(`ATTACH DATABASE ? AS ${name}`).run(path.join(process.env.TARVO_REF_DB, `${name}.db`));
}
db.pragma('automatic_index = OFF');
db.pragma('temp_store = MEMORY');
const statements = Object.fromEntries(Object.entries(data.statements).map(([name, sql]) => [name, db.prepare(sql)]));
const query = (name, params = {}) => statements[name].raw().all(params);
const text = (value) => (value === null || value === undefined ? '' : String(value));

// ----------------------------------------------------------------------------- template helpers

const picture = (relative) => pictures.get(relative) || noPicture;
const srcset = (pic, folder) => pic.variants.map((v) => `${folder}${encodeURIComponent(v.name)} ${v.width}w`).join(', ');
const fingerprints = new Map();
function asset(file) {
  if (!fingerprints.has(file)) {
    let fingerprint = file;
    try {
      const hash = crypto.createHash('sha256').update(fs.readFileSync(path.join(site, file))).digest('hex');
      fingerprint = `${file}?v=${hash.slice(0, 16)}`;
    } catch { /* the address as given */ }
    fingerprints.set(file, fingerprint);
  }
  return fingerprints.get(file);
}
function money(value) {
  const fixed = value.toFixed(2);
  if (!(value >= 1000) || !Number.isFinite(value)) return fixed;
  const [whole, fraction] = fixed.split('.');
  return `${whole.replace(/\B(?=(\d{3})+$)/g, ',')}.${fraction}`;
}

const templates = new nunjucks.Environment(new nunjucks.FileSystemLoader(path.join(__dirname, '..', 'templates')),
  { autoescape: true, trimBlocks: true, lstripBlocks: true });
templates.addGlobal('picture', picture);
templates.addGlobal('srcset', srcset);
templates.addGlobal('asset', asset);
templates.addFilter('money', money);
templates.addFilter('url', (s) => encodeURIComponent(String(s)));
templates.addFilter('url_path', (s) => encodeURI(String(s)));

const blanks = /^[ \t\n\r\f\v]+|[ \t\n\r\f\v]+$/g;
const trim = (s) => s.replace(blanks, '');

// '2026-07-29…' as '29 กรกฎาคม 2569'; '' when it is no date.
function thaiDate(value) {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(value);
  if (!m || Number(m[2]) < 1 || Number(m[2]) > 12) return '';
  return `${Number(m[3])} ${tables.months[Number(m[2]) - 1]} ${Number(m[1]) + 543}`;
}
// '10:22:24' or '2026-07-29 10:22:24' as '10:22'.
function clock(value) {
  const time = value.slice(value.lastIndexOf(' ') + 1);
  return time.length >= 5 && time[2] === ':' ? time.slice(0, 5) : '';
}
function brandLogo(name, table = 'logos') {
  const file = tables[table][table === 'logos' ? trim(name).toUpperCase() : name.toUpperCase()];
  return file ? tables.logo_folder + file : '';
}

// The page with what every page gets: both brand menus, the date, the address.
function render(req, res, template, current, canonical, own) {
  const menu = (name, table) => query(name).filter((r) => r[0] !== null).map((r) => ({ Name: r[0], Logo: brandLogo(r[0], table) }));
  const today = new Date();
  const iso = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, '0')}-${String(today.getDate()).padStart(2, '0')}`;
  const page = templates.render(template, {
    ...own,
    navbar_brands: menu('navbar.brands', 'logos'),
    navbar_ev_brands: menu('navbar.ev_brands', 'ev_logos'),
    current_page: current,
    current_year: today.getFullYear(),
    current_date: thaiDate(iso),
    site_origin: `${req.protocol}://${req.get('host')}`,
    canonical,
  });
  res.type('html').send(page);
}

// ----------------------------------------------------------------------------- home page

function youtubeId(link) {
  for (const [marker, stop] of [['v=', '&'], ['youtu.be/', '?'], ['youtube.com/embed/', '?']]) {
    const at = link.indexOf(marker);
    if (at >= 0) return link.slice(at + marker.length).split(marker)[0].split(stop)[0];
  }
  return '';
}

// The site's copy of the video's thumbnail, or the site's own picture while there is none.
function videoPicture(id) {
  let relative = /^[A-Za-z0-9_-]{11}$/.test(id) ? `images/video-${id}.jpg` : '';
  if (!picture(relative).width) relative = 'images/page4.jpg';
  return { ...picture(relative), src: `/${relative}` };
}

function home(req, res) {
  const news = query('home.latest_news').map((r) => ({
    PN_ID: r[0], PN_NAME: text(r[1]), PN_DETAIL: text(r[2]), PN_IMG_1: text(r[3]),
    PN_DATE: thaiDate(text(r[4])), PN_TIME: clock(text(r[5])), PNT_TYPENAME: text(r[6]),
  }));
  const reviews = query('home.latest_video_reviews').map((r) => {
    const video = youtubeId(text(r[3]));
    return { PR_NAME: text(r[1]), PR_DETAIL: text(r[2]), PR_URL: text(r[3]), PR_YT_ID: video,
      PNT_TYPENAME: text(r[7]), Picture: videoPicture(video) };
  });
  const promotions = query('home.latest_promotions').map((r) => ({ PN_ID: r[0], PN_NAME: text(r[1]), PN_IMG_1: text(r[2]) }));
  render(req, res, 'index.html', 'index', '/', { news, reviews, promotions });
}

// ----------------------------------------------------------------------------- catalogue

// The dealer's plan as the lowest monthly payment uses it: rate, largest down payment,
// longest term; null when the settings make no plan.
function instalmentPlan() {
  const settings = Object.fromEntries(query('dealer_settings.read').map((r) => [text(r[0]), text(r[1])]));
  const names = tables.instalment_settings;
  const numbers = (value) => (value === undefined ? [NaN] : value.split(',').map((x) => (/^\s*\d+\s*$/.test(x) ? Number(x) : NaN)));
  const rate = Number(settings[names.rate]);
  const downs = numbers(settings[names.down_percents]);
  const months = numbers(settings[names.months]);
  if (!(rate > 0 && rate <= 50) || !downs.every((d) => d >= 0 && d <= 90) || !months.every((m) => m >= 3 && m <= 120)) return null;
  return { rate, down: Math.max(...downs), months: Math.max(...months) };
}

function monthly(price, plan) {
  if (!plan || price <= 0) return 0;
  const financed = price - (price * plan.down) / 100;
  return Math.ceil((financed + ((financed * plan.rate) / 100) * plan.months / 12) / plan.months - 1e-6);
}

const readModel = (r) => ({
  PtNo: text(r[0]), PdStatus: text(r[1]), PdImg: text(r[2]), FmlStatus: text(r[3]), PtName: text(r[4]),
  Count: r[6] || 0, BrandNo: text(r[8]), BrandName: text(r[9]), SerieNo: text(r[10]), FmlNo: text(r[11]),
  ModelFName: text(r[12]), ProductTechName: text(r[13]), ModelName: text(r[14]), Price: Number(r[15] || 0),
  BrandLogo: brandLogo(text(r[9])),
});

// Within a brand the statement's order is the plan's: the site puts the rows in this one.
const fixedKeys = ['FmlNo', 'ProductTechName', 'ModelName', 'Price', 'Count', 'BrandName', 'ModelFName', 'PtNo',
  'PtName', 'PdStatus', 'PdImg', 'FmlStatus'];
function fixedOrder(a, b) {
  for (const k of fixedKeys) if (a[k] !== b[k]) return a[k] < b[k] ? -1 : 1;
  return 0;
}

// Family groups in the order of their first model; in stock first, then brand and price.
function families(models) {
  const groups = new Map();
  for (const m of models) {
    const name = trim(m.ModelFName) || tables.other_family;
    if (!groups.has(name)) groups.set(name, { FamilyName: name, BrandName: m.BrandName, BrandLogo: m.BrandLogo, Motorcycles: [] });
    groups.get(name).Motorcycles.push(m);
  }
  const order = (a, b) => (b.Count > 0) - (a.Count > 0) || (a.BrandName < b.BrandName ? -1 : a.BrandName > b.BrandName ? 1 : 0) || a.Price - b.Price;
  for (const group of groups.values()) group.Motorcycles.sort(order);
  return [...groups.values()];
}

function catalogue(req, res) {
  const rows = query('catalogue.fuel_models_new').map(readModel);
  query('catalogue.fuel_brands');
  query('catalogue.product_types');
  const models = [];
  for (let start = 0; start < rows.length;) {
    let end = start;
    while (end < rows.length && rows[end].BrandNo === rows[start].BrandNo) end++;
    models.push(...rows.slice(start, end).sort(fixedOrder));
    start = end;
  }
  const plan = instalmentPlan();
  const byCategory = Object.fromEntries(tables.sections.map((s) => [s.key, []]));
  for (const m of models) {
    if (m.PdStatus !== 'O' || m.FmlStatus !== 'O') continue;
    m.ModelPage = `/product_motorcycle/${encodeURIComponent(m.BrandNo)}/${encodeURIComponent(m.ProductTechName)}`;
    m.Monthly = monthly(m.Price, plan);
    byCategory[tables.categories[trim(m.PtNo)] || tables.other_category].push(m);
  }
  const sections = tables.sections.filter((s) => byCategory[s.key].length)
    .map((s) => ({ ...s, families: families(byCategory[s.key]) }));
  const brands = [...new Set(Object.values(byCategory).flat().map((m) => m.BrandName))].sort();
  const lead = sections.length ? sections[0].families[0].Motorcycles[0] : null;
  render(req, res, 'product_motorcycle.html', 'product_motorcycle', '/product_motorcycle', { sections, brands, lead });
}

// ----------------------------------------------------------------------------- branch API

function branches(req, res) {
  const code = typeof req.query.pr_code === 'string' ? req.query.pr_code : '';
  if (!code) return res.status(400).type('text/plain').send('pr_code is required');
  const found = query('branches.of_province', { p1: code }).filter((r) => !r.includes(null))
    .map((r) => Object.fromEntries(tables.branch_fields.map((field, i) => [field, text(r[i])])));
  // No branch is the JSON literal null, as the site answers.
  res.type('application/json').send(found.length ? JSON.stringify(found) : 'null');
}

const app = express();
app.disable('x-powered-by');
app.set('etag', false);
app.get('/', home);
app.get('/product_motorcycle', catalogue);
app.get('/api/branches', branches);
app.listen(Number(process.env.PORT), '127.0.0.1');
