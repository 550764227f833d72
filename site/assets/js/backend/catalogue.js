// Back-office catalogue pages: family and model visibility switches, the product type of
// each model, picture upload, filters, and bulk actions on selected rows. Every change is
// shown in its row at once; the page is never reloaded.
(() => {
  'use strict';

  const api = window.TarvoApi;
  const ui = window.TarvoUi;
  const tableEl = document.getElementById('catalogueTable');
  if (!tableEl || !api || !ui) return;

  const SHOWN = 'O';
  const HIDDEN = 'C'; // any other text hides; "C" matches the other areas' closed state
  const FILTER_KEY = `tarvo:filters:${location.pathname}`;
  const trim = (text) => (text || '').trim();

  const table = window.TarvoTable.create(tableEl, {
    order: [[2, 'asc'], [3, 'asc'], [4, 'asc']],
    columnDefs: [
      { targets: [0, 1, 8, 9, 10], orderable: false },
      { targets: [0, 1, 8, 9, 10], searchable: false },
    ],
  });
  if (!table) return;

  // --- row state -------------------------------------------------------------------

  const rows = () => table.rows().nodes().toArray();
  const familyKey = (tr) => `${trim(tr.dataset.brand)}|${trim(tr.dataset.fml)}|${trim(tr.dataset.serie)}`;
  const product = (tr) => ({ brand: tr.dataset.brand, fml: tr.dataset.fml, tech: tr.dataset.tech, serie: tr.dataset.serie });

  function paint(tr) {
    const family = tr.dataset.fmlStatus === SHOWN;
    const model = tr.dataset.pdStatus === SHOWN;
    const fSwitch = tr.querySelector('[data-action="family"]');
    const mSwitch = tr.querySelector('[data-action="model"]');
    fSwitch.checked = family;
    mSwitch.checked = model;
    ui.syncSwitchText(fSwitch, 'แสดง', 'ซ่อน');
    ui.syncSwitchText(mSwitch, 'แสดง', 'ซ่อน');
    const badge = tr.querySelector('[data-web-badge]');
    const onWeb = family && model;
    badge.className = `badge rounded-pill ${onWeb ? 'text-bg-success' : 'text-bg-secondary'}`;
    badge.innerHTML = onWeb
      ? '<i class="bi bi-eye" aria-hidden="true"></i> แสดง'
      : '<i class="bi bi-eye-slash" aria-hidden="true"></i> ไม่แสดง';
    badge.title = onWeb ? '' : !family && !model ? 'กลุ่มรุ่นและรุ่นถูกซ่อน' : !family ? 'กลุ่มรุ่นถูกซ่อน' : 'รุ่นถูกซ่อน';
  }

  // The server creates a model's settings row on its first type or picture, and a row it
  // creates that way is shown ("O"). A model with no status, type or picture has no row yet.
  function noteSettingsRowCreated(tr) {
    if (!tr.dataset.pdStatus && !trim(tr.dataset.pt) && !tr.dataset.img) tr.dataset.pdStatus = SHOWN;
  }

  function setType(tr, ptNo) {
    noteSettingsRowCreated(tr);
    tr.dataset.pt = ptNo;
    const select = tr.querySelector('[data-action="type"]');
    select.value = ptNo;
    select.dataset.current = ptNo;
    const cell = select.closest('td');
    const name = select.selectedOptions[0]?.textContent || '';
    cell.dataset.order = name;
    cell.dataset.search = name;
    paint(tr);
  }

  // Product type codes may carry trailing blanks in the database; match them trimmed.
  function initType(tr) {
    const select = tr.querySelector('[data-action="type"]');
    const wanted = trim(tr.dataset.pt);
    const option = [...select.options].find((o) => o.value && trim(o.value) === wanted);
    select.value = option ? option.value : '';
    select.dataset.current = select.value;
  }

  for (const tr of rows()) {
    initType(tr);
    paint(tr);
  }

  function invalidate(trs) {
    for (const tr of trs) table.row(tr).invalidate('dom');
    table.draw(false);
  }

  // --- single changes ----------------------------------------------------------------

  async function changeFamily(tr, input) {
    const status = input.checked ? SHOWN : HIDDEN;
    input.disabled = true;
    const result = await api.postForm('/api/update_family_status', {
      BRAND_NO: tr.dataset.brand, FML_NO: tr.dataset.fml, SERIE_NO: tr.dataset.serie, NEW_STATUS: status,
    });
    input.disabled = false;
    const name = tr.dataset.familyName || tr.dataset.fml;
    if (!api.report(result, input.checked ? `แสดงกลุ่มรุ่น ${name} แล้ว` : `ซ่อนกลุ่มรุ่น ${name} แล้ว`, 'บันทึกการแสดงกลุ่มรุ่นไม่สำเร็จ')) {
      paint(tr);
      return;
    }
    const key = familyKey(tr);
    const family = rows().filter((r) => familyKey(r) === key);
    for (const r of family) {
      r.dataset.fmlStatus = status;
      paint(r);
    }
    invalidate(family);
  }

  async function changeModel(tr, input) {
    const status = input.checked ? SHOWN : HIDDEN;
    input.disabled = true;
    const result = await api.postForm('/api/update_model_status', {
      BRAND_NO: tr.dataset.brand, FML_NO: tr.dataset.fml, PRODUCT_TECHNAME: tr.dataset.tech, SERIE_NO: tr.dataset.serie, NEW_STATUS: status,
    });
    input.disabled = false;
    if (!api.report(result, input.checked ? `แสดงรุ่น ${tr.dataset.model} แล้ว` : `ซ่อนรุ่น ${tr.dataset.model} แล้ว`, 'บันทึกการแสดงรุ่นไม่สำเร็จ')) {
      paint(tr);
      return;
    }
    tr.dataset.pdStatus = status;
    paint(tr);
    invalidate([tr]);
  }

  async function changeType(tr, select) {
    const ptNo = select.value;
    const previous = select.dataset.current || '';
    if (!ptNo) return;
    select.disabled = true;
    const result = await api.postForm('/api/update_product_type', {
      tech: tr.dataset.tech, brand: tr.dataset.brand, serie: tr.dataset.serie, fml: tr.dataset.fml, pt_no: ptNo,
    });
    select.disabled = false;
    const typeName = select.selectedOptions[0]?.textContent || ptNo;
    if (!api.report(result, `กำหนดประเภท ${typeName} ให้ ${tr.dataset.model} แล้ว`, 'บันทึกประเภทสินค้าไม่สำเร็จ')) {
      select.value = previous;
      return;
    }
    setType(tr, ptNo);
    invalidate([tr]);
  }

  tableEl.addEventListener('change', (event) => {
    const control = event.target.closest('[data-action]');
    if (!control) return;
    const tr = control.closest('tr');
    if (control.dataset.action === 'family') changeFamily(tr, control);
    else if (control.dataset.action === 'model') changeModel(tr, control);
    else if (control.dataset.action === 'type') changeType(tr, control);
  });

  // --- picture upload ----------------------------------------------------------------

  const modalNode = document.getElementById('uploadModal');
  const modal = window.bootstrap.Modal.getOrCreateInstance(modalNode);
  const form = document.getElementById('uploadForm');
  const fileInput = document.getElementById('uploadFile');
  const preview = document.getElementById('uploadPreview');
  const previewEmpty = document.getElementById('uploadEmpty');
  let uploadRow = null;

  tableEl.addEventListener('click', (event) => {
    const button = event.target.closest('[data-action="upload"]');
    if (!button) return;
    uploadRow = button.closest('tr');
    form.reset();
    fileInput.classList.remove('is-invalid');
    document.getElementById('uploadModel').textContent = `${trim(uploadRow.dataset.brandName)} · ${uploadRow.dataset.model}`;
    document.getElementById('uploadKey').textContent = `รหัสรุ่น ${uploadRow.dataset.tech} · กลุ่มรุ่น ${uploadRow.dataset.fml}`;
    const current = uploadRow.querySelector('img.thumb');
    if (current) {
      preview.src = current.src;
      preview.hidden = false;
      previewEmpty.hidden = true;
    } else {
      preview.hidden = true;
      previewEmpty.hidden = false;
    }
    modal.show();
  });
  fileInput.addEventListener('change', () => ui.previewFile(fileInput, preview, previewEmpty));

  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    const file = fileInput.files[0];
    if (!file) {
      fileInput.classList.add('is-invalid');
      fileInput.focus();
      return;
    }
    const tr = uploadRow;
    const data = new FormData();
    data.append('image', file);
    data.append('tech', tr.dataset.tech);
    data.append('brand', tr.dataset.brand);
    data.append('serie', tr.dataset.serie);
    data.append('fml', tr.dataset.fml);
    data.append('model', tr.dataset.model);
    const done = ui.busy(document.getElementById('uploadSubmit'), 'กำลังอัปโหลด…');
    const result = await api.postMultipart('/api/upload_product_image', data);
    done();
    if (!api.report(result, `อัปโหลดรูปของ ${tr.dataset.model} แล้ว`, 'อัปโหลดรูปไม่สำเร็จ')) return;
    const filename = result.data && result.data.filename;
    if (filename) {
      noteSettingsRowCreated(tr);
      tr.dataset.img = filename;
      const button = tr.querySelector('[data-action="upload"]');
      let img = button.querySelector('img.thumb');
      if (!img) {
        img = document.createElement('img');
        img.className = 'thumb';
        img.alt = '';
        button.querySelector('.thumb')?.replaceWith(img);
      }
      // A new picture of the same model may keep the file name; skip the browser's copy.
      img.src = `/images/${encodeURIComponent(filename)}?v=${Date.now()}`;
      paint(tr);
      invalidate([tr]);
    }
    modal.hide();
  });
  modalNode.addEventListener('hidden.bs.modal', () => {
    if (preview.dataset.objectUrl) URL.revokeObjectURL(preview.dataset.objectUrl);
    delete preview.dataset.objectUrl;
    uploadRow?.querySelector('[data-action="upload"]')?.focus();
  });

  // --- filters -----------------------------------------------------------------------

  const filters = {
    brand: document.getElementById('filterBrand'),
    type: document.getElementById('filterType'),
    visibility: document.getElementById('filterVisibility'),
  };
  window.TarvoTable.addRowFilter(table, (tr) => {
    const brand = filters.brand.value;
    if (brand && trim(tr.dataset.brandName) !== trim(brand)) return false;
    const type = filters.type.value;
    if (type === '-' && trim(tr.dataset.pt)) return false;
    if (type && type !== '-' && trim(tr.dataset.pt) !== trim(type)) return false;
    const onWeb = tr.dataset.pdStatus === SHOWN && tr.dataset.fmlStatus === SHOWN;
    switch (filters.visibility.value) {
      case 'shown': return onWeb;
      case 'hidden': return !onWeb;
      case 'no-picture': return !tr.dataset.img;
      default: return true;
    }
  });
  try {
    const saved = JSON.parse(sessionStorage.getItem(FILTER_KEY) || '{}');
    for (const [name, select] of Object.entries(filters)) {
      if (saved[name] && [...select.options].some((o) => o.value === saved[name])) select.value = saved[name];
    }
  } catch {
    /* no saved filters */
  }
  function saveFilters() {
    const values = Object.fromEntries(Object.entries(filters).map(([k, s]) => [k, s.value]));
    sessionStorage.setItem(FILTER_KEY, JSON.stringify(values));
  }
  for (const select of Object.values(filters)) {
    select.addEventListener('change', () => {
      saveFilters();
      table.draw();
    });
  }
  document.querySelector('[data-filter-reset]')?.addEventListener('click', () => {
    for (const select of Object.values(filters)) select.value = '';
    saveFilters();
    table.search('').draw();
  });
  table.draw(false);

  // --- selection and bulk actions ----------------------------------------------------

  const selection = window.TarvoTable.selection(table, {
    bar: document.getElementById('bulkBar'),
    count: document.getElementById('bulkCount'),
    selectAll: document.getElementById('selectAll'),
  });
  document.querySelector('[data-clear-selection]')?.addEventListener('click', () => selection.clear());

  for (const button of document.querySelectorAll('[data-select-family]')) {
    button.addEventListener('click', () => {
      const name = button.dataset.selectFamily;
      const brand = trim(button.closest('.col')?.querySelector('h3')?.textContent);
      const members = rows().filter((tr) => tr.dataset.familyName === name && (!brand || trim(tr.dataset.brandName) === brand));
      selection.add(members);
      api.toast('info', `เลือกกลุ่มรุ่น ${name}`, `เพิ่ม ${members.length} รุ่นในรายการที่เลือกแล้ว`, '');
      document.getElementById('bulkBar').scrollIntoView({ behavior: 'smooth', block: 'nearest' });
    });
  }

  async function bulkVisibility(kind, status, button) {
    const chosen = selection.rows();
    if (chosen.length === 0) return;
    const what = kind === 'family' ? 'กลุ่มรุ่น' : 'รุ่น';
    const verb = status === SHOWN ? 'แสดง' : 'ซ่อน';
    const families = new Set(chosen.map(familyKey));
    const scope = kind === 'family' ? `${families.size} กลุ่มรุ่น (จาก ${chosen.length} รุ่นที่เลือก)` : `${chosen.length} รุ่น`;
    if (!(await ui.confirm(`${verb}${what}บนหน้าเว็บ ${scope}?`, `${verb}${what}`, status !== SHOWN))) return;
    const url = kind === 'family' ? '/api/bulk_update_family_status' : '/api/bulk_update_model_status';
    const done = ui.busy(button);
    const result = await api.postJSON(url, { status, products: chosen.map(product) });
    done();
    if (!api.report(result, `${verb}${what} ${scope} แล้ว`, `${verb}${what}ไม่สำเร็จ ไม่มีรายการใดถูกเปลี่ยน`)) return;
    const changed = kind === 'family' ? rows().filter((tr) => families.has(familyKey(tr))) : chosen;
    for (const tr of changed) {
      if (kind === 'family') tr.dataset.fmlStatus = status;
      else tr.dataset.pdStatus = status;
      paint(tr);
    }
    invalidate(changed);
  }

  async function bulkType(button) {
    const chosen = selection.rows();
    const select = document.getElementById('bulkType');
    if (!select.value) {
      api.toast('info', 'กรุณาเลือกประเภทสินค้า', 'เลือกประเภทจากรายการก่อนกด “กำหนด”', '');
      select.focus();
      return;
    }
    if (chosen.length === 0) return;
    const typeName = select.selectedOptions[0].textContent;
    if (!(await ui.confirm(`กำหนดประเภท “${typeName}” ให้ ${chosen.length} รุ่นที่เลือก?`, 'กำหนดประเภท', false))) return;
    const done = ui.busy(button);
    const result = await api.postJSON('/api/bulk_update_product_type', { pt_no: select.value, products: chosen.map(product) });
    done();
    if (!api.report(result, `กำหนดประเภท ${typeName} ให้ ${chosen.length} รุ่นแล้ว`, 'กำหนดประเภทไม่สำเร็จ ไม่มีรายการใดถูกเปลี่ยน')) return;
    for (const tr of chosen) setType(tr, select.value);
    invalidate(chosen);
  }

  for (const button of document.querySelectorAll('[data-bulk]')) {
    button.addEventListener('click', () => {
      if (button.dataset.bulk === 'type') bulkType(button);
      else bulkVisibility(button.dataset.bulk, button.dataset.status, button);
    });
  }
})();
