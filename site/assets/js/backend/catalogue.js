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

  // The rows come as data at the end of the table; only the rows on screen are built.
  const readJSON = (id) => {
    try {
      return JSON.parse(document.getElementById(id)?.textContent || 'null') || [];
    } catch {
      return [];
    }
  };
  const models = readJSON('catalogueRows');
  const types = readJSON('catalogueTypes');

  const escapeHTML = (text) => String(text ?? '').replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
  const money = new Intl.NumberFormat('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  // Product type codes may carry trailing blanks in the database; match them trimmed.
  const typeOf = (m) => types.find((t) => trim(t.PT_NO) === trim(m.PtNo));
  const onWeb = (m) => m.FmlStatus === SHOWN && m.PdStatus === SHOWN;

  function thumbCell(m) {
    const picture = m.PdImg
      ? `<img src="/images/${encodeURIComponent(m.PdImg)}${m.picturedAt ? `?v=${m.picturedAt}` : ''}" alt="" class="thumb" loading="lazy">`
      : '<span class="thumb thumb--empty"><i class="bi bi-image" aria-hidden="true"></i></span>';
    return `<button type="button" class="thumb-btn" data-action="upload" title="อัปโหลดรูป">${picture}`
      + '<span class="thumb-btn__badge" aria-hidden="true"><i class="bi bi-upload"></i></span>'
      + `<span class="visually-hidden">อัปโหลดรูปของ ${escapeHTML(m.ModelName)}</span></button>`;
  }

  function typeCell(m, row) {
    const current = typeOf(m);
    const options = types.map((t) => `<option value="${escapeHTML(t.PT_NO)}"${t === current ? ' selected' : ''}>${escapeHTML(t.PT_NAME)}</option>`);
    return `<label class="visually-hidden" for="type-${row}">ประเภทสินค้าของ ${escapeHTML(m.ModelName)}</label>`
      + `<select class="form-select form-select-sm type-select" id="type-${row}" data-action="type">`
      + `<option value="" disabled${current ? '' : ' selected'}>— เลือกประเภท —</option>${options.join('')}</select>`;
  }

  function switchCell(action, id, on, hiddenLabel) {
    return `<div class="form-check form-switch mb-0"><input class="form-check-input" type="checkbox" role="switch" id="${id}" data-action="${action}"${on ? ' checked' : ''}>`
      + `<label class="form-check-label small" for="${id}"><span class="visually-hidden">${escapeHTML(hiddenLabel)}</span><span data-switch-text>${on ? 'แสดง' : 'ซ่อน'}</span></label></div>`;
  }

  function webBadge(m) {
    const family = m.FmlStatus === SHOWN;
    const model = m.PdStatus === SHOWN;
    if (family && model) return '<span class="badge rounded-pill text-bg-success" data-web-badge><i class="bi bi-eye" aria-hidden="true"></i> แสดง</span>';
    const why = !family && !model ? 'กลุ่มรุ่นและรุ่นถูกซ่อน' : !family ? 'กลุ่มรุ่นถูกซ่อน' : 'รุ่นถูกซ่อน';
    return `<span class="badge rounded-pill text-bg-secondary" data-web-badge title="${why}"><i class="bi bi-eye-slash" aria-hidden="true"></i> ไม่แสดง</span>`;
  }

  // A name over its code; sorted and searched by both.
  const twoLines = (name, code, { nameClass = 'fw-semibold', codeClass = 'text-body-secondary' } = {}) => ({
    data: null,
    type: 'string-utf8',
    render: (m, kind) => (kind === 'display'
      ? `<span class="${nameClass}">${escapeHTML(m[name])}</span><br><small class="${codeClass}">${escapeHTML(m[code])}</small>`
      : `${m[name]} ${m[code]}`),
  });
  const displayOnly = (draw) => ({
    data: null,
    type: 'html',
    orderable: false,
    searchable: false,
    render: (m, kind, _row, meta) => (kind === 'display' ? draw(m, meta.row) : ''),
  });

  const table = window.TarvoTable.create(tableEl, {
    data: models,
    deferRender: true,
    order: [[2, 'asc'], [3, 'asc'], [4, 'asc']],
    columns: [
      displayOnly((m, row) => `<input type="checkbox" class="form-check-input row-select" id="sel-${row}" aria-label="เลือก ${escapeHTML(m.ModelName)}">`),
      displayOnly(thumbCell),
      twoLines('BrandName', 'BrandNo'),
      twoLines('ModelFName', 'FmlNo', { nameClass: '' }),
      twoLines('ModelName', 'ProductTechName', { codeClass: 'text-body-secondary font-monospace' }),
      { data: 'Price', type: 'num', className: 'text-end text-nowrap', render: (price, kind) => (kind === 'display' ? money.format(price) : price) },
      { data: 'Count', type: 'num', className: 'text-end' },
      { data: null, type: 'string-utf8', render: (m, kind, _row, meta) => (kind === 'display' ? typeCell(m, meta.row) : typeOf(m)?.PT_NAME || '') },
      displayOnly((m, row) => switchCell('family', `fml-${row}`, m.FmlStatus === SHOWN, `แสดงกลุ่มรุ่น ${m.ModelFName}`)
        + `<span class="family-repeat__note small text-body-secondary">${m.FmlStatus === SHOWN ? 'แสดง' : 'ซ่อน'} ตามกลุ่ม</span>`),
      displayOnly((m, row) => switchCell('model', `pd-${row}`, m.PdStatus === SHOWN, `แสดงรุ่น ${m.ModelName}`)),
      displayOnly(webBadge),
    ],
    // The row's key and name as attributes, for the page's own lookups and for tests.
    rowCallback: (tr, m) => {
      Object.assign(tr.dataset, {
        brand: m.BrandNo, fml: m.FmlNo, tech: m.ProductTechName, serie: m.SerieNo, model: m.ModelName, pt: m.PtNo,
      });
    },
  });
  if (!table) return;

  // --- row state -------------------------------------------------------------------

  const indexOf = (tr) => table.row(tr).index();
  const modelAt = (index) => table.row(index).data();
  const allIndexes = () => table.rows().indexes().toArray();
  const familyKey = (m) => `${trim(m.BrandNo)}|${trim(m.FmlNo)}|${trim(m.SerieNo)}`;
  const product = (m) => ({ brand: m.BrandNo, fml: m.FmlNo, tech: m.ProductTechName, serie: m.SerieNo });

  // The family switch shows once per family on the page on screen, on its first row; the
  // family's other rows say that the switch above decides.
  function markFamilyRepeats() {
    const seen = new Set();
    for (const i of table.rows({ page: 'current' }).indexes().toArray()) {
      const key = familyKey(modelAt(i));
      table.row(i).node()?.classList.toggle('family-repeat', seen.has(key));
      seen.add(key);
    }
  }
  table.on('draw', markFamilyRepeats);
  markFamilyRepeats();

  // The server creates a model's settings row on its first type or picture, and a row it
  // creates that way is shown ("O"). A model with no status, type or picture has no row yet.
  function noteSettingsRowCreated(m) {
    if (!m.PdStatus && !trim(m.PtNo) && !m.PdImg) m.PdStatus = SHOWN;
  }

  // Rebuilds changed rows from their data and sorts and filters again; the control that
  // had the keyboard keeps it, even though drawing moves the rows.
  function redraw(indexes, focus = null) {
    for (const i of indexes) table.row(i).invalidate('data');
    table.draw(false);
    if (focus) table.row(focus.index).node()?.querySelector(`[data-action="${focus.action}"]`)?.focus();
  }

  // --- single changes ----------------------------------------------------------------

  // An unsaved switch goes back to what the data says.
  const undoSwitch = (input, on) => {
    input.checked = on;
    ui.syncSwitchText(input, 'แสดง', 'ซ่อน');
  };

  async function changeFamily(index, input) {
    const m = modelAt(index);
    const status = input.checked ? SHOWN : HIDDEN;
    const name = m.ModelFName || m.FmlNo;
    const key = familyKey(m);
    const family = allIndexes().filter((i) => familyKey(modelAt(i)) === key);
    // One switch moves every model of the family: hiding asks first.
    if (status === HIDDEN && !(await ui.confirm(`ซ่อนกลุ่มรุ่น ${name} ทั้ง ${family.length} รุ่นจากหน้าเว็บ?`, 'ซ่อนกลุ่มรุ่น'))) {
      undoSwitch(input, true);
      input.focus();
      return;
    }
    const result = await ui.whileSaving(input, () => api.postForm('/api/update_family_status', {
      BRAND_NO: m.BrandNo, FML_NO: m.FmlNo, SERIE_NO: m.SerieNo, NEW_STATUS: status,
    }));
    if (!api.report(result, input.checked ? `แสดงกลุ่มรุ่น ${name} แล้ว` : `ซ่อนกลุ่มรุ่น ${name} แล้ว`, 'บันทึกการแสดงกลุ่มรุ่นไม่สำเร็จ')) {
      undoSwitch(input, m.FmlStatus === SHOWN);
      return;
    }
    for (const i of family) modelAt(i).FmlStatus = status;
    redraw(family, { index, action: 'family' });
  }

  async function changeModel(index, input) {
    const m = modelAt(index);
    const status = input.checked ? SHOWN : HIDDEN;
    const result = await ui.whileSaving(input, () => api.postForm('/api/update_model_status', {
      BRAND_NO: m.BrandNo, FML_NO: m.FmlNo, PRODUCT_TECHNAME: m.ProductTechName, SERIE_NO: m.SerieNo, NEW_STATUS: status,
    }));
    if (!api.report(result, input.checked ? `แสดงรุ่น ${m.ModelName} แล้ว` : `ซ่อนรุ่น ${m.ModelName} แล้ว`, 'บันทึกการแสดงรุ่นไม่สำเร็จ')) {
      undoSwitch(input, m.PdStatus === SHOWN);
      return;
    }
    m.PdStatus = status;
    redraw([index], { index, action: 'model' });
  }

  function setType(m, ptNo) {
    noteSettingsRowCreated(m);
    m.PtNo = ptNo;
  }

  async function changeType(index, select) {
    const m = modelAt(index);
    const ptNo = select.value;
    if (!ptNo) return;
    const result = await ui.whileSaving(select, () => api.postForm('/api/update_product_type', {
      tech: m.ProductTechName, brand: m.BrandNo, serie: m.SerieNo, fml: m.FmlNo, pt_no: ptNo,
    }));
    const typeName = select.selectedOptions[0]?.textContent || ptNo;
    if (!api.report(result, `กำหนดประเภท ${typeName} ให้ ${m.ModelName} แล้ว`, 'บันทึกประเภทสินค้าไม่สำเร็จ')) {
      select.value = typeOf(m)?.PT_NO ?? '';
      return;
    }
    setType(m, ptNo);
    redraw([index], { index, action: 'type' });
  }

  const changes = { family: changeFamily, model: changeModel, type: changeType };
  tableEl.addEventListener('change', (event) => {
    const control = event.target.closest('[data-action]');
    const change = control && changes[control.dataset.action];
    if (change) change(indexOf(control.closest('tr')), control);
  });

  // --- picture upload ----------------------------------------------------------------

  const modalNode = document.getElementById('uploadModal');
  const modal = window.bootstrap.Modal.getOrCreateInstance(modalNode);
  const form = document.getElementById('uploadForm');
  const fileInput = document.getElementById('uploadFile');
  const preview = document.getElementById('uploadPreview');
  const previewEmpty = document.getElementById('uploadEmpty');
  let uploadIndex = null;

  tableEl.addEventListener('click', (event) => {
    const button = event.target.closest('[data-action="upload"]');
    if (!button) return;
    uploadIndex = indexOf(button.closest('tr'));
    const m = modelAt(uploadIndex);
    form.reset();
    fileInput.classList.remove('is-invalid');
    document.getElementById('uploadModel').textContent = `${trim(m.BrandName)} · ${m.ModelName}`;
    document.getElementById('uploadKey').textContent = `รหัสรุ่น ${m.ProductTechName} · กลุ่มรุ่น ${m.FmlNo}`;
    const current = button.querySelector('img.thumb');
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
    const index = uploadIndex;
    const m = modelAt(index);
    const data = new FormData();
    data.append('image', file);
    data.append('tech', m.ProductTechName);
    data.append('brand', m.BrandNo);
    data.append('serie', m.SerieNo);
    data.append('fml', m.FmlNo);
    data.append('model', m.ModelName);
    const upload = ui.uploading(document.getElementById('uploadSubmit'));
    const result = await api.postMultipart('/api/upload_product_image', data, upload.progress);
    upload.done();
    if (!api.report(result, `อัปโหลดรูปของ ${m.ModelName} แล้ว`, 'อัปโหลดรูปไม่สำเร็จ')) return;
    const filename = result.data && result.data.filename;
    if (filename) {
      noteSettingsRowCreated(m);
      m.PdImg = filename;
      // A new picture of the same model may keep the file name; skip the browser's copy.
      m.picturedAt = Date.now();
      redraw([index]);
    }
    modal.hide();
  });
  modalNode.addEventListener('hidden.bs.modal', () => {
    if (preview.dataset.objectUrl) URL.revokeObjectURL(preview.dataset.objectUrl);
    delete preview.dataset.objectUrl;
    if (uploadIndex !== null) table.row(uploadIndex).node()?.querySelector('[data-action="upload"]')?.focus();
  });

  // --- filters -----------------------------------------------------------------------

  const filters = {
    brand: document.getElementById('filterBrand'),
    type: document.getElementById('filterType'),
    visibility: document.getElementById('filterVisibility'),
  };
  window.TarvoTable.addRowFilter(table, (m) => {
    const brand = filters.brand.value;
    if (brand && trim(m.BrandName) !== trim(brand)) return false;
    const type = filters.type.value;
    if (type === '-' && trim(m.PtNo)) return false;
    if (type && type !== '-' && trim(m.PtNo) !== trim(type)) return false;
    switch (filters.visibility.value) {
      case 'shown': return onWeb(m);
      case 'hidden': return !onWeb(m);
      case 'no-picture': return !m.PdImg;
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
  // A count of the start page opens the page filtered to what it counted (?show=…), over
  // the filters kept for the tab; the address then drops it, so a reload keeps later choices.
  const SHOW = { shown: { visibility: 'shown' }, hidden: { visibility: 'hidden' }, 'no-picture': { visibility: 'no-picture' }, 'no-type': { type: '-' } };
  const shown = SHOW[new URLSearchParams(location.search).get('show')];
  if (shown) {
    for (const [name, select] of Object.entries(filters)) select.value = shown[name] || '';
    table.search('');
    history.replaceState(null, '', location.pathname);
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
  if (shown) saveFilters();
  if (shown || Object.values(filters).some((select) => select.value)) table.draw(false);

  // --- selection and bulk actions ----------------------------------------------------

  const selection = window.TarvoTable.selection(table, {
    bar: document.getElementById('bulkBar'),
    count: document.getElementById('bulkCount'),
    selectAll: document.getElementById('selectAll'),
  });
  const chosenModels = () => selection.indexes().map(modelAt);
  document.querySelector('[data-clear-selection]')?.addEventListener('click', () => selection.clear());

  // Families by brand (brands in the brand list's order, families as the rows first name
  // them), built the first time the overview is opened; a button selects a whole family.
  const overview = document.querySelector('[data-family-overview]');
  function fillFamilyOverview() {
    const byBrand = new Map([...filters.brand.options].filter((o) => o.value).map((o) => [o.value, new Map()]));
    for (const i of allIndexes()) {
      const m = modelAt(i);
      const families = byBrand.get(m.BrandName);
      if (!families) continue;
      if (!families.has(m.ModelFName)) families.set(m.ModelFName, []);
      families.get(m.ModelFName).push(i);
    }
    const groups = [...byBrand].filter(([, families]) => families.size > 0)
      .map(([brand, families]) => ({ brand, families: [...families] }));
    const familyButton = ([family, members], n) => `<li><button type="button" class="btn btn-sm btn-light w-100 text-start d-flex justify-content-between align-items-center" data-select-family="${n}">`
      + `<span>${escapeHTML(family)}</span><span class="badge text-bg-secondary">${members.length} รุ่น</span></button></li>`;
    const columns = groups.map(({ brand, families }, g) => `<div class="col" data-brand-index="${g}"><h3 class="h6 fw-bold mb-2">${escapeHTML(brand)}</h3>`
      + `<ul class="list-unstyled family-overview__list">${families.map(familyButton).join('')}</ul></div>`);
    const list = overview.querySelector('[data-family-list]');
    list.innerHTML = columns.join('');
    list.addEventListener('click', (event) => {
      const button = event.target.closest('[data-select-family]');
      if (!button) return;
      const [name, members] = groups[Number(button.closest('[data-brand-index]').dataset.brandIndex)].families[Number(button.dataset.selectFamily)];
      selection.add(members);
      api.toast('info', `เลือกกลุ่มรุ่น ${name}`, `เพิ่ม ${members.length} รุ่นในรายการที่เลือกแล้ว`, '');
      document.getElementById('bulkBar').scrollIntoView({ behavior: 'smooth', block: 'nearest' });
    });
  }
  overview?.addEventListener('toggle', () => {
    if (overview.open && !overview.dataset.filled) {
      overview.dataset.filled = 'true';
      fillFamilyOverview();
    }
  });

  async function bulkVisibility(kind, status, button) {
    const chosen = chosenModels();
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
    const changed = kind === 'family'
      ? allIndexes().filter((i) => families.has(familyKey(modelAt(i))))
      : selection.indexes();
    for (const i of changed) {
      if (kind === 'family') modelAt(i).FmlStatus = status;
      else modelAt(i).PdStatus = status;
    }
    redraw(changed);
  }

  async function bulkType(button) {
    const chosen = selection.indexes();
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
    const result = await api.postJSON('/api/bulk_update_product_type', { pt_no: select.value, products: chosen.map(modelAt).map(product) });
    done();
    if (!api.report(result, `กำหนดประเภท ${typeName} ให้ ${chosen.length} รุ่นแล้ว`, 'กำหนดประเภทไม่สำเร็จ ไม่มีรายการใดถูกเปลี่ยน')) return;
    for (const i of chosen) setType(modelAt(i), select.value);
    redraw(chosen);
  }

  for (const button of document.querySelectorAll('[data-bulk]')) {
    button.addEventListener('click', () => {
      if (button.dataset.bulk === 'type') bulkType(button);
      else bulkVisibility(button.dataset.bulk, button.dataset.status, button);
    });
  }
})();
