// Branch locator: fetches the branches of the chosen province from /api/branches and
// lists them with telephone links and a map link; the province stays in the address.
(() => {
  'use strict';

  const select = document.getElementById('province');
  const list = document.getElementById('branchList');
  const status = document.getElementById('branchStatus');
  if (!select || !list || !status) return;
  const statusText = status.querySelector('[data-status-text]');
  const statusIcon = status.querySelector('i');

  const MAP_SEARCH = 'https://www.google.com/maps/search/?api=1&query=';
  let pending = null;

  function setStatus(kind, text) {
    const icons = { idle: 'bi-signpost-split', loading: 'bi-hourglass-split', empty: 'bi-emoji-frown', error: 'bi-exclamation-triangle', done: 'bi-check-circle' };
    statusIcon.className = `bi ${icons[kind] || icons.idle}`;
    status.dataset.kind = kind;
    statusText.textContent = text;
  }

  // A telephone field may hold several numbers ("081-234-5678, 02-123-4567").
  function phoneNumbers(text) {
    return (text || '')
      .split(/[,/;]|\s{2,}|\bหรือ\b/)
      .map((part) => part.trim())
      .filter((part) => part.replace(/\D/g, '').length >= 6);
  }

  function coordinates(lat, lng) {
    const la = Number.parseFloat(lat);
    const lo = Number.parseFloat(lng);
    if (!Number.isFinite(la) || !Number.isFinite(lo) || Math.abs(la) > 90 || Math.abs(lo) > 180) return null;
    if (la === 0 && lo === 0) return null;
    return `${la},${lo}`;
  }

  function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function icon(name) {
    const i = element('i', `bi ${name}`);
    i.setAttribute('aria-hidden', 'true');
    return i;
  }

  function branchItem(branch) {
    const item = element('li', 'branch-card');
    const title = element('h2', 'branch-card__name');
    title.append(icon('bi-shop'), ` ${branch.BR_NAME || ''}`);
    item.append(title);

    if (branch.ADDRESS) {
      const address = element('p', 'branch-card__address');
      address.append(icon('bi-geo-alt'), ` ${branch.ADDRESS}`);
      item.append(address);
    }

    const actions = element('div', 'branch-card__actions');
    for (const number of phoneNumbers(branch.MOBILE)) {
      const link = element('a', 'btn btn-outline-primary btn-sm');
      link.href = `tel:${number.replace(/[^\d+]/g, '')}`;
      link.append(icon('bi-telephone'), ` โทร ${number}`);
      actions.append(link);
    }
    const where = coordinates(branch.GPS_N, branch.GPS_E);
    if (where) {
      const map = element('a', 'btn btn-primary btn-sm');
      map.href = MAP_SEARCH + encodeURIComponent(where);
      map.target = '_blank';
      map.rel = 'noopener';
      map.append(icon('bi-map'), ' ดูแผนที่และเส้นทาง');
      map.append(element('span', 'visually-hidden', ' (เปิดในแท็บใหม่)'));
      actions.append(map);
    }
    if (actions.childElementCount) item.append(actions);
    return item;
  }

  async function show(code) {
    list.replaceChildren();
    list.hidden = true;
    if (!code) {
      setStatus('idle', 'เลือกจังหวัดเพื่อดูรายชื่อสาขา');
      return;
    }
    const province = select.options[select.selectedIndex]?.textContent.trim() || '';
    setStatus('loading', `กำลังค้นหาสาขาในจังหวัด${province}…`);
    const ticket = {};
    pending = ticket;
    try {
      const response = await fetch(`/api/branches?pr_code=${encodeURIComponent(code)}`, { headers: { Accept: 'application/json' } });
      if (pending !== ticket) return;
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      const branches = await response.json();
      if (pending !== ticket) return;
      // The endpoint answers null, not [], when a province has no branch.
      if (!Array.isArray(branches) || branches.length === 0) {
        setStatus('empty', `ไม่พบสาขาในจังหวัด${province}`);
        return;
      }
      list.append(...branches.map(branchItem));
      list.hidden = false;
      setStatus('done', `พบ ${branches.length.toLocaleString('th-TH')} สาขาในจังหวัด${province}`);
    } catch (error) {
      if (pending !== ticket) return;
      setStatus('error', 'ไม่สามารถโหลดข้อมูลสาขาได้ในขณะนี้ กรุณาลองใหม่อีกครั้ง');
    }
  }

  select.addEventListener('change', () => {
    const url = new URL(window.location.href);
    if (select.value) url.searchParams.set('pr_code', select.value);
    else url.searchParams.delete('pr_code');
    window.history.replaceState(null, '', url);
    show(select.value);
  });
  document.getElementById('branchForm')?.addEventListener('submit', (event) => {
    event.preventDefault();
    show(select.value);
  });

  const wanted = new URLSearchParams(window.location.search).get('pr_code');
  if (wanted && [...select.options].some((o) => o.value === wanted)) {
    select.value = wanted;
    show(wanted);
  }
})();
