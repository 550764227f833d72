// Checks every page file of the site with the nine shared template files, as the server
// parses them: balanced actions, known templates, only the keys and fields each page
// receives, fitting value kinds, and actions only where they can be escaped safely.
// Also checks that the checker itself catches each kind of fault.
//
//   node --test tests/e2e/check-templates.mjs
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import test from 'node:test';
import assert from 'node:assert/strict';

import { checkSet } from './lib/check.mjs';
import { PAGES, SHARED, pageType } from './lib/page-data.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SITE = path.resolve(here, '../../site');

const load = (rel) => ({ name: path.basename(rel), file: `site/${rel}`, src: readFileSync(path.join(SITE, rel), 'utf8') });

test('the shared template files', async (t) => {
  for (const rel of SHARED) {
    await t.test(rel, () => {
      const errors = checkSet([load(rel)], pageType('backend_setting/main.html'));
      assert.deepEqual(errors, []);
    });
  }
});

test('every page file of the site is known to the checker', () => {
  const pages = ['', 'backend_setting/'].flatMap((folder) => readdirSync(path.join(SITE, folder))
    .filter((name) => name.endsWith('.html')).map((name) => folder + name));
  assert.deepEqual(pages.sort(), Object.keys(PAGES).sort());
});

test('every page file with the shared files', async (t) => {
  for (const page of Object.keys(PAGES)) {
    await t.test(page, () => {
      const errors = checkSet([load(page), ...SHARED.map(load)], pageType(page));
      assert.deepEqual(errors, [], errors.join('\n'));
    });
  }
});

// Each case is a small page that must fail, and the words the failure must contain.
const FAULTS = [
  ['unclosed if', '{{if .User.UserID}}<p>x</p>', 'never closed'],
  ['end without opening', '<p>x</p>{{end}}', 'without an opening'],
  ['else outside a block', '{{else}}', 'outside'],
  ['key the page does not get', '{{range .Promotions}}{{.PN_NAME}}{{end}}', '"Promotions" is not a key'],
  ['field the record lacks', '{{range .NewsList}}{{.PR_NAME}}{{end}}', '"PR_NAME" is not a field of Promotion'],
  ['field of an element of a nested list', '{{range .VideoReviews}}{{.PR_YT}}{{end}}', '"PR_YT" is not a field of ProductReview'],
  ['unknown template', '{{template "nav" .}}', 'no template named "nav"'],
  ['unknown function', '{{upper .CurrentPage}}', 'unknown function upper'],
  ['address of a picture (only video_picture gives one)', '{{$p := picture "images/a.png"}}<img src="{{$p.Src}}">', '"Src" is not a key of picture'],
  ['formatNumber of a text', '{{formatNumber .CurrentDate}}', 'formatNumber needs one decimal number'],
  ['formatNumber of a count', '{{formatNumber .CurrentYear}}', 'formatNumber needs one decimal number'],
  ['action in an attribute name', '<a {{.CurrentPage}}="x">', 'inside a tag'],
  ['action in a tag name', '<h{{.CurrentYear}}>', 'inside a tag name'],
  ['action in an HTML comment', '<!-- {{.CurrentDate}} -->', 'inside an HTML comment'],
  ['action in a script', '<script>let d = "{{.CurrentDate}}";</script>', '<script> content'],
  ['action in a script of another type', '<script type="module">{{.NewsList}}</script>', '<script> content'],
  ['action in an event handler', '<button onclick="go({{.CurrentYear}})">', 'the value of onclick'],
  ['branches ending apart', '{{if .User.UserID}}<a href="/x">{{else}}<a href="/y{{end}}">', 'branches end in different places'],
  ['path field after a literal URL start', '{{range .NavbarBrands}}<img src="/{{.Logo}}" alt="">{{end}}', 'Logo holds a path'],
  ['whole list written out', '{{.NewsList}}', 'writes a whole list'],
  ['whole list after a data block', '<script type="application/json">{{.NewsList}}</script>{{.NewsList}}', 'writes a whole list'],
  ['range over a text', '{{range .CurrentDate}}x{{end}}', 'range over text'],
];

test('the checker catches each kind of fault', async (t) => {
  for (const [name, src, words] of FAULTS) {
    await t.test(name, () => {
      const errors = checkSet([{ name: 'index.html', file: 'index.html', src }], pageType('index.html'));
      assert.ok(errors.some((e) => e.includes(words)), `expected "${words}" in:\n${errors.join('\n') || '(no error)'}`);
    });
  }
  await t.test('a sound page passes', () => {
    const src = '{{range $i, $n := .NewsList}}<a href="/n?id={{$n.PN_ID}}" class="{{if eq $i 0}}first{{end}}">{{add $i 1}}. {{$n.PN_NAME}}</a>{{end}}'
      + '{{range .NavbarBrands}}<img src="{{print "/" .Logo}}" alt="{{.Name}}">{{end}}<title>{{.CurrentDate}}</title>'
      + '<script type="application/json" id="news">{{.NewsList}}</script>';
    assert.deepEqual(checkSet([{ name: 'index.html', file: 'index.html', src }], pageType('index.html')), []);
  });
});
