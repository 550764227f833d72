// Back-office promotions: the upload form (one promotion per picture), replacing a
// promotion's picture in place; open/close and delete come from entries.js.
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
  window.TarvoEntries.attach(table, 'โปรโมชั่น');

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
    });
  });
  ui.fillDefaults(form);

  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    form.classList.add('was-validated');
    if (!form.checkValidity() || files.length === 0) {
      if (files.length === 0) input.classList.add('is-invalid');
      form.querySelector(':invalid, .is-invalid')?.focus();
      return;
    }
    const data = new FormData(form);
    const done = ui.busy(form.querySelector('[type="submit"]'), `กำลังอัปโหลด ${files.length} รูป…`);
    const result = await api.postMultipart('/api/promotion/save', data);
    done();
    if (!api.report(result, 'บันทึกโปรโมชั่นแล้ว', 'บันทึกโปรโมชั่นไม่สำเร็จ')) return;
    // New rows need their ids from the database: reload, keeping the place.
    ui.reloadKeepingPlace({ kind: 'success', title: 'บันทึกโปรโมชั่นแล้ว', message: result.message });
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
    const done = ui.busy(replaceForm.querySelector('[type="submit"]'), 'กำลังอัปโหลด…');
    const result = await api.postMultipart('/api/promotion/upload-image', data);
    done();
    if (!api.report(result, `เปลี่ยนรูปของ “${tr.dataset.name}” แล้ว`, 'เปลี่ยนรูปไม่สำเร็จ')) return;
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
