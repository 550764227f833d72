// Shared helpers of the back-office pages: the confirmation dialog, busy buttons, picture
// previews, form defaults, and reloading a page without losing the staff member's place.
(() => {
  'use strict';

  const PLACE_KEY = 'tarvo:place:';
  const FLASH_KEY = 'tarvo:flash';

  // Resolves true when the staff member confirms, false otherwise.
  function confirm(message, confirmLabel = 'ยืนยัน', danger = true) {
    const modalNode = document.getElementById('confirmModal');
    if (!modalNode || !window.bootstrap) return Promise.resolve(window.confirm(message));
    const ok = modalNode.querySelector('#confirmOk');
    modalNode.querySelector('#confirmMessage').textContent = message;
    ok.textContent = confirmLabel;
    ok.className = `btn ${danger ? 'btn-danger' : 'btn-primary'}`;
    const modal = window.bootstrap.Modal.getOrCreateInstance(modalNode);
    return new Promise((resolve) => {
      let answer = false;
      const onOk = () => {
        answer = true;
        modal.hide();
      };
      const onHidden = () => {
        ok.removeEventListener('click', onOk);
        modalNode.removeEventListener('hidden.bs.modal', onHidden);
        resolve(answer);
      };
      ok.addEventListener('click', onOk);
      modalNode.addEventListener('hidden.bs.modal', onHidden);
      modal.show();
    });
  }

  // Runs work with the control disabled (no second change while the first is saved) and
  // gives it the keyboard back afterwards: a browser drops the focus of a control that is
  // disabled, which would send a keyboard user back to the top of the page.
  async function whileSaving(control, work) {
    const focused = document.activeElement === control;
    control.disabled = true;
    try {
      return await work();
    } finally {
      control.disabled = false;
      if (focused) control.focus();
    }
  }

  // Disables a button and shows a spinner while work runs; returns a function that undoes it.
  function busy(button, label = 'กำลังบันทึก…') {
    if (!button) return () => {};
    const html = button.innerHTML;
    button.disabled = true;
    button.setAttribute('aria-busy', 'true');
    button.replaceChildren();
    const spinner = document.createElement('span');
    spinner.className = 'spinner-border spinner-border-sm me-1';
    spinner.setAttribute('aria-hidden', 'true');
    button.append(spinner, label);
    return () => {
      button.innerHTML = html;
      button.disabled = false;
      button.removeAttribute('aria-busy');
    };
  }

  // The line of help below a field, made on first use (id: the field's id and the kind)
  // and named as the field's description.
  function captionOf(input, kind) {
    const id = `${input.id}${kind}`;
    let caption = document.getElementById(id);
    if (!caption) {
      caption = document.createElement('div');
      caption.className = 'form-text';
      caption.id = id;
      input.after(caption);
      input.setAttribute('aria-describedby', [input.getAttribute('aria-describedby'), id].filter(Boolean).join(' '));
    }
    return caption;
  }

  // An upload under way, shown on its submit button ("กำลังอัปโหลด 45%") and in a bar
  // above the buttons. progress(sent, total) moves both; done() puts the button back.
  function uploading(button) {
    const restore = busy(button, 'กำลังอัปโหลด…');
    const label = button.lastChild; // the text busy() wrote
    const bar = document.createElement('div');
    bar.className = 'progress upload-progress';
    bar.setAttribute('role', 'progressbar');
    bar.setAttribute('aria-label', 'ความคืบหน้าการอัปโหลด');
    bar.setAttribute('aria-valuemin', '0');
    bar.setAttribute('aria-valuemax', '100');
    bar.setAttribute('aria-valuenow', '0');
    const fill = document.createElement('div');
    fill.className = 'progress-bar';
    fill.style.width = '0%';
    bar.append(fill);
    button.parentElement.before(bar);
    return {
      progress(sent, total) {
        const percent = total ? Math.min(100, Math.floor((sent * 100) / total)) : 0;
        fill.style.width = `${percent}%`;
        bar.setAttribute('aria-valuenow', String(percent));
        // Once the last byte is out, the server stores the pictures and the database rows.
        label.textContent = percent < 100 ? `กำลังอัปโหลด ${percent}%` : 'กำลังบันทึก…';
      },
      done() {
        bar.remove();
        restore();
      },
    };
  }

  // File fields tell the most one upload may carry and, once files are chosen, their size;
  // a choice over the limit makes the field invalid, so the form is not sent.
  function showFileSize(input) {
    const api = window.TarvoApi;
    const limit = api?.uploadLimit() || 0;
    if (!limit || !input.id) return;
    const caption = captionOf(input, 'Size');
    const files = [...(input.files || [])];
    const size = files.reduce((sum, f) => sum + f.size, 0);
    const most = `ส่งได้ไม่เกิน ${api.megabytes(limit)} ต่อครั้ง`;
    const over = size > limit;
    caption.textContent = files.length ? `เลือกแล้ว ${files.length} ไฟล์ รวม ${api.megabytes(size)} · ${most}` : most;
    caption.classList.toggle('text-danger', over);
    input.setCustomValidity(over ? `ไฟล์รวมกันใหญ่เกิน ${api.megabytes(limit)}` : '');
  }
  const FILE_FIELDS = 'input[type="file"]';
  for (const input of document.querySelectorAll(FILE_FIELDS)) showFileSize(input);
  document.addEventListener('change', (event) => {
    if (event.target.matches?.(FILE_FIELDS)) showFileSize(event.target);
  });
  document.addEventListener('reset', (event) => {
    setTimeout(() => { for (const input of event.target.querySelectorAll(FILE_FIELDS)) showFileSize(input); });
  });

  // Shows the chosen picture of a file input in an <img>, with a placeholder when none.
  function previewFile(input, img, empty) {
    if (img.dataset.objectUrl) URL.revokeObjectURL(img.dataset.objectUrl);
    const file = input.files && input.files[0];
    if (file) {
      img.dataset.objectUrl = URL.createObjectURL(file);
      img.src = img.dataset.objectUrl;
    }
    img.hidden = !file;
    if (empty) empty.hidden = Boolean(file);
  }

  const pad = (n) => String(n).padStart(2, '0');
  function today() {
    const d = new Date();
    return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
  }
  function now() {
    const d = new Date();
    return `${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
  }
  // Date and time fields show the Thai form of their value below them ("วันพฤหัสบดีที่ 26
  // พฤศจิกายน พ.ศ. 2569", "18:01:00 น."): the browser's own picker follows the language of
  // the browser, often a Gregorian date in English. What is sent stays the field's value.
  const DATE_TIME = 'input[type="date"], input[type="time"]';
  const thaiDateFormat = new Intl.DateTimeFormat('th-TH', { dateStyle: 'full' });
  function thaiForm(input) {
    if (!input.value) return '';
    if (input.type === 'time') return `${input.value} น.`;
    const [y, m, d] = input.value.split('-').map(Number);
    return thaiDateFormat.format(new Date(y, m - 1, d));
  }
  function showThaiForm(input) {
    captionOf(input, 'ThaiForm').textContent = thaiForm(input);
  }
  document.addEventListener('input', (event) => {
    if (event.target.matches?.(DATE_TIME) && event.target.id) showThaiForm(event.target);
  });

  // Brings the Thai forms below the date and time fields up to their values, after a
  // script set them.
  function showThaiForms(root = document) {
    for (const input of root.querySelectorAll(DATE_TIME)) if (input.id) showThaiForm(input);
  }

  // Fills <input data-default="today|now"> with the local date or time.
  function fillDefaults(root = document) {
    for (const input of root.querySelectorAll('[data-default]')) {
      input.value = input.dataset.default === 'today' ? today() : now();
    }
    showThaiForms(root);
  }

  // Byte length in UTF-8, which is how the server limits titles (a Thai letter takes 3).
  const bytes = (text) => new TextEncoder().encode(text).length;

  // A byte limit told in letters, as staff count: the letters typed and how many more
  // Thai letters fit (or how many to take out). A Thai letter or mark takes 3 bytes.
  function lengthNote(text, maxBytes) {
    const used = bytes(text);
    const letters = [...text].length;
    if (used > maxBytes) {
      return { over: true, text: `${letters} ตัวอักษร · ยาวเกินไป ต้องลบออกอีกราว ${Math.ceil((used - maxBytes) / 3)} ตัวอักษรไทย` };
    }
    return { over: false, text: `${letters} ตัวอักษร · พิมพ์ภาษาไทยได้อีกราว ${Math.floor((maxBytes - used) / 3)} ตัวอักษร` };
  }

  // Reloads after a change the page cannot show in place, coming back to the same scroll
  // position and showing the message after the reload. Tables keep their own search,
  // order and page (table.js saves their state for the browser tab).
  function reloadKeepingPlace(flash) {
    sessionStorage.setItem(PLACE_KEY + location.pathname, String(window.scrollY));
    if (flash) sessionStorage.setItem(FLASH_KEY, JSON.stringify(flash));
    window.location.reload();
  }

  function restorePlace() {
    const key = PLACE_KEY + location.pathname;
    const y = sessionStorage.getItem(key);
    sessionStorage.removeItem(key);
    if (y !== null) requestAnimationFrame(() => window.scrollTo(0, Number(y) || 0));
    const flash = sessionStorage.getItem(FLASH_KEY);
    sessionStorage.removeItem(FLASH_KEY);
    if (flash && window.TarvoApi) {
      try {
        const f = JSON.parse(flash);
        window.TarvoApi.toast(f.kind || 'success', f.title || '', f.message || '', '');
      } catch {
        /* a damaged note is simply dropped */
      }
    }
  }
  window.addEventListener('load', restorePlace);

  // Labels next to status switches ("เปิด"/"ปิด") follow the switch.
  function syncSwitchText(input, onText = 'แสดง', offText = 'ซ่อน') {
    const label = input.closest('.form-check')?.querySelector('[data-switch-text]');
    if (label) label.textContent = input.checked ? onText : offText;
  }

  // An edited form in a dialog is not thrown away by Escape or a click beside the dialog:
  // the dialog stays and says how to keep or drop the changes; an untouched one closes.
  // The dialog is marked data-bs-backdrop="static" data-bs-keyboard="false", so that those
  // two only ask to close (hidePrevented); its own close buttons close it as before.
  function keepUnsavedWork(modalNode, form) {
    let edited = false;
    const note = document.createElement('p');
    note.className = 'text-danger small mb-0 me-auto';
    note.setAttribute('role', 'alert');
    note.dataset.unsavedNote = '';
    note.hidden = true;
    note.textContent = 'ยังไม่ได้บันทึกการแก้ไข กด “บันทึก” เพื่อเก็บไว้ หรือ “ยกเลิก” เพื่อทิ้งการแก้ไข';
    modalNode.querySelector('.modal-footer')?.prepend(note);
    const markEdited = () => { edited = true; };
    form.addEventListener('input', markEdited);
    form.addEventListener('change', markEdited);
    modalNode.addEventListener('show.bs.modal', () => {
      edited = false;
      note.hidden = true;
    });
    modalNode.addEventListener('hidePrevented.bs.modal', () => {
      if (edited) note.hidden = false;
      else window.bootstrap.Modal.getOrCreateInstance(modalNode).hide();
    });
  }

  // Shows lengthNote() of an input in its counter and marks the input invalid when over.
  function countLetters(input, counter, maxBytes, tooLong) {
    const note = lengthNote(input.value, maxBytes);
    counter.textContent = note.text;
    counter.classList.toggle('text-danger', note.over);
    input.setCustomValidity(note.over ? tooLong : '');
  }

  window.TarvoUi = { confirm, busy, uploading, showFileSize, previewFile, fillDefaults, showThaiForms, today, now, bytes, countLetters, keepUnsavedWork, whileSaving, reloadKeepingPlace, syncSwitchText };
})();
