// Calls the back-office endpoints and reads every reply form they use (outcome objects,
// formatted outcomes, picture-upload replies, plain-text errors) into one result, which
// the pages show as a toast in Thai.
(() => {
  'use strict';

  // Fixed English texts of the endpoints, in the words staff read.
  const THAI = new Map([
    ['Method not allowed', 'ระบบไม่รองรับคำขอนี้'],
    ['Invalid request', 'ข้อมูลที่ส่งไม่ถูกต้อง'],
    ['Missing required fields', 'ข้อมูลไม่ครบถ้วน'],
    ['Missing required parameters', 'ข้อมูลไม่ครบถ้วน'],
    ['Missing parameters', 'ข้อมูลไม่ครบถ้วน หรือยังไม่ได้เลือกรายการ'],
    ['Invalid status value', 'สถานะไม่ถูกต้อง'],
    ['Database error', 'ฐานข้อมูลขัดข้อง'],
    ['Database error during commit', 'ฐานข้อมูลขัดข้องระหว่างบันทึก ไม่มีรายการใดถูกเปลี่ยน'],
    ['Database update failed', 'บันทึกลงฐานข้อมูลไม่สำเร็จ'],
    ['No IDs provided', 'ยังไม่ได้เลือกรายการ'],
    ['Image file is required', 'กรุณาเลือกไฟล์รูปภาพ'],
    ['Error retrieving image', 'กรุณาเลือกไฟล์รูปภาพ'],
    ['Failed to save image', 'บันทึกไฟล์รูปภาพไม่สำเร็จ'],
    ['Error saving image', 'บันทึกไฟล์รูปภาพไม่สำเร็จ'],
    ['Error copying image', 'บันทึกไฟล์รูปภาพไม่สำเร็จ'],
    ['Internal Server Panic', 'ระบบขัดข้อง ไม่มีรายการใดถูกเปลี่ยน'],
    ['Unauthorized', 'หมดเวลาการเข้าสู่ระบบ กรุณาเข้าสู่ระบบใหม่'],
    ['Forbidden', 'คำขอนี้ถูกปฏิเสธ กรุณาเปิดหน้าหลังบ้านจากเว็บไซต์นี้โดยตรงแล้วลองใหม่'],
    ['Names must not hold control characters', 'ชื่อไฟล์หรือข้อมูลมีอักขระที่ใช้ไม่ได้ กรุณาเปลี่ยนชื่อแล้วลองใหม่'],
    ['The room for uploads is full; please try again in a minute', 'เซิร์ฟเวอร์กำลังรับไฟล์จำนวนมาก กรุณารอสักครู่แล้วลองใหม่'],
  ]);
  const THAI_PREFIX = [
    [/^Invalid request: /, 'ข้อมูลที่ส่งไม่ถูกต้อง'],
    [/^Prepare failed: /, 'ฐานข้อมูลขัดข้อง'],
    [/^Error deleting ID (\d+)$/, (m) => `ลบรายการรหัส ${m[1]} ไม่สำเร็จ ไม่มีรายการใดถูกลบ`],
    [/^Request Entity Too Large: at most (.+) per request$/, (m) => `ไฟล์มีขนาดใหญ่เกินไป ส่งได้ไม่เกิน ${m[1]} ต่อครั้ง`],
  ];
  const BY_STATUS = {
    401: 'หมดเวลาการเข้าสู่ระบบ กรุณาเข้าสู่ระบบใหม่',
    404: 'ไม่พบปลายทางของคำขอ',
    413: 'ไฟล์มีขนาดใหญ่เกินไป',
  };
  const THAI_SCRIPT = /[\u0E00-\u0E7F]/;

  // Thai text for a server message; the original stays available as the detail.
  function translate(message, status) {
    const text = (message || '').trim();
    if (THAI.has(text)) return THAI.get(text);
    for (const [pattern, thai] of THAI_PREFIX) {
      const m = text.match(pattern);
      if (m) return typeof thai === 'function' ? thai(m) : thai;
    }
    if (text && THAI_SCRIPT.test(text)) return text;
    if (BY_STATUS[status]) return BY_STATUS[status];
    if (status >= 500) return 'เซิร์ฟเวอร์ขัดข้อง กรุณาลองใหม่อีกครั้ง';
    if (status >= 400) return 'คำขอไม่ถูกต้อง';
    return text ? 'ฐานข้อมูลหรือระบบแจ้งข้อผิดพลาด' : 'ไม่ได้รับผลการทำรายการจากเซิร์ฟเวอร์ กรุณาตรวจสอบอีกครั้ง';
  }

  // One result for every reply form:
  //   { ok, status, message (Thai), detail (server's own text when it differs), data }
  async function request(url, init) {
    let response;
    try {
      response = await fetch(url, { credentials: 'same-origin', ...init });
    } catch (error) {
      return unreachable();
    }
    return result(response.status, await response.text());
  }

  function unreachable() {
    return { ok: false, status: 0, message: 'ไม่สามารถเชื่อมต่อเซิร์ฟเวอร์ได้ กรุณาตรวจสอบอินเทอร์เน็ตแล้วลองใหม่', detail: '', data: null };
  }

  // The result of a reply's status and body text.
  function result(status, text) {
    let data = null;
    try {
      data = text ? JSON.parse(text) : null;
    } catch {
      data = null;
    }
    let ok = false;
    let raw = '';
    if (data && typeof data === 'object' && 'success' in data) {
      ok = data.success === true;            // outcome object, formatted outcome
      raw = typeof data.message === 'string' ? data.message : '';
    } else if (data && typeof data === 'object' && typeof data.status === 'string') {
      ok = data.status === 'success';        // picture upload
      raw = typeof data.message === 'string' ? data.message : '';
    } else {
      raw = data === null ? text : '';       // plain-text error
    }
    ok = ok && status >= 200 && status < 300;
    const message = ok ? raw : translate(raw, status);
    const detail = raw && raw.trim() !== message ? raw.trim() : '';
    if (status === 401) sessionExpired();
    return { ok, status, message, detail, data };
  }

  function postForm(url, fields) {
    const body = new URLSearchParams();
    for (const [key, value] of Object.entries(fields)) body.append(key, value ?? '');
    return request(url, { method: 'POST', body });
  }

  // The most one request may carry, as the page was told by the server (0: not told).
  function uploadLimit() {
    return Number(document.querySelector('meta[name="upload-limit"]')?.content) || 0;
  }

  // "3.4 MB", "350 KB": sizes as staff read them (in units of 1,024, as the server counts).
  function megabytes(bytes) {
    const mb = bytes / 1048576;
    if (mb < 1) return `${Math.max(1, Math.round(bytes / 1024))} KB`;
    return `${mb >= 10 || Number.isInteger(mb) ? Math.round(mb) : mb.toFixed(1)} MB`;
  }

  // Why a form's files cannot go in one request, in Thai; empty when they can.
  function tooLarge(formData) {
    const limit = uploadLimit();
    const size = [...formData.values()].reduce((sum, v) => sum + (v instanceof Blob ? v.size : 0), 0);
    if (!limit || size <= limit) return '';
    return `ไฟล์ที่เลือกรวมกัน ${megabytes(size)} เกินขนาดที่ส่งได้ต่อครั้ง (${megabytes(limit)}) กรุณาเลือกรูปที่เล็กลงหรือส่งทีละน้อยรูป`;
  }

  // Sends a form with files. Files larger together than the server takes are not sent at
  // all: the result says so at once instead of after the whole upload. With onProgress,
  // it is called with (bytes sent, bytes to send) while the body goes out.
  function postMultipart(url, formData, onProgress) {
    const refusal = tooLarge(formData);
    if (refusal) return Promise.resolve({ ok: false, status: 413, message: refusal, detail: '', data: null });
    if (!onProgress) return request(url, { method: 'POST', body: formData });
    // fetch() tells nothing of an upload's progress; XMLHttpRequest does.
    return new Promise((resolve) => {
      const xhr = new XMLHttpRequest();
      xhr.open('POST', url);
      xhr.withCredentials = true;
      xhr.upload.addEventListener('progress', (event) => {
        if (event.lengthComputable) onProgress(event.loaded, event.total);
      });
      xhr.addEventListener('load', () => resolve(result(xhr.status, xhr.responseText)));
      for (const type of ['error', 'abort', 'timeout']) xhr.addEventListener(type, () => resolve(unreachable()));
      xhr.send(formData);
    });
  }

  function postJSON(url, value) {
    return request(url, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
      body: JSON.stringify(value),
    });
  }

  // --- toasts -------------------------------------------------------------------

  const KINDS = {
    success: { icon: 'bi-check-circle-fill', cls: 'text-bg-success', delay: 4000 },
    error: { icon: 'bi-exclamation-octagon-fill', cls: 'text-bg-danger', delay: 10000 },
    info: { icon: 'bi-info-circle-fill', cls: 'text-bg-primary', delay: 5000 },
  };

  function toastArea() {
    let area = document.getElementById('toastArea');
    if (!area) {
      area = document.createElement('div');
      area.id = 'toastArea';
      area.className = 'toast-container position-fixed bottom-0 end-0 p-3';
      area.setAttribute('aria-live', 'polite');
      document.body.append(area);
    }
    return area;
  }

  function toast(kind, title, message, detail, action) {
    const look = KINDS[kind] || KINDS.info;
    const node = document.createElement('div');
    node.className = `toast align-items-start border-0 ${look.cls}`;
    node.setAttribute('role', kind === 'error' ? 'alert' : 'status');
    const body = document.createElement('div');
    body.className = 'd-flex';
    const content = document.createElement('div');
    content.className = 'toast-body';
    const head = document.createElement('strong');
    head.className = 'd-block';
    const icon = document.createElement('i');
    icon.className = `bi ${look.icon} me-1`;
    icon.setAttribute('aria-hidden', 'true');
    head.append(icon, title);
    content.append(head);
    if (message) content.append(Object.assign(document.createElement('div'), { textContent: message }));
    if (detail) {
      const small = document.createElement('code');
      small.className = 'toast-detail';
      small.textContent = detail;
      content.append(small);
    }
    if (action) {
      const link = document.createElement('a');
      link.className = 'btn btn-sm btn-light mt-2';
      link.href = action.href;
      link.textContent = action.label;
      content.append(document.createElement('br'), link);
    }
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'btn-close btn-close-white me-2 mt-2';
    close.setAttribute('data-bs-dismiss', 'toast');
    close.setAttribute('aria-label', 'ปิดข้อความ');
    body.append(content, close);
    node.append(body);
    toastArea().append(node);
    node.addEventListener('hidden.bs.toast', () => node.remove());
    if (window.bootstrap) {
      window.bootstrap.Toast.getOrCreateInstance(node, { delay: look.delay, autohide: kind !== 'error' }).show();
    } else {
      node.classList.add('show');
    }
    return node;
  }

  let warnedExpired = false;
  function sessionExpired() {
    if (warnedExpired) return;
    warnedExpired = true;
    toast('error', 'หมดเวลาการเข้าสู่ระบบ', 'ข้อมูลยังไม่ถูกบันทึก กรุณาเข้าสู่ระบบใหม่ในแท็บใหม่ แล้วลองอีกครั้ง', '',
      { href: '/backend_setting/index.html', label: 'ไปหน้าเข้าสู่ระบบ' });
  }

  // Shows the outcome of one call; returns whether it succeeded.
  function report(result, successTitle, failureTitle) {
    if (result.ok) {
      toast('success', successTitle, result.message, '');
    } else if (result.status !== 401) {
      toast('error', failureTitle, result.message, result.detail);
    }
    return result.ok;
  }

  window.TarvoApi = { request, postForm, postMultipart, postJSON, toast, report, translate, uploadLimit, megabytes, tooLarge };
})();
