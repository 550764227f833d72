// Back-office instalment settings: saves the rate, down payments and terms
// (/api/instalment/settings) and shows the example they make.
(() => {
  'use strict';

  const api = window.TarvoApi;
  const ui = window.TarvoUi;
  const form = document.getElementById('planForm');
  if (!form || !api || !ui) return;

  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    const fields = Object.fromEntries(new FormData(form));
    const done = ui.busy(document.getElementById('planSave'));
    const result = await api.postJSON('/api/instalment/settings', fields);
    done();
    if (!api.report(result, 'บันทึกเงื่อนไขการผ่อนแล้ว', 'บันทึกไม่สำเร็จ')) return;
    ui.reloadKeepingPlace({ kind: 'success', title: 'บันทึกเงื่อนไขการผ่อนแล้ว', message: result.message });
  });
})();
