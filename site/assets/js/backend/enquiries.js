// Back-office enquiries: filters by text, state, branch and date (kept in the address, and
// the export link follows them so that the file holds what the list shows), the follow-up
// dialog (/api/enquiry/follow-up), delete (/api/enquiry/delete) and the retention setting
// (/api/enquiry/settings).
(() => {
  'use strict';

  const api = window.TarvoApi;
  const ui = window.TarvoUi;
  const tableEl = document.getElementById('enquiryTable');
  if (!tableEl || !api || !ui) return;

  const table = window.TarvoTable.create(tableEl, {
    order: [[0, 'desc']],
    // The page's own search field filters the table and the export alike.
    layout: { topEnd: null },
    columnDefs: [{ targets: [5], orderable: false, searchable: false }],
  });
  if (!table) return;

  // --- filters -------------------------------------------------------------------------

  const filters = document.getElementById('enquiryFilters');
  const exportLink = document.getElementById('exportLink');
  const shownCount = document.getElementById('shownCount');
  const field = (name) => filters.elements[name];

  window.TarvoTable.addRowFilter(table, (row, index) => {
    const tr = table.row(index).node();
    const status = field('status').value;
    const branch = field('branch').value;
    const from = field('from').value;
    const to = field('to').value;
    if (status && tr.dataset.status !== status) return false;
    if (branch && tr.dataset.branch !== branch) return false;
    if (from && tr.dataset.date < from) return false;
    if (to && tr.dataset.date > to) return false;
    return true;
  });

  function apply() {
    const params = new URLSearchParams();
    for (const name of ['q', 'status', 'branch', 'from', 'to']) {
      if (field(name).value) params.set(name, field(name).value);
    }
    const query = params.toString();
    exportLink.href = `/api/enquiry/export${query ? `?${query}` : ''}`;
    window.history.replaceState(null, '', `${window.location.pathname}${query ? `?${query}` : ''}`);
    table.search(field('q').value).draw();
    shownCount.textContent = `(แสดง ${table.rows({ search: 'applied' }).count()} รายการ)`;
  }

  // The address's filters first (the start page links to the new ones).
  const start = new URLSearchParams(window.location.search);
  for (const name of ['q', 'status', 'branch', 'from', 'to']) {
    if (start.has(name)) field(name).value = start.get(name);
  }
  filters.addEventListener('input', apply);
  filters.addEventListener('change', apply);
  filters.addEventListener('reset', () => setTimeout(apply));
  filters.addEventListener('submit', (event) => event.preventDefault());
  apply();

  // --- follow-up and delete ------------------------------------------------------------

  const modalNode = document.getElementById('followUpModal');
  const modal = window.bootstrap.Modal.getOrCreateInstance(modalNode);
  const form = document.getElementById('followUpForm');
  ui.keepUnsavedWork(modalNode, form);
  let editing = null;

  function paint(tr) {
    const badge = tr.querySelector('[data-status-badge]');
    const label = form.querySelector(`label[for="status-${tr.dataset.status}"]`);
    badge.className = `badge enquiry-status enquiry-status--${tr.dataset.status}`;
    if (label) badge.textContent = label.textContent;
    tr.querySelector('[data-note-text]').textContent = tr.dataset.note;
    table.cell(tr.cells[4]).invalidate();
  }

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
    editing.dataset.status = status;
    editing.dataset.note = note;
    paint(editing);
    modal.hide();
    apply();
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
    table.row(tr).remove().draw(false);
    apply();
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
