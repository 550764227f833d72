// Login page: shows the message for ?error=invalid, ?error=throttled or ?error=db, lets the password be
// shown, and guards against a double submit.
(() => {
  'use strict';

  const error = new URLSearchParams(window.location.search).get('error');
  const box = error && document.querySelector(`[data-login-error="${CSS.escape(error)}"]`);
  if (box) {
    box.hidden = false;
    document.getElementById('loginPass')?.focus();
  }

  const toggle = document.querySelector('[data-toggle-password]');
  const pass = document.getElementById('loginPass');
  if (toggle && pass) {
    toggle.addEventListener('click', () => {
      const show = pass.type === 'password';
      pass.type = show ? 'text' : 'password';
      toggle.setAttribute('aria-pressed', String(show));
      toggle.querySelector('i').className = show ? 'bi bi-eye-slash' : 'bi bi-eye';
      toggle.querySelector('.visually-hidden').textContent = show ? 'ซ่อนรหัสผ่าน' : 'แสดงรหัสผ่าน';
    });
  }

  const form = document.querySelector('[data-login-form]');
  form?.addEventListener('submit', () => {
    const button = form.querySelector('[data-login-submit]');
    // Disable after the submit has started, so the form still sends.
    setTimeout(() => {
      button.disabled = true;
      button.textContent = 'กำลังเข้าสู่ระบบ…';
    });
  });
})();
