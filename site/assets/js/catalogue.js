// Catalogue pages: filters the model cards by brand and by name, hides the family groups
// and sections left empty, and keeps the choice in the address (?brand=…&q=…) so a link
// from the brand menu opens the page already filtered. A long fuel catalogue comes with its
// first families only (data-rest names the address of the others): they are fetched once
// the page has loaded and added a family at a time, so that the phone stays responsive.
(() => {
  'use strict';

  const root = document.querySelector('[data-catalogue]');
  if (!root) return;

  const cards = [...root.querySelectorAll('[data-card]')];
  const restAddress = root.dataset.rest;
  let pending = Boolean(restAddress);
  const chips = [...root.querySelectorAll('[data-brand-filter]')];
  const search = root.querySelector('[data-model-search]');
  const note = root.querySelector('[data-result-note]');
  const noMatch = root.querySelector('[data-no-match]');
  const noMatchBrand = root.querySelector('[data-no-match-brand]');

  // Thai has no letter case; the plain lower-casing also spares loading the Thai locale's rules.
  const norm = (text) => (text || '').trim().toLowerCase();
  // brandLabel: the brand as asked for, shown when no model of it is on the page.
  const state = { brand: '', brandLabel: '', query: '' };
  const filtered = () => Boolean(state.brand || state.query);

  // Brand names arrive as stored, possibly with trailing blanks; compare them trimmed.
  function hideChipsWithoutCards() {
    const brandsWithCards = new Set(cards.map((c) => norm(c.dataset.brand)));
    for (const chip of chips) {
      const brand = norm(chip.dataset.brandFilter);
      chip.hidden = Boolean(brand) && !brandsWithCards.has(brand);
    }
  }

  function apply() {
    let shown = 0;
    for (const card of cards) {
      const okBrand = !state.brand || norm(card.dataset.brand) === state.brand;
      const okName = !state.query || norm(card.dataset.name).includes(state.query);
      card.hidden = !(okBrand && okName);
      if (!card.hidden) shown += 1;
    }
    for (const group of root.querySelectorAll('[data-family], [data-section]')) {
      group.hidden = !group.querySelector('[data-card]:not([hidden])');
    }
    for (const link of root.querySelectorAll('[data-section-link]')) {
      const section = document.getElementById(link.dataset.sectionLink);
      link.hidden = !section || section.hidden;
    }
    for (const chip of chips) {
      chip.setAttribute('aria-pressed', String(norm(chip.dataset.brandFilter) === state.brand));
    }
    if (noMatch) noMatch.hidden = !(filtered() && shown === 0 && !pending);
    if (noMatchBrand) {
      const unknown = state.brand && !chips.some((c) => norm(c.dataset.brandFilter) === state.brand);
      noMatchBrand.hidden = !unknown;
      if (unknown) noMatchBrand.querySelector('[data-no-match-brand-name]').textContent = state.brandLabel;
    }
    if (note) note.textContent = filtered() ? `พบ ${shown.toLocaleString('th-TH')} รุ่นจากทั้งหมด ${cards.length.toLocaleString('th-TH')} รุ่น` : '';
    remember();
  }

  function remember() {
    const url = new URL(window.location.href);
    const chip = chips.find((c) => norm(c.dataset.brandFilter) === state.brand);
    if (state.brand) url.searchParams.set('brand', chip ? chip.dataset.brandFilter.trim() : state.brandLabel);
    else url.searchParams.delete('brand');
    if (state.query) url.searchParams.set('q', search.value.trim());
    else url.searchParams.delete('q');
    window.history.replaceState(null, '', url);
  }

  for (const chip of chips) {
    chip.addEventListener('click', () => {
      state.brand = norm(chip.dataset.brandFilter);
      state.brandLabel = chip.dataset.brandFilter.trim();
      apply();
      loadRest();
    });
  }
  if (search) {
    search.addEventListener('input', () => {
      state.query = norm(search.value);
      apply();
      loadRest();
    });
  }
  for (const reset of root.querySelectorAll('[data-filter-reset]')) {
    reset.addEventListener('click', () => {
      state.brand = '';
      state.brandLabel = '';
      state.query = '';
      if (search) search.value = '';
      apply();
      if (search) search.focus();
    });
  }

  const params = new URLSearchParams(window.location.search);
  // A brand with no model on the page filters to nothing and says so, rather than
  // silently showing every brand.
  const wanted = norm(params.get('brand'));
  if (wanted) {
    state.brand = wanted;
    state.brandLabel = params.get('brand').trim();
  }
  if (search && params.get('q')) {
    search.value = params.get('q');
    state.query = norm(search.value);
  }
  // Unfiltered, every card is shown as the page came: nothing to do over hundreds of cards.
  if (filtered()) apply();

  const nextTask = () => new Promise((resolve) => { setTimeout(resolve, 0); });
  const familyMarker = /<hr data-into="(\w+)">/;

  function addFamilies(key, html) {
    const section = root.querySelector(`[data-section="${key}"]`);
    if (!section) return;
    const families = document.createElement('template');
    families.innerHTML = html;
    cards.push(...families.content.querySelectorAll('[data-card]'));
    section.append(families.content);
    if (filtered()) apply();
  }

  // The rest answer is the families, each after <hr data-into="KEY"> naming its section.
  // It is read as it arrives and each family added in a task of its own: one long answer
  // read whole would hold the page up for a moment on a phone.
  async function addRest() {
    const response = await fetch(restAddress, { credentials: 'same-origin' });
    if (!response.ok || !response.body) throw new Error(`HTTP ${response.status}`);
    const reader = response.body.getReader();
    const decoder = new TextDecoder();
    let text = '';
    let added = 0;
    for (;;) {
      const { done, value } = await reader.read();
      text += done ? decoder.decode() : decoder.decode(value, { stream: true });
      // [before, key, family, key, family, …]; until the end the last family may be cut.
      const pieces = text.split(familyMarker);
      const complete = done ? pieces.length : pieces.length - 2;
      for (let i = 1; i < complete; i += 2) {
        await nextTask();
        addFamilies(pieces[i], pieces[i + 1]);
        added += 1;
      }
      if (done) break;
      if (pieces.length >= 3) text = `<hr data-into="${pieces[pieces.length - 2]}">${pieces[pieces.length - 1]}`;
    }
    if (!added) throw new Error('no families');
  }

  function finish() {
    pending = false;
    delete root.dataset.loading;
    root.dataset.complete = '';
    hideChipsWithoutCards();
    if (filtered()) apply();
  }

  // The rest comes when the visitor wants it: on scrolling towards the end of the cards
  // shown, on filtering, on a category link, or at once when the address asks for a brand,
  // a name or a category. A visitor who reads only the first screens does not pay for it.
  let restStarted = false;
  function loadRest() {
    if (!pending || restStarted) return;
    restStarted = true;
    nearEnd?.disconnect();
    addRest().catch(() => {
      root.querySelector('[data-rest-failed]')?.removeAttribute('hidden');
    }).finally(finish);
  }
  let nearEnd = null;
  if (pending) {
    root.dataset.loading = '';
    for (const link of root.querySelectorAll('[data-section-link]')) link.addEventListener('click', loadRest);
    if (filtered() || window.location.hash) {
      if (document.readyState === 'complete') loadRest();
      else window.addEventListener('load', loadRest, { once: true });
    } else {
      const families = root.querySelectorAll('[data-family]');
      nearEnd = new IntersectionObserver((entries) => {
        if (entries.some((e) => e.isIntersecting)) loadRest();
      }, { rootMargin: '0px 0px 150% 0px' });
      nearEnd.observe(families[families.length - 1] || root);
    }
  } else {
    finish();
  }
  // The chosen brand may sit beyond the visible part of the chip row.
  chips.find((c) => c.getAttribute('aria-pressed') === 'true' && c.dataset.brandFilter)
    ?.scrollIntoView({ block: 'nearest', inline: 'center' });
})();
