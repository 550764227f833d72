// Writes the Markdown report of a scripts/lighthouse run from its Lighthouse JSON reports.
//   node scripts/lighthouse-report.mjs META.tsv MANIFEST.tsv OUT.md
// META.tsv: "key<TAB>value" lines (date, commit, cores, loads, versions, runs).
// MANIFEST.tsv: "group<TAB>path<TAB>run<TAB>report<TAB>exit status", one line per run.
// Per page the run of median performance score is shown. Exits 1 without writing OUT when
// a back-office page was measured on the login page instead of itself.
import fs from 'node:fs';
import path from 'node:path';

const [metaFile, manifestFile, outFile] = process.argv.slice(2);
if (!outFile) {
  console.error('usage: node scripts/lighthouse-report.mjs META.tsv MANIFEST.tsv OUT.md');
  process.exit(2);
}

const tsv = (file) => fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((l) => l.split('\t'));
const meta = Object.fromEntries(tsv(metaFile).map(([k, ...v]) => [k, v.join('\t')]));

// The goals: thresholds on the 0–100 scores and on the metrics in ms (CLS unitless).
const groups = {
  public: {
    title: 'Public pages (mobile settings, demo data)',
    goals: {
      performance: (v) => v >= 95,
      accessibility: (v) => v === 100,
      'best-practices': (v) => v === 100,
      seo: (v) => v === 100,
      lcp: (v) => v <= 2000,
      tbt: (v) => v <= 150,
      cls: (v) => v <= 0.05,
    },
  },
  backoffice: {
    title: `Back-office pages (desktop settings, logged in, demo data at --scale ${meta.backoffice_scale})`,
    goals: {
      performance: (v) => v >= 90,
      tbt: (v) => v <= 200,
    },
  },
};

const metricAudits = {
  fcp: 'first-contentful-paint',
  lcp: 'largest-contentful-paint',
  tbt: 'total-blocking-time',
  cls: 'cumulative-layout-shift',
  si: 'speed-index',
  bytes: 'total-byte-weight',
  dom: 'dom-size',
};
const categories = ['performance', 'accessibility', 'best-practices', 'seo'];

function readReport(file) {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch {
    return null;
  }
}

function figures(lhr, group) {
  const f = {};
  for (const c of categories) {
    const s = lhr.categories[c]?.score;
    f[c] = s == null ? null : Math.round(s * 100);
  }
  if (group === 'public' && asksNotToBeIndexed(lhr)) {
    f.noindex = true;
    f.seo = seoApartFromCrawlable(lhr);
  }
  for (const [k, id] of Object.entries(metricAudits)) f[k] = lhr.audits[id]?.numericValue ?? null;
  return f;
}

// A page that asks search engines itself not to index it (a robots meta tag with noindex),
// as search engines ask of a site's own search results: the crawlability audit counts
// that against its SEO score, by design.
function asksNotToBeIndexed(lhr) {
  const crawlable = lhr.audits['is-crawlable'];
  const items = crawlable?.details?.items ?? [];
  return crawlable?.score === 0 && items.length > 0 &&
    items.every((i) => /<meta name="robots"[^>]*noindex/i.test(i.source?.snippet ?? ''));
}

// The SEO score as Lighthouse weighs it, without the crawlability audit.
function seoApartFromCrawlable(lhr) {
  let weighed = 0;
  let total = 0;
  for (const ref of lhr.categories.seo?.auditRefs ?? []) {
    const a = lhr.audits[ref.id];
    if (ref.id === 'is-crawlable' || !a || a.score == null || !ref.weight) continue;
    weighed += a.score * ref.weight;
    total += ref.weight;
  }
  return total ? Math.round((weighed / total) * 100) : null;
}

// The audits of the four categories that did not pass (score below 0.9), the metrics left
// out since the table shows them.
function leftovers(lhr) {
  const seen = new Set();
  const out = [];
  out.errored = []; // the audits Lighthouse itself could not run
  for (const c of categories) {
    for (const ref of lhr.categories[c]?.auditRefs ?? []) {
      if (seen.has(ref.id) || ref.group === 'metrics' || ref.group === 'hidden') continue;
      const a = lhr.audits[ref.id];
      if (!a || ['notApplicable', 'manual', 'informative'].includes(a.scoreDisplayMode)) continue;
      if (a.scoreDisplayMode !== 'error' && (a.score == null || a.score >= 0.9)) continue;
      seen.add(ref.id);
      if (a.scoreDisplayMode === 'error') {
        out.errored.push({ id: ref.id, message: a.errorMessage ?? '?' });
        continue;
      }
      const items = a.details?.items?.length;
      let text = a.displayValue ?? (items ? `${items} item${items > 1 ? 's' : ''}` : '');
      const saved = Object.entries(a.metricSavings ?? {}).filter(([, v]) => v > 0);
      if (saved.length) text += ` (saves ${saved.map(([m, v]) => (m === 'CLS' ? `${m} ${v}` : `${m} ${Math.round(v)} ms`)).join(', ')})`;
      if (ref.id === 'errors-in-console') {
        const errors = a.details?.items ?? [];
        const hosts = [...new Set(errors.map((i) => i.sourceLocation?.url || i.url).filter(Boolean).map(hostOf))];
        text = `${errors.length} error(s)` + (hosts.length ? ` from ${hosts.join(', ')}` : '');
      }
      out.push({ id: ref.id, category: c, text: text.trim(), title: a.title });
    }
  }
  return out;
}

function hostOf(url) {
  try {
    const u = new URL(url);
    return u.host || u.protocol;
  } catch {
    return url;
  }
}

// Requests to other hosts that got no answer: this machine may have no internet.
function failedOutside(lhr) {
  const own = hostOf(lhr.requestedUrl);
  const items = lhr.audits['network-requests']?.details?.items ?? [];
  return items.filter((i) => /^https?:/.test(i.url) && hostOf(i.url) !== own && !(i.statusCode > 0)).map((i) => hostOf(i.url));
}

// Read every page's runs.
const pages = new Map();
for (const [group, pagePath, run, file, status] of tsv(manifestFile)) {
  const key = `${group} ${pagePath}`;
  if (!pages.has(key)) pages.set(key, { group, path: pagePath, runs: [], failures: [] });
  const page = pages.get(key);
  // Lighthouse writes its report also when it gives up on a page (exit 1, runtimeError).
  const lhr = readReport(file);
  if (!lhr) {
    page.failures.push({ run, code: `exit ${status}`, text: `Lighthouse failed (exit ${status}) without a report` });
  } else if (lhr.runtimeError) {
    page.failures.push({ run, code: lhr.runtimeError.code, text: `${lhr.runtimeError.code}: ${lhr.runtimeError.message ?? ''}` });
  } else if (lhr.categories.performance?.score == null) {
    page.failures.push({ run, code: 'no score', text: 'no performance score' });
  } else {
    page.runs.push({ run, file, lhr, f: figures(lhr, group) });
  }
}

const problems = [];
for (const page of pages.values()) {
  for (const r of page.runs) {
    const shown = new URL(r.lhr.finalDisplayedUrl || r.lhr.finalUrl || r.lhr.requestedUrl);
    if (shown.pathname + shown.search !== page.path) {
      problems.push(`${page.path} run ${r.run} ended on ${shown.pathname}${shown.search}${page.group === 'backoffice' ? ' (not logged in?)' : ''}`);
    }
  }
  page.runs.sort((a, b) => a.f.performance - b.f.performance);
  page.median = page.runs.length ? page.runs[Math.floor((page.runs.length - 1) / 2)] : null;
}
if (problems.length) {
  for (const p of problems) console.error(`lighthouse-report: ${p}`);
  console.error('lighthouse-report: the figures would not be those of the pages; no report written');
  process.exit(1);
}

const seconds = (ms) => (ms == null ? '–' : `${(ms / 1000).toFixed(1)} s`);
const millis = (ms) => (ms == null ? '–' : `${Math.round(ms)} ms`);
const size = (b) => (b == null ? '–' : b >= 1024 * 1024 ? `${(b / 1024 / 1024).toFixed(1)} MiB` : `${Math.round(b / 1024)} KiB`);
const number = (n) => (n == null ? '–' : Math.round(n).toLocaleString('en-US'));
const cls = (v) => (v == null ? '–' : v.toFixed(3));
const plain = (v) => (v == null ? '–' : String(v));
const format = { performance: plain, accessibility: plain, 'best-practices': plain, seo: plain, fcp: seconds, lcp: seconds, tbt: millis, cls, si: seconds, bytes: size, dom: number };

// "PAGE_HUNG ×3": why the runs of a page failed.
function failureCodes(page) {
  const counts = new Map();
  for (const f of page.failures) counts.set(f.code, (counts.get(f.code) ?? 0) + 1);
  return [...counts].map(([code, n]) => (n > 1 ? `${code} ×${n}` : code)).join(', ');
}

function cell(goals, key, value) {
  const text = format[key](value);
  if (!goals[key] || value == null) return text;
  return `${text} ${goals[key](value) ? '✓' : '✗'}`;
}

const cores = Number(meta.cores);
const loadOne = (s) => Number(String(s).split(' ')[0]);
const busiest = Math.max(loadOne(meta.load_before), loadOne(meta.load_after), Number(meta.load_peak) || 0);
const busy = busiest > cores / 2;
const chromium = (meta.chromium || '').replace(/ built on .*/, '');

const lines = [];
const say = (s = '') => lines.push(s);
say('# Web performance');
say();
say('What a browser makes of the pages, measured with Lighthouse in headless Chromium against the Release server on fresh demo data (`scripts/lighthouse`). The public pages are measured with Lighthouse\'s mobile settings (simulated slow 4G and a 4× slower CPU), the back-office pages logged in with its desktop settings, on data made with `tarvo-db demo --scale ' + meta.backoffice_scale + '`; the promotion, news and review lists are not multiplied by `--scale`, so those three lists show the normal demo data. Each page is measured ' + meta.runs + ' time(s); the run of median performance score is shown, with the performance score of every run beside it.');
say();
say('Goals:');
say('- public pages, mobile: performance ≥ 95, LCP ≤ 2.0 s, TBT ≤ 150 ms, CLS ≤ 0.05; accessibility, best practices and SEO 100');
say(`- back-office catalogue pages at --scale ${meta.backoffice_scale}, desktop: performance ≥ 90, TBT ≤ 200 ms (the other back-office lists are held to the same)`);
say();
say('✓ / ✗ beside a figure: its goal met or not.');
say();
say(`- Date: ${meta.date}`);
say(`- Commit: ${meta.commit}`);
say(`- Machine: ${cores} cores; load average (1/5/15 min) ${meta.load_before} before, ${meta.load_after} after, highest 1-minute load seen between runs ${meta.load_peak}`);
say(`- Lighthouse ${meta.lighthouse}, ${chromium}`);
say();
if (busy) {
  say(`> **The machine was busy: load ${busiest} on ${cores} cores — TBT and LCP figures are inflated.** Lighthouse times the page on the real CPU (only the network is simulated), so other work on the machine slows the main thread; measure again on an idle machine before reading much into TBT, LCP or the performance score.`);
  say();
}

const header = '| page | perf | a11y | best pr. | SEO | FCP | LCP | TBT | CLS | Speed Index | transfer | DOM elements | perf of each run | goals |';
const rule = '|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|---|:-:|';
for (const [group, g] of Object.entries(groups)) {
  const list = [...pages.values()].filter((p) => p.group === group);
  if (!list.length) continue;
  say(`## ${g.title}`);
  say();
  if (group === 'backoffice') {
    say('SEO has no goal here: the back office asks search engines not to index it, which the SEO audits count against it.');
    say();
  } else if (list.some((p) => p.median?.f.noindex)) {
    say('(noindex): the page asks search engines not to index it, as they ask of a site\'s own search results; its SEO figure is Lighthouse\'s weighting of the SEO audits without the one that checks a page may be indexed.');
    say();
  }
  say(header);
  say(rule);
  for (const p of list) {
    if (!p.median) {
      say(`| \`${p.path}\` | no run succeeded: ${failureCodes(p)} |  |  |  |  |  |  |  |  |  |  |  | ✗ |`);
      continue;
    }
    const f = p.median.f;
    const met = Object.entries(g.goals).every(([k, ok]) => f[k] != null && ok(f[k]));
    const cells = ['performance', 'accessibility', 'best-practices', 'seo', 'fcp', 'lcp', 'tbt', 'cls', 'si', 'bytes', 'dom'].map((k) => cell(g.goals, k, f[k]));
    if (f.noindex) cells[3] += ' (noindex)';
    const each = [...p.runs].sort((a, b) => a.run - b.run).map((r) => r.f.performance).join(' / ');
    say(`| \`${p.path}\` | ${cells.join(' | ')} | ${each}${p.failures.length ? ` (${p.failures.length} failed)` : ''} | ${met ? '✓' : '✗'} |`);
  }
  say();
}

const errorMessages = new Set();
say('## What is left');
say();
say('The audits that did not pass in the median run of each page (score below 0.9; the metrics of the tables left out), with Lighthouse\'s estimate of what fixing them would save.');
say();
for (const p of pages.values()) {
  if (!p.median) continue;
  const left = leftovers(p.median.lhr);
  say(`- \`${p.path}\`${left.length || left.errored.length ? ':' : ': nothing'}`);
  for (const a of left) say(`  - \`${a.id}\` (${a.category})${a.text ? ` — ${a.text}` : ''}`);
  if (left.errored.length) {
    say(`  - could not run: ${left.errored.map((e) => `\`${e.id}\``).join(', ')}`);
    for (const e of left.errored) errorMessages.add(e.message);
  }
}
say();

const notes = [];
const outside = new Map();
for (const p of pages.values()) {
  for (const host of p.median ? failedOutside(p.median.lhr) : []) {
    if (!outside.has(host)) outside.set(host, new Set());
    outside.get(host).add(p.path);
  }
}
for (const [host, paths] of outside) {
  notes.push(`Requests to ${host} got no answer (${[...paths].map((x) => `\`${x}\``).join(', ')}): this machine has no internet. They count in the console errors of best practices and leave the pictures out of the measured page; with internet they would load.`);
}
for (const p of pages.values()) {
  const byText = new Map();
  for (const f of p.failures) byText.set(f.text, [...(byText.get(f.text) ?? []), f.run]);
  for (const [text, runs] of byText) notes.push(`\`${p.path}\`, run${runs.length > 1 ? 's' : ''} ${runs.join(', ')}: ${text.trim()}`);
  if (p.failures.some((f) => f.code === 'PAGE_HUNG')) {
    notes.push(`A page that does not finish loading in Lighthouse's 45 s can still be measured with a longer wait, to see how far it is from its goals: \`LIGHTHOUSE_MAX_WAIT=180000 scripts/lighthouse ${p.path}\`.`);
  }
}
if (errorMessages.size) {
  // The root cause of a chain of failed gatherers is at the end of its message.
  const causes = [...new Set([...errorMessages].map((m) => m.replace(/^.*(failed with exception|encountered an error): /, '')))];
  notes.push(`Some audits could not run, an error of Lighthouse ${meta.lighthouse} itself with this Chromium (${causes.map((c) => `"${c}"`).join('; ')}): their findings are missing from "What is left". The metrics of the tables, which make the performance score, were computed without error.`);
}
if (busy) notes.push(`The machine was busy: load ${busiest} on ${cores} cores — TBT and LCP figures are inflated.`);
if (notes.length) {
  say('## Notes');
  say();
  for (const n of notes) say(`- ${n}`);
  say();
}

say('## How to reproduce');
say();
say('`scripts/lighthouse` (options: `--runs N`, `--only public|backoffice`, or the paths of the pages to measure). It installs Lighthouse ' + meta.lighthouse + ' into var/lighthouse/, builds the Release programs, makes the demo data in a temporary folder, starts the server there and writes this file; the raw JSON reports stay in var/lighthouse/reports/. Measure on an otherwise idle machine: Lighthouse runs the page on the real CPU.');

fs.mkdirSync(path.dirname(outFile), { recursive: true });
fs.writeFileSync(outFile, lines.join('\n') + '\n');

// A summary on the terminal.
for (const p of pages.values()) {
  const f = p.median?.f;
  console.log(f ? `${p.path.padEnd(45)} perf ${f.performance}  LCP ${seconds(f.lcp)}  TBT ${millis(f.tbt)}  CLS ${cls(f.cls)}` : `${p.path.padEnd(45)} no run succeeded: ${failureCodes(p)}`);
}
if (busy) console.log(`WARNING: the machine was busy: load ${busiest} on ${cores} cores — TBT and LCP figures are inflated`);
