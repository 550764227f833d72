// Promotion and news lists share their row actions: open or close an entry
// (/api/promotion/toggle-status) and delete one or several (/api/promotion/delete),
// one at a time or on the selected rows. Rows change in place.
(() => {
  'use strict';

  const api = window.TarvoApi;
  const ui = window.TarvoUi;
  const OPEN = 'O';
  const CLOSED = 'C';

  // table: a DataTables API; noun: what one entry is called ("โปรโมชั่น", "ข่าว");
  // hooks.opened(tr): awaited after an entry was opened.
  function attach(table, noun, hooks = {}) {
    const tableEl = table.table().node();
    const idOf = (tr) => Number.parseInt(tr.dataset.id, 10);

    function paint(tr) {
      const input = tr.querySelector('[data-action="toggle"]');
      input.checked = tr.dataset.status !== CLOSED;
      ui.syncSwitchText(input, 'เปิด', 'ปิด');
    }
    for (const tr of table.rows().nodes().toArray()) paint(tr);

    async function setStatus(tr, status) {
      return api.postJSON('/api/promotion/toggle-status', { id: idOf(tr), status });
    }

    tableEl.addEventListener('change', async (event) => {
      const input = event.target.closest('[data-action="toggle"]');
      if (!input) return;
      const tr = input.closest('tr');
      const status = input.checked ? OPEN : CLOSED;
      const result = await ui.whileSaving(input, () => setStatus(tr, status));
      const title = status === OPEN ? `เปิดแสดง${noun} “${tr.dataset.name}” แล้ว` : `ปิด${noun} “${tr.dataset.name}” แล้ว`;
      if (api.report(result, title, `เปลี่ยนสถานะ${noun}ไม่สำเร็จ`)) {
        tr.dataset.status = status;
        if (status === OPEN && hooks.opened) await hooks.opened(tr);
      }
      paint(tr);
    });

    async function remove(trs) {
      const ids = trs.map(idOf).filter((id) => Number.isInteger(id));
      const names = trs.length === 1 ? `“${trs[0].dataset.name}”` : `${trs.length} รายการ`;
      if (!(await ui.confirm(`ลบ${noun} ${names} ถาวร? รายการที่ลบแล้วกู้คืนไม่ได้`, 'ลบถาวร'))) return false;
      const result = await api.postJSON('/api/promotion/delete', { ids });
      if (!api.report(result, `ลบ${noun} ${names} แล้ว`, `ลบ${noun}ไม่สำเร็จ`)) return false;
      for (const tr of trs) {
        selection.forget(tr);
        table.row(tr).remove();
      }
      table.draw(false);
      return true;
    }

    tableEl.addEventListener('click', (event) => {
      const button = event.target.closest('[data-action="delete"]');
      if (button) remove([button.closest('tr')]);
    });

    const selection = window.TarvoTable.selection(table, {
      bar: document.getElementById('bulkBar'),
      count: document.getElementById('bulkCount'),
      selectAll: document.getElementById('selectAll'),
    });
    document.querySelector('[data-clear-selection]')?.addEventListener('click', () => selection.clear());
    document.querySelector('[data-bulk-delete]')?.addEventListener('click', () => {
      const chosen = selection.rows();
      if (chosen.length) remove(chosen);
    });

    // The status endpoint takes one entry per call; a failed entry stops the run and
    // the rows already changed stay changed (and show so).
    for (const button of document.querySelectorAll('[data-bulk-status]')) {
      button.addEventListener('click', async () => {
        const status = button.dataset.bulkStatus;
        const chosen = selection.rows().filter((tr) => (tr.dataset.status === CLOSED ? CLOSED : OPEN) !== status);
        const verb = status === OPEN ? 'เปิดแสดง' : 'ปิด';
        if (chosen.length === 0) {
          api.toast('info', `${noun}ที่เลือก${verb}อยู่แล้ว`, '', '');
          return;
        }
        const done = ui.busy(button, 'กำลังบันทึก…');
        let changed = 0;
        for (const tr of chosen) {
          const result = await setStatus(tr, status);
          if (!result.ok) {
            api.report(result, '', `${verb}${noun} “${tr.dataset.name}” ไม่สำเร็จ (สำเร็จแล้ว ${changed} รายการ)`);
            break;
          }
          tr.dataset.status = status;
          if (status === OPEN && hooks.opened) await hooks.opened(tr);
          paint(tr);
          changed += 1;
        }
        done();
        if (changed === chosen.length) api.toast('success', `${verb}${noun} ${changed} รายการแล้ว`, '', '');
      });
    }

    return selection;
  }

  window.TarvoEntries = { attach };
})();
