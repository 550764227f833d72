// Back-office product reviews: one dialog adds (/api/product_review/save) or changes
// (/api/product_review/update) a review with a live video preview; show/hide and delete
// change the row in place; each row can play its video.
(() => {
  'use strict';

  const api = window.TarvoApi;
  const ui = window.TarvoUi;
  const tableEl = document.getElementById('reviewTable');
  if (!tableEl || !api || !ui) return;

  const PLAYER = 'https://www.youtube-nocookie.com/embed/';
  const THUMBS = 'https://i.ytimg.com/vi/';

  // The same rules the home page uses to find the video id in a link.
  function youtubeId(link) {
    const text = link || '';
    if (text.includes('v=')) return text.split('v=')[1].split('&')[0];
    for (const marker of ['youtu.be/', 'youtube.com/embed/']) {
      if (text.includes(marker)) return text.split(marker)[1].split('?')[0];
    }
    return '';
  }

  function player(id, title) {
    const frame = document.createElement('iframe');
    frame.src = `${PLAYER}${encodeURIComponent(id)}?rel=0`;
    frame.title = title || 'ตัวอย่างวิดีโอ';
    frame.allow = 'accelerometer; autoplay; clipboard-write; encrypted-media; gyroscope; picture-in-picture';
    frame.allowFullscreen = true;
    frame.referrerPolicy = 'strict-origin-when-cross-origin';
    return frame;
  }

  const table = window.TarvoTable.create(tableEl, {
    order: [[4, 'desc']],
    columnDefs: [
      { targets: [0, 1, 6, 7], orderable: false, searchable: false },
      { targets: [4], className: 'dt-left' },
    ],
  });
  if (!table) return;

  function paint(tr) {
    const input = tr.querySelector('[data-action="toggle"]');
    input.checked = tr.dataset.status === 'O';
    ui.syncSwitchText(input, 'แสดง', 'ซ่อน');
    const id = youtubeId(tr.dataset.url);
    const img = tr.querySelector('[data-video-thumb] img');
    if (id && img) {
      img.addEventListener('error', () => { img.src = '/images/page4.jpg'; }, { once: true });
      img.src = `${THUMBS}${encodeURIComponent(id)}/mqdefault.jpg`;
    }
  }
  for (const tr of table.rows().nodes().toArray()) paint(tr);

  // --- show / hide, delete -----------------------------------------------------------

  tableEl.addEventListener('change', async (event) => {
    const input = event.target.closest('[data-action="toggle"]');
    if (!input) return;
    const tr = input.closest('tr');
    const status = input.checked ? 'O' : 'C';
    const result = await ui.whileSaving(input, () => api.postJSON('/api/product_review/toggle-status', { id: Number(tr.dataset.id), status }));
    const title = status === 'O' ? `แสดงรีวิว “${tr.dataset.name}” แล้ว` : `ซ่อนรีวิว “${tr.dataset.name}” แล้ว`;
    if (api.report(result, title, 'เปลี่ยนสถานะรีวิวไม่สำเร็จ')) tr.dataset.status = status;
    paint(tr);
  });

  tableEl.addEventListener('click', async (event) => {
    const button = event.target.closest('[data-action]');
    if (!button || button.tagName === 'INPUT') return;
    const tr = button.closest('tr');
    if (button.dataset.action === 'delete') {
      if (!(await ui.confirm(`ลบรีวิว “${tr.dataset.name}” ถาวร? รายการที่ลบแล้วกู้คืนไม่ได้`, 'ลบถาวร'))) return;
      const result = await api.postJSON('/api/product_review/delete', { id: Number(tr.dataset.id) });
      if (!api.report(result, `ลบรีวิว “${tr.dataset.name}” แล้ว`, 'ลบรีวิวไม่สำเร็จ')) return;
      selection.forget(tr);
      table.row(tr).remove().draw(false);
    } else if (button.dataset.action === 'edit') {
      open(tr);
    } else if (button.dataset.action === 'preview') {
      play(tr);
    }
  });

  // --- selected rows -------------------------------------------------------------------

  const selection = window.TarvoTable.selection(table, {
    bar: document.getElementById('bulkBar'),
    count: document.getElementById('bulkCount'),
    selectAll: document.getElementById('selectAll'),
  });
  document.querySelector('[data-clear-selection]')?.addEventListener('click', () => selection.clear());

  // The endpoints take one review per call: a failed one stops the run, and the reviews
  // already changed stay changed (and show so).
  async function eachChosen(button, trs, act, failure) {
    const done = ui.busy(button, 'กำลังบันทึก…');
    let changed = 0;
    for (const tr of trs) {
      const result = await act(tr);
      if (!result.ok) {
        api.report(result, '', `${failure} “${tr.dataset.name}” (สำเร็จแล้ว ${changed} รายการ)`);
        break;
      }
      changed += 1;
    }
    done();
    return changed;
  }

  for (const button of document.querySelectorAll('[data-bulk-status]')) {
    button.addEventListener('click', async () => {
      const status = button.dataset.bulkStatus;
      const verb = status === 'O' ? 'แสดง' : 'ซ่อน';
      const chosen = selection.rows().filter((tr) => (tr.dataset.status === 'O' ? 'O' : 'C') !== status);
      if (chosen.length === 0) {
        api.toast('info', `รีวิวที่เลือก${verb}อยู่แล้ว`, '', '');
        return;
      }
      const changed = await eachChosen(button, chosen, async (tr) => {
        const result = await api.postJSON('/api/product_review/toggle-status', { id: Number(tr.dataset.id), status });
        if (result.ok) {
          tr.dataset.status = status;
          paint(tr);
        }
        return result;
      }, `${verb}รีวิวไม่สำเร็จ:`);
      if (changed === chosen.length) api.toast('success', `${verb}รีวิว ${changed} รายการแล้ว`, '', '');
    });
  }

  const deleteButton = document.querySelector('[data-bulk-delete]');
  deleteButton?.addEventListener('click', async () => {
    const chosen = selection.rows();
    if (chosen.length === 0) return;
    if (!(await ui.confirm(`ลบรีวิว ${chosen.length} รายการถาวร? รายการที่ลบแล้วกู้คืนไม่ได้`, 'ลบถาวร'))) return;
    const changed = await eachChosen(deleteButton, chosen, async (tr) => {
      const result = await api.postJSON('/api/product_review/delete', { id: Number(tr.dataset.id) });
      if (result.ok) {
        selection.forget(tr);
        table.row(tr).remove();
      }
      return result;
    }, 'ลบรีวิวไม่สำเร็จ:');
    table.draw(false);
    if (changed === chosen.length) api.toast('success', `ลบรีวิว ${changed} รายการแล้ว`, '', '');
  });

  // --- video of a row ----------------------------------------------------------------

  const videoNode = document.getElementById('videoModal');
  const videoModal = window.bootstrap.Modal.getOrCreateInstance(videoNode);
  const videoFrame = document.getElementById('videoFrame');
  const videoLink = document.getElementById('videoLink');

  function play(tr) {
    const id = youtubeId(tr.dataset.url);
    document.getElementById('videoModalTitle').textContent = tr.dataset.name || 'ตัวอย่างวิดีโอ';
    videoLink.href = tr.dataset.url || '/';
    videoLink.hidden = !tr.dataset.url;
    if (id) {
      videoFrame.replaceChildren(player(id, tr.dataset.name));
    } else {
      const note = document.createElement('div');
      note.className = 'd-flex align-items-center justify-content-center text-white p-4 text-center';
      note.textContent = 'ลิงก์นี้ไม่ใช่วิดีโอ YouTube จึงแสดงตัวอย่างไม่ได้ เปิดลิงก์ต้นฉบับเพื่อดูรีวิว';
      videoFrame.replaceChildren(note);
    }
    videoModal.show();
  }
  // Closing the dialog stops the video.
  videoNode.addEventListener('hidden.bs.modal', () => videoFrame.replaceChildren());

  // --- add / change ------------------------------------------------------------------

  const modalNode = document.getElementById('reviewModal');
  const modal = window.bootstrap.Modal.getOrCreateInstance(modalNode);
  const form = document.getElementById('reviewForm');
  ui.keepUnsavedWork(modalNode, form);
  const urlInput = document.getElementById('reviewUrl');
  const preview = document.getElementById('reviewPreview');
  const emptyPreview = preview.innerHTML;
  let editing = null;
  let shownId = null;

  function showPreview() {
    const id = youtubeId(urlInput.value.trim());
    if (id === shownId) return;
    shownId = id;
    if (!id) {
      preview.innerHTML = emptyPreview;
      return;
    }
    // Show the thumbnail first; the player loads only when asked.
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'video-play';
    const img = document.createElement('img');
    img.src = `${THUMBS}${encodeURIComponent(id)}/hqdefault.jpg`;
    img.alt = '';
    const iconWrap = document.createElement('span');
    iconWrap.className = 'video-play__icon';
    iconWrap.innerHTML = '<i class="bi bi-play-fill" aria-hidden="true"></i>';
    const label = document.createElement('span');
    label.className = 'visually-hidden';
    label.textContent = 'เล่นตัวอย่างวิดีโอ';
    button.append(img, iconWrap, label);
    button.addEventListener('click', () => {
      const frame = player(id, document.getElementById('reviewName').value);
      button.replaceWith(frame);
      frame.focus();
    });
    preview.replaceChildren(button);
  }
  urlInput.addEventListener('input', showPreview);

  function selectValue(select, value) {
    const option = [...select.options].find((o) => o.value.trim() === (value || '').trim());
    if (option) select.value = option.value;
  }

  function open(tr) {
    editing = tr;
    form.reset();
    form.classList.remove('was-validated');
    shownId = null;
    document.getElementById('reviewModalTitle').textContent = tr ? 'แก้ไขรีวิว' : 'เพิ่มรีวิว';
    document.getElementById('reviewId').value = tr ? tr.dataset.id : '';
    if (tr) {
      document.getElementById('reviewName').value = tr.dataset.name;
      urlInput.value = tr.dataset.url;
      document.getElementById('reviewDetail').value = tr.dataset.detail;
      selectValue(document.getElementById('reviewType'), tr.dataset.type);
      selectValue(document.getElementById('reviewStatus'), tr.dataset.status === 'O' ? 'O' : 'C');
    }
    showPreview();
    modal.show();
  }
  document.querySelector('[data-action="create"]').addEventListener('click', () => open(null));
  modalNode.addEventListener('shown.bs.modal', () => document.getElementById('reviewName').focus());
  modalNode.addEventListener('hidden.bs.modal', () => {
    preview.innerHTML = emptyPreview;
    shownId = null;
  });

  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    form.classList.add('was-validated');
    const link = urlInput.value.trim();
    urlInput.setCustomValidity(link && !/^https?:\/\//i.test(link) ? 'ต้องขึ้นต้นด้วย http:// หรือ https://' : '');
    if (!form.checkValidity()) {
      form.querySelector(':invalid')?.focus();
      return;
    }
    const fields = Object.fromEntries(new FormData(form));
    fields.PR_URL = link;
    const url = editing ? '/api/product_review/update' : '/api/product_review/save';
    if (!editing) delete fields.PR_ID;
    const done = ui.busy(document.getElementById('reviewSubmit'));
    const result = await api.postForm(url, fields);
    done();
    if (!api.report(result, editing ? 'แก้ไขรีวิวแล้ว' : 'เพิ่มรีวิวแล้ว', editing ? 'แก้ไขรีวิวไม่สำเร็จ' : 'เพิ่มรีวิวไม่สำเร็จ')) return;
    modal.hide();
    ui.reloadKeepingPlace({ kind: 'success', title: editing ? 'แก้ไขรีวิวแล้ว' : 'เพิ่มรีวิวแล้ว', message: result.message });
  });
})();
