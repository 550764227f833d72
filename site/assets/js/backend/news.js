// Back-office news: one dialog writes a new item (/api/news/save) or changes an existing
// one (its date, time and state through /api/promotion/update, the rest through
// /api/news/update), each with up to four picture-and-text parts; open/close and delete
// come from entries.js.
(() => {
  'use strict';

  const api = window.TarvoApi;
  const ui = window.TarvoUi;
  const tableEl = document.getElementById('newsTable');
  if (!tableEl || !api || !ui) return;

  const TITLE_BYTES = 255;
  const SLOTS = [1, 2, 3, 4];

  const table = window.TarvoTable.create(tableEl, {
    order: [[5, 'desc']],
    columnDefs: [
      { targets: [0, 1, 7, 8], orderable: false, searchable: false },
      { targets: [5], className: 'dt-left' },
    ],
  });
  if (!table) return;
  window.TarvoEntries.attach(table, 'ข่าว');

  // "+2 รูป" next to the first picture of items that have more.
  for (const tr of table.rows().nodes().toArray()) {
    const more = SLOTS.slice(1).filter((k) => tr.getAttribute(`data-img-${k}`)).length;
    const badge = tr.querySelector('[data-picture-count]');
    if (badge && more) badge.textContent = `+${more} รูป`;
  }

  const modalNode = document.getElementById('newsModal');
  const modal = window.bootstrap.Modal.getOrCreateInstance(modalNode);
  const form = document.getElementById('newsForm');
  ui.keepUnsavedWork(modalNode, form);
  const title = document.getElementById('newsName');
  const counter = document.getElementById('newsNameCount');
  const errorBox = document.getElementById('newsFormError');
  const slots = SLOTS.map((k) => {
    const box = form.querySelector(`[data-slot="${k}"]`);
    return {
      k,
      box,
      file: box.querySelector('[data-slot-file]'),
      img: box.querySelector('[data-slot-preview]'),
      empty: box.querySelector('[data-slot-empty]'),
      text: box.querySelector('textarea'),
    };
  });
  let editing = null; // the row being changed, or null for a new item

  const countBytes = () => ui.countLetters(title, counter, TITLE_BYTES, 'หัวข้อยาวเกินไป');
  title.addEventListener('input', countBytes);

  function showSlotPicture(slot, url) {
    if (slot.img.dataset.objectUrl) URL.revokeObjectURL(slot.img.dataset.objectUrl);
    delete slot.img.dataset.objectUrl;
    slot.img.hidden = !url;
    slot.empty.hidden = Boolean(url);
    if (url) slot.img.src = url;
    else slot.img.removeAttribute('src');
  }
  for (const slot of slots) {
    slot.file.addEventListener('change', () => {
      if (slot.file.files[0]) ui.previewFile(slot.file, slot.img, slot.empty);
      else showSlotPicture(slot, slot.current ? `/images/news/${encodeURIComponent(slot.current)}` : '');
    });
  }

  function open(tr) {
    editing = tr;
    form.reset();
    form.classList.remove('was-validated');
    errorBox.hidden = true;
    const create = !tr;
    for (const node of form.querySelectorAll('[data-create-only]')) node.hidden = !create;
    for (const node of form.querySelectorAll('[data-edit-only]')) node.hidden = create;
    for (const field of form.querySelectorAll('[data-create-only] input, [data-create-only] select')) field.disabled = !create;
    document.getElementById('newsModalTitle').textContent = create ? 'เขียนข่าวใหม่' : 'แก้ไขข่าว';
    document.getElementById('newsId').value = create ? '' : tr.dataset.id;
    if (create) {
      ui.fillDefaults(form);
    } else {
      title.value = tr.dataset.name;
      document.getElementById('newsDetail').value = tr.dataset.detail;
      document.getElementById('newsDate').value = tr.dataset.date;
      document.getElementById('newsTime').value = tr.dataset.time;
      document.getElementById('newsOpen').value = tr.dataset.status === 'C' ? 'C' : 'O';
      ui.showThaiForms(form);
      selectValue(document.getElementById('newsGroup'), tr.dataset.group);
      selectValue(document.getElementById('newsType'), tr.dataset.type);
    }
    for (const slot of slots) {
      slot.current = create ? '' : tr.getAttribute(`data-img-${slot.k}`) || '';
      slot.text.value = create ? '' : tr.getAttribute(`data-text-${slot.k}`) || '';
      showSlotPicture(slot, slot.current ? `/images/news/${encodeURIComponent(slot.current)}` : '');
    }
    countBytes();
    modal.show();
  }

  // Codes may carry trailing blanks in the database; choose the option that matches trimmed.
  function selectValue(select, value) {
    const option = [...select.options].find((o) => o.value.trim() === (value || '').trim());
    if (option) select.value = option.value;
  }

  document.querySelector('[data-action="create"]').addEventListener('click', () => open(null));
  tableEl.addEventListener('click', (event) => {
    const button = event.target.closest('[data-action="edit"]');
    if (button) open(button.closest('tr'));
  });
  modalNode.addEventListener('shown.bs.modal', () => title.focus());
  modalNode.addEventListener('hidden.bs.modal', () => {
    for (const slot of slots) showSlotPicture(slot, '');
  });

  // What /api/promotion/update takes from the dialog's fields.
  function correction(data) {
    const fields = new FormData();
    for (const key of ['PN_ID', 'PN_NAME', 'PN_DATE', 'PN_TIME', 'PN_STATUSCLOSE', 'PN_DATEEDIT', 'PN_TIMEEDIT']) {
      fields.set(key, data.get(key) ?? '');
    }
    return fields;
  }

  function fail(message) {
    errorBox.textContent = message;
    errorBox.hidden = false;
    errorBox.scrollIntoView({ block: 'nearest' });
  }

  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    errorBox.hidden = true;
    countBytes();
    form.classList.add('was-validated');
    if (!form.checkValidity()) {
      form.querySelector(':invalid')?.focus();
      return;
    }
    const data = new FormData(form); // named fields; pictures are added below
    const chosen = slots.map((slot) => slot.file.files[0] || null);
    let url;
    if (!editing) {
      // A new item's pictures fill parts 1, 2, … in the order they are sent.
      const lastPicture = chosen.findLastIndex((f) => f);
      const gap = chosen.slice(0, lastPicture + 1).findIndex((f) => !f);
      if (gap !== -1) {
        fail(`ส่วนที่ ${gap + 1} ยังไม่มีรูป กรุณาเลือกรูปเรียงตามลำดับตั้งแต่ส่วนที่ 1 โดยไม่เว้นส่วน`);
        slots[gap].file.focus();
        return;
      }
      for (const file of chosen) if (file) data.append('PN_IMAGES', file);
      url = '/api/news/save';
    } else {
      chosen.forEach((file, i) => file && data.append(`PN_IMG_${i + 1}`, file));
      data.set('PN_DATEEDIT', ui.today());
      data.set('PN_TIMEEDIT', ui.now());
      url = '/api/news/update';
    }
    if (api.tooLarge(data)) {
      fail(api.tooLarge(data));
      return;
    }
    const upload = ui.uploading(document.getElementById('newsSubmit'));
    // The date, time and state of an item are corrected first: a value the server refuses
    // then stops the save before any picture is sent.
    const corrected = editing ? await api.postMultipart('/api/promotion/update', correction(data)) : { ok: true };
    const result = corrected.ok ? await api.postMultipart(url, data, upload.progress) : corrected;
    upload.done();
    if (!result.ok) {
      api.report(result, '', editing ? 'แก้ไขข่าวไม่สำเร็จ' : 'บันทึกข่าวไม่สำเร็จ');
      fail(result.message + (result.detail ? ` (${result.detail})` : ''));
      return;
    }
    modal.hide();
    ui.reloadKeepingPlace({ kind: 'success', title: editing ? 'แก้ไขข่าวแล้ว' : 'บันทึกข่าวแล้ว', message: result.message });
  });
})();
