// Catalogue pages: filters the model cards by brand and by name, hides the family groups
// and sections left empty, and keeps the choice in the address (?brand=…&q=…) so a link
// from the brand menu opens the page already filtered.
(() => {
  'use strict';

  const root = document.querySelector('[data-catalogue]');
  if (!root) return;

  const cards = [...root.querySelectorAll('[data-card]')];
  const chips = [...root.querySelectorAll('[data-brand-filter]')];
  const search = root.querySelector('[data-model-search]');
  const note = root.querySelector('[data-result-note]');
  const noMatch = root.querySelector('[data-no-match]');
  const noMatchBrand = root.querySelector('[data-no-match-brand]');

  // Thai has no letter case; the plain lower-casing also spares loading the Thai locale's rules.
  const norm = (text) => (text || '').trim().toLowerCase();
  // brandLabel: the brand as asked for, shown when no model of it is on the page.
  const state = { brand: '', brandLabel: '', query: '' };

  // Brand names arrive as stored, possibly with trailing blanks; compare them trimmed.
  const brandsWithCards = new Set(cards.map((c) => norm(c.dataset.brand)));
  for (const chip of chips) {
    const brand = norm(chip.dataset.brandFilter);
    if (brand && !brandsWithCards.has(brand)) chip.hidden = true;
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
    const filtered = state.brand || state.query;
    if (noMatch) noMatch.hidden = !(filtered && shown === 0);
    if (noMatchBrand) {
      const unknown = state.brand && !chips.some((c) => norm(c.dataset.brandFilter) === state.brand);
      noMatchBrand.hidden = !unknown;
      if (unknown) noMatchBrand.querySelector('[data-no-match-brand-name]').textContent = state.brandLabel;
    }
    if (note) note.textContent = filtered ? `พบ ${shown.toLocaleString('th-TH')} รุ่นจากทั้งหมด ${cards.length.toLocaleString('th-TH')} รุ่น` : '';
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
    });
  }
  if (search) {
    search.addEventListener('input', () => {
      state.query = norm(search.value);
      apply();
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
  if (state.brand || state.query) apply();
  // The chosen brand may sit beyond the visible part of the chip row.
  chips.find((c) => c.getAttribute('aria-pressed') === 'true' && c.dataset.brandFilter)
    ?.scrollIntoView({ block: 'nearest', inline: 'center' });
})();
