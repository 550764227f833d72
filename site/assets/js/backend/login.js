// Login page: shows the message for ?error=invalid, ?error=throttled or ?error=db, keeps
// the user name typed before a failed try, sends ?next= (the page asked for; the server
// decides whether to follow it) back with the form, lets the password be shown, and
// guards against a double submit.
(() => {
  'use strict';

  const USER_KEY = 'tarvo:login-user';
  const params = new URLSearchParams(window.location.search);
  const userInput = document.getElementById('loginUser');
  const nextInput = document.querySelector('[data-login-next]');
  if (nextInput) nextInput.value = params.get('next') || '';

  const error = params.get('error');
  const box = error && document.querySelector(`[data-login-error="${CSS.escape(error)}"]`);
  if (box) {
    box.hidden = false;
    const typed = sessionStorage.getItem(USER_KEY);
    if (userInput && typed && !userInput.value) userInput.value = typed;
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
    if (userInput) sessionStorage.setItem(USER_KEY, userInput.value);
    const button = form.querySelector('[data-login-submit]');
    // Disable after the submit has started, so the form still sends.
    setTimeout(() => {
      button.disabled = true;
      button.textContent = 'กำลังเข้าสู่ระบบ…';
    });
  });
})();
