// Back-office promotions: the upload form (one promotion per picture), correcting a
// promotion's name, date, time and state (/api/promotion/update), replacing a
// promotion's picture in place; open/close and delete come from entries.js.
//
// The home page shows the open promotions that were edited last (by their edit date and
// time), and saving a promotion records no edit. So the page marks the promotions it
// publishes (new ones, reopened ones) as edited now through the entry update endpoint,
// which is what puts them on the home page.
(() => {
  'use strict';

  const api = window.TarvoApi;
  const ui = window.TarvoUi;
  const tableEl = document.getElementById('promotionTable');
  if (!tableEl || !api || !ui) return;

  const table = window.TarvoTable.create(tableEl, {
    order: [[3, 'desc']],
    columnDefs: [
      { targets: [0, 1, 5, 6], orderable: false, searchable: false },
      { targets: [3], className: 'dt-left' },
    ],
  });
  if (!table) return;

  const NAME_BYTES = 255; // the entry update keeps the first 255 bytes of a name

  // Marks promotions as edited now, so that the open ones lead the home page. Only the
  // promotion's own columns are sent; the news-only ones are empty for promotions.
  async function markEdited(id, name) {
    // The update would cut a longer name (saved before this page limited it); leave it be.
    if (ui.bytes(name) > NAME_BYTES) return { ok: true };
    const data = new FormData();
    for (const [key, value] of Object.entries({
      PN_ID: String(id), PN_NAME: name, PN_STATUS: 'P', PN_DETAIL: '', PN_TYPE: '',
      PN_ALLDETAIL_1: '', PN_ALLDETAIL_2: '', PN_ALLDETAIL_3: '', PN_ALLDETAIL_4: '',
      PN_DATEEDIT: ui.today(), PN_TIMEEDIT: ui.now(),
    })) data.append(key, value);
    return api.postMultipart('/api/news/update', data);
  }

  function reportUnmarked(result) {
    api.report(result, '', 'บันทึกแล้ว แต่จัดลำดับบนหน้าแรกไม่สำเร็จ');
  }

  window.TarvoEntries.attach(table, 'โปรโมชั่น', {
    async opened(tr) {
      const result = await markEdited(tr.dataset.id, tr.dataset.name);
      if (!result.ok) reportUnmarked(result);
    },
  });

  const highestId = () => Math.max(0, ...table.rows().nodes().toArray().map((tr) => Number.parseInt(tr.dataset.id, 10) || 0));

  // The save answers without the new ids: read them from a fresh copy of this page (the
  // rows above the highest id seen before the save that carry the saved name).
  async function markNewEdited(name, before, count) {
    let html;
    try {
      const response = await fetch(window.location.pathname, { credentials: 'same-origin' });
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      html = await response.text();
    } catch {
      reportUnmarked({ ok: false, status: 0, message: 'ไม่สามารถเชื่อมต่อเซิร์ฟเวอร์ได้ กรุณาตรวจสอบอินเทอร์เน็ตแล้วลองใหม่', detail: '' });
      return;
    }
    const fresh = new DOMParser().parseFromString(html, 'text/html');
    const created = [...fresh.querySelectorAll('#promotionTable tbody tr[data-id]')]
      .filter((tr) => Number.parseInt(tr.dataset.id, 10) > before && tr.dataset.name === name)
      .slice(0, count);
    for (const tr of created) {
      const result = await markEdited(tr.dataset.id, name);
      if (!result.ok) {
        reportUnmarked(result);
        return;
      }
    }
  }

  // --- new promotions --------------------------------------------------------------

  const form = document.getElementById('promotionForm');
  const input = document.getElementById('promoImages');
  const previews = document.getElementById('promoPreviews');
  const zone = form.querySelector('[data-drop-zone]');
  let files = [];

  function showPreviews() {
    for (const img of previews.querySelectorAll('img')) URL.revokeObjectURL(img.src);
    previews.replaceChildren();
    files.forEach((file, index) => {
      const item = document.createElement('li');
      item.className = 'preview-grid__item';
      const img = document.createElement('img');
      img.src = URL.createObjectURL(file);
      img.alt = `รูปที่ ${index + 1}: ${file.name}`;
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.className = 'btn btn-sm btn-danger preview-grid__remove';
      remove.innerHTML = '<i class="bi bi-x-lg" aria-hidden="true"></i>';
      remove.setAttribute('aria-label', `เอารูป ${file.name} ออก`);
      remove.addEventListener('click', () => {
        files.splice(index, 1);
        syncInput();
        showPreviews();
      });
      const caption = document.createElement('span');
      caption.className = 'preview-grid__name';
      caption.textContent = file.name;
      item.append(img, remove, caption);
      previews.append(item);
    });
  }

  // Keeps the file input's list equal to the pictures shown, so the form stays the truth.
  function syncInput() {
    const transfer = new DataTransfer();
    for (const file of files) transfer.items.add(file);
    input.files = transfer.files;
    ui.showFileSize(input);
  }

  input.addEventListener('change', () => {
    files = [...input.files].filter((f) => f.type.startsWith('image/'));
    if (files.length !== input.files.length) api.toast('info', 'ข้ามไฟล์ที่ไม่ใช่รูปภาพ', '', '');
    syncInput();
    input.classList.remove('is-invalid');
    showPreviews();
  });
  for (const type of ['dragenter', 'dragover']) {
    zone.addEventListener(type, (event) => {
      event.preventDefault();
      zone.classList.add('is-dragging');
    });
  }
  for (const type of ['dragleave', 'drop']) {
    zone.addEventListener(type, () => zone.classList.remove('is-dragging'));
  }
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    files = files.concat([...event.dataTransfer.files].filter((f) => f.type.startsWith('image/')));
    syncInput();
    input.classList.remove('is-invalid');
    showPreviews();
  });

  form.addEventListener('reset', () => {
    files = [];
    setTimeout(() => {
      showPreviews();
      ui.fillDefaults(form);
      form.classList.remove('was-validated');
      checkName();
    });
  });
  ui.fillDefaults(form);

  const nameInput = document.getElementById('promoName');
  const nameCount = document.getElementById('promoNameCount');
  function checkName() {
    ui.countLetters(nameInput, nameCount, NAME_BYTES, 'ชื่อยาวเกินไป');
  }
  nameInput.addEventListener('input', checkName);
  checkName();

  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    form.classList.add('was-validated');
    checkName();
    if (!form.checkValidity() || files.length === 0) {
      if (files.length === 0) input.classList.add('is-invalid');
      form.querySelector(':invalid, .is-invalid')?.focus();
      return;
    }
    const data = new FormData(form);
    const name = data.get('PN_NAME');
    const before = highestId();
    const upload = ui.uploading(form.querySelector('[type="submit"]'));
    const result = await api.postMultipart('/api/promotion/save', data, upload.progress);
    if (!result.ok) {
      upload.done();
      api.report(result, '', 'บันทึกโปรโมชั่นไม่สำเร็จ');
      return;
    }
    if (data.get('PN_STATUSCLOSE') === 'O') await markNewEdited(name, before, files.length);
    upload.done();
    // New rows need their ids from the database: reload, keeping the place.
    ui.reloadKeepingPlace({ kind: 'success', title: 'บันทึกโปรโมชั่นแล้ว', message: result.message });
  });

  // --- correcting a promotion -------------------------------------------------------------

  const editNode = document.getElementById('editModal');
  const editModal = window.bootstrap.Modal.getOrCreateInstance(editNode);
  const editForm = document.getElementById('editForm');
  const editName = document.getElementById('editName');
  const editError = document.getElementById('editError');
  const checkEditName = () => ui.countLetters(editName, document.getElementById('editNameCount'), NAME_BYTES, 'ชื่อยาวเกินไป');
  editName.addEventListener('input', checkEditName);
  ui.keepUnsavedWork(editNode, editForm);
  let editRow = null;

  tableEl.addEventListener('click', (event) => {
    const button = event.target.closest('[data-action="edit"]');
    if (!button) return;
    editRow = button.closest('tr');
    editForm.reset();
    editForm.classList.remove('was-validated');
    editError.hidden = true;
    document.getElementById('editId').value = editRow.dataset.id;
    editName.value = editRow.dataset.name;
    document.getElementById('editDate').value = editRow.dataset.date;
    document.getElementById('editTime').value = editRow.dataset.time;
    document.getElementById('editOpen').value = editRow.dataset.status === 'C' ? 'C' : 'O';
    ui.showThaiForms(editForm);
    checkEditName();
    editModal.show();
  });
  editNode.addEventListener('shown.bs.modal', () => editName.focus());
  editNode.addEventListener('hidden.bs.modal', () => editRow?.querySelector('[data-action="edit"]')?.focus());

  editForm.addEventListener('submit', async (event) => {
    event.preventDefault();
    editError.hidden = true;
    checkEditName();
    editForm.classList.add('was-validated');
    if (!editForm.checkValidity()) {
      editForm.querySelector(':invalid')?.focus();
      return;
    }
    const data = new FormData(editForm);
    data.set('PN_DATEEDIT', ui.today());
    data.set('PN_TIMEEDIT', ui.now());
    const done = ui.busy(document.getElementById('editSubmit'), 'กำลังบันทึก…');
    const result = await api.postMultipart('/api/promotion/update', data);
    done();
    if (!result.ok) {
      api.report(result, '', 'แก้ไขโปรโมชั่นไม่สำเร็จ');
      editError.textContent = result.message + (result.detail ? ` (${result.detail})` : '');
      editError.hidden = false;
      return;
    }
    editModal.hide();
    ui.reloadKeepingPlace({ kind: 'success', title: 'แก้ไขโปรโมชั่นแล้ว', message: result.message });
  });

  // --- replacing a picture -------------------------------------------------------------

  const modalNode = document.getElementById('replaceModal');
  const modal = window.bootstrap.Modal.getOrCreateInstance(modalNode);
  const replaceForm = document.getElementById('replaceForm');
  const replaceFile = document.getElementById('replaceFile');
  const replacePreview = document.getElementById('replacePreview');
  const replaceEmpty = document.getElementById('replaceEmpty');
  let replaceRow = null;

  tableEl.addEventListener('click', (event) => {
    const button = event.target.closest('[data-action="replace"]');
    if (!button) return;
    replaceRow = button.closest('tr');
    replaceForm.reset();
    replaceFile.classList.remove('is-invalid');
    document.getElementById('replaceName').textContent = replaceRow.dataset.name;
    ui.previewFile(replaceFile, replacePreview, replaceEmpty);
    modal.show();
  });
  replaceFile.addEventListener('change', () => ui.previewFile(replaceFile, replacePreview, replaceEmpty));

  replaceForm.addEventListener('submit', async (event) => {
    event.preventDefault();
    const file = replaceFile.files[0];
    if (!file) {
      replaceFile.classList.add('is-invalid');
      replaceFile.focus();
      return;
    }
    const tr = replaceRow;
    const data = new FormData();
    data.append('id', tr.dataset.id);
    data.append('image', file);
    const upload = ui.uploading(replaceForm.querySelector('[type="submit"]'));
    const result = await api.postMultipart('/api/promotion/upload-image', data, upload.progress);
    upload.done();
    if (!api.report(result, `เปลี่ยนรูปของ “${tr.dataset.name}” แล้ว`, 'เปลี่ยนรูปไม่สำเร็จ')) return;
    if (tr.dataset.status !== 'C') {
      const marked = await markEdited(tr.dataset.id, tr.dataset.name);
      if (!marked.ok) reportUnmarked(marked);
    }
    const filename = result.data && result.data.filename;
    if (filename) {
      const url = `/images/promotions/${encodeURIComponent(filename)}`;
      const cell = tr.cells[1];
      const link = document.createElement('a');
      link.href = url;
      link.target = '_blank';
      link.rel = 'noopener';
      const img = document.createElement('img');
      img.src = url;
      img.alt = `รูปโปรโมชั่น ${tr.dataset.name}`;
      img.className = 'thumb thumb--wide';
      link.append(img);
      cell.replaceChildren(link);
    }
    modal.hide();
  });
  modalNode.addEventListener('hidden.bs.modal', () => {
    if (replacePreview.dataset.objectUrl) URL.revokeObjectURL(replacePreview.dataset.objectUrl);
    delete replacePreview.dataset.objectUrl;
    replaceRow?.querySelector('[data-action="replace"]')?.focus();
  });
})();
