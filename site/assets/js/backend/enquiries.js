// Back-office enquiries: the list a page at a time from /api/enquiry/list (the server
// finds, sorts and cuts it), filters by text, state, branch, likely spam and date (kept
// in the address, and the export link follows them so that the file holds what the list
// shows, every page of it), the follow-up dialog (/api/enquiry/follow-up), delete
// (/api/enquiry/delete) and the retention setting (/api/enquiry/settings).
(() => {
  'use strict';

  const api = window.TarvoApi;
  const ui = window.TarvoUi;
  const tableEl = document.getElementById('enquiryTable');
  if (!tableEl || !api || !ui) return;

  const filters = document.getElementById('enquiryFilters');
  const exportLink = document.getElementById('exportLink');
  const shownCount = document.getElementById('shownCount');
  const field = (name) => filters.elements[name];
  const FILTERS = ['q', 'status', 'branch', 'spam', 'from', 'to'];

  // --- rows --------------------------------------------------------------------------

  const escapeHTML = (text) => String(text ?? '').replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
  // The page an enquiry came from, as a link of this site only.
  const sitePath = (page) => (typeof page === 'string' && page.startsWith('/') && !page.startsWith('//') ? page : '/');
  // Each column sorts one way then the other, never "unsorted" (the server's order then is
  // the newest first anyway); the date starts with the newest.
  const cell = (draw) => ({ data: null, orderSequence: ['asc', 'desc'], render: (row, kind) => (kind === 'display' ? draw(row) : '') });

  const columns = [
    {
      ...cell((e) => `<span class="text-nowrap">${escapeHTML(e.dateText)}</span><br><small class="text-body-secondary">${escapeHTML(e.time)} น.</small>`),
      orderSequence: ['desc', 'asc'],
    },
    cell((e) => `<span class="fw-semibold">${escapeHTML(e.name)}</span><br>`
      + `<a class="text-nowrap" href="tel:${escapeHTML(e.phone)}"><i class="bi bi-telephone" aria-hidden="true"></i> ${escapeHTML(e.phone)}</a>`
      + (e.line ? `<br><small>LINE: ${escapeHTML(e.line)}</small>` : '')),
    {
      ...cell((e) => (e.model
        ? `<a class="fw-semibold" href="${escapeHTML(sitePath(e.page))}" target="_blank" rel="noopener">${escapeHTML(e.model)}</a>`
        : '<span class="text-body-secondary">สอบถามทั่วไป</span>')
        + (e.message ? `<br><small class="line-clamp-2">${escapeHTML(e.message)}</small>` : '')),
      className: 'news-title-cell',
    },
    cell((e) => (e.branch ? escapeHTML(e.branch) : '<span class="text-body-secondary">สาขาใดก็ได้</span>')
      + `<br><small class="text-body-secondary">${escapeHTML(e.contactTime)}</small>`),
    cell((e) => `<span class="badge enquiry-status enquiry-status--${escapeHTML(e.status)}" data-status-badge>${escapeHTML(e.statusName)}</span>`
      + (e.spam ? '<br><small class="text-warning-emphasis" data-spam><i class="bi bi-shield-exclamation" aria-hidden="true"></i> สงสัยว่าเป็นสแปม</small>' : '')
      + (e.mail === 'F' ? '<br><small class="text-danger" data-mail-failed><i class="bi bi-envelope-x" aria-hidden="true"></i> ส่งอีเมลไม่สำเร็จ</small>' : '')
      + `<small class="d-block text-body-secondary line-clamp-2" data-note-text>${escapeHTML(e.note)}</small>`
      + (e.editor ? `<small class="d-block text-body-secondary" data-editor>โดย ${escapeHTML(e.editor)}</small>` : '')),
    {
      ...cell((e) => `<button type="button" class="btn btn-sm btn-outline-primary" data-action="follow-up"><i class="bi bi-pencil-square" aria-hidden="true"></i> ติดตาม<span class="visually-hidden"> ${escapeHTML(e.name)}</span></button> `
        + `<button type="button" class="btn btn-sm btn-outline-danger" data-action="delete"><i class="bi bi-trash" aria-hidden="true"></i><span class="visually-hidden">ลบ ${escapeHTML(e.name)}</span></button>`),
      className: 'text-end text-nowrap',
      orderable: false,
    },
  ];
  // The column each heading sorts by on the server (data-order-by).
  const orderKeys = [...tableEl.tHead.rows[0].cells].map((th) => th.dataset.orderBy || '');

  // The filters as the address, the export and the list's requests carry them.
  function filterParams() {
    const params = new URLSearchParams();
    for (const name of FILTERS) {
      if (field(name).value) params.set(name, field(name).value);
    }
    return params;
  }

  // Each page of rows from the server; an answer that comes after a later request's is
  // dropped by DataTables (draw).
  async function fetchPage(asked, callback) {
    const params = filterParams();
    const order = asked.order?.[0];
    params.set('draw', asked.draw);
    params.set('start', asked.start);
    params.set('length', asked.length);
    params.set('order', orderKeys[order?.column] || 'date');
    params.set('dir', order?.dir === 'asc' ? 'asc' : 'desc');
    const result = await api.request(`/api/enquiry/list?${params}`, { headers: { Accept: 'application/json' } });
    let reply = result.data;
    if (result.status !== 200 || !Array.isArray(reply?.data)) {
      api.toast('error', 'อ่านรายการไม่สำเร็จ', result.message, result.detail);
      reply = { draw: asked.draw, recordsTotal: 0, recordsFiltered: 0, data: [] };
    }
    shownCount.textContent = `(แสดง ${Number(reply.recordsFiltered).toLocaleString('th-TH')} รายการ)`;
    callback(reply);
  }

  const table = window.TarvoTable.create(tableEl, {
    serverSide: true,
    processing: true,
    ajax: (asked, callback) => { fetchPage(asked, callback); },
    columns,
    order: [[0, 'desc']],
    // The page's own search field filters the table and the export alike.
    layout: { topEnd: null },
    // A page, never every row: the table stays small at any number of enquiries.
    lengthMenu: [10, 25, 50, 100],
    // The row's id, name, state and note, for the dialog and for tests.
    rowCallback: (tr, e) => {
      Object.assign(tr.dataset, { id: e.id, name: e.name, status: e.status, branch: e.branch, date: e.date, note: e.note });
    },
  });
  if (!table) return;

  // --- filters -------------------------------------------------------------------------

  // Typing asks the server once the visitor pauses, not at every letter.
  let typing = 0;
  function apply({ now = false } = {}) {
    const query = filterParams().toString();
    exportLink.href = `/api/enquiry/export${query ? `?${query}` : ''}`;
    window.history.replaceState(null, '', `${window.location.pathname}${query ? `?${query}` : ''}`);
    clearTimeout(typing);
    if (now) table.draw();
    else typing = setTimeout(() => table.draw(), 300);
  }

  // The address's filters first (the start page links to the new ones).
  const start = new URLSearchParams(window.location.search);
  for (const name of FILTERS) {
    if (start.has(name)) field(name).value = start.get(name);
  }
  filters.addEventListener('input', (event) => apply({ now: event.target.name !== 'q' }));
  filters.addEventListener('change', (event) => { if (event.target.name !== 'q') apply({ now: true }); });
  filters.addEventListener('reset', () => setTimeout(() => apply({ now: true })));
  filters.addEventListener('submit', (event) => event.preventDefault());
  apply({ now: true });

  // --- follow-up and delete ------------------------------------------------------------

  const modalNode = document.getElementById('followUpModal');
  const modal = window.bootstrap.Modal.getOrCreateInstance(modalNode);
  const form = document.getElementById('followUpForm');
  ui.keepUnsavedWork(modalNode, form);
  let editing = null;

  function open(tr) {
    editing = tr;
    form.reset();
    document.getElementById('followUpTitle').textContent = `ติดตามลูกค้า: ${tr.dataset.name}`;
    // A new enquiry opened to follow up is usually one just called.
    const status = tr.dataset.status === 'N' ? 'C' : tr.dataset.status;
    const radio = form.querySelector(`input[name="status"][value="${status}"]`);
    if (radio) radio.checked = true;
    form.elements.note.value = tr.dataset.note;
    modal.show();
  }
  modalNode.addEventListener('shown.bs.modal', () => form.querySelector('input[name="status"]:checked')?.focus());

  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    const status = form.querySelector('input[name="status"]:checked')?.value;
    if (!status || !editing) return;
    const note = form.elements.note.value.trim();
    const done = ui.busy(document.getElementById('followUpSave'));
    const result = await api.postJSON('/api/enquiry/follow-up', {
      id: Number(editing.dataset.id), status, note, dateEdit: ui.today(), timeEdit: ui.now(),
    });
    done();
    if (!api.report(result, 'บันทึกการติดตามแล้ว', 'บันทึกการติดตามไม่สำเร็จ')) return;
    modal.hide();
    // The page again from the server, where it stands now (the row may leave a filter).
    table.draw(false);
  });

  tableEl.addEventListener('click', async (event) => {
    const button = event.target.closest('[data-action]');
    if (!button) return;
    const tr = button.closest('tr');
    if (button.dataset.action === 'follow-up') return open(tr);
    if (button.dataset.action !== 'delete') return;
    if (!(await ui.confirm(`ลบข้อมูลของ “${tr.dataset.name}” ถาวร? ใช้เมื่อลูกค้าขอให้ลบข้อมูล รายการที่ลบแล้วกู้คืนไม่ได้`, 'ลบถาวร'))) return;
    const result = await api.postJSON('/api/enquiry/delete', { id: Number(tr.dataset.id) });
    if (!api.report(result, `ลบข้อมูลของ “${tr.dataset.name}” แล้ว`, 'ลบไม่สำเร็จ')) return;
    table.draw(false);
  });

  // --- retention -----------------------------------------------------------------------

  const retention = document.getElementById('retentionForm');
  retention.addEventListener('submit', async (event) => {
    event.preventDefault();
    retention.classList.add('was-validated');
    if (!retention.checkValidity()) return;
    const months = Number(retention.elements.retentionMonths.value);
    if (months > 0 && !(await ui.confirm(`รายการที่ส่งมานานกว่า ${months} เดือนจะถูกลบทันทีและลบต่อไปโดยอัตโนมัติ ยืนยัน?`, 'บันทึก'))) return;
    const done = ui.busy(document.getElementById('retentionSave'));
    const result = await api.postJSON('/api/enquiry/settings', { retentionMonths: months });
    done();
    if (api.report(result, 'บันทึกระยะเวลาเก็บข้อมูลแล้ว', 'บันทึกไม่สำเร็จ') && /ลบ/.test(result.message || '')) {
      ui.reloadKeepingPlace({ kind: 'success', title: 'บันทึกระยะเวลาเก็บข้อมูลแล้ว', message: result.message });
    }
  });
})();
