// The enquiry form: checks the fields a visitor can correct before sending, sends the form
// to /api/enquiry, and shows the answer under the form. What was typed stays in place on
// any error; after a success the form is emptied, thanks the visitor and takes the stamp
// of its next sending (each stamp serves one enquiry). When the site is flooded, the
// answer says so and the form shows the ways to call or chat instead.
(() => {
  'use strict';

  const form = document.querySelector('[data-enquiry-form]');
  if (!form) return;
  const result = form.querySelector('[data-result]');
  const submit = form.querySelector('[data-submit]');
  const submitHtml = submit.innerHTML;
  const busy = form.querySelector('[data-busy]');
  form.querySelector('[data-page]').value = window.location.pathname;

  // The server's rule, checked here too so the visitor hears at once.
  function thaiMobile(typed) {
    let digits = typed.replace(/[\s\-.()]/g, '');
    if (/^\+?66\d{9}$/.test(digits)) digits = `0${digits.replace(/^\+?66/, '')}`;
    return /^0[689]\d{8}$/.test(digits);
  }

  function showError(name, message) {
    const input = form.elements[name];
    const feedback = form.querySelector(`[data-error-for="${name}"]`);
    if (!input) return;
    input.setCustomValidity(message || '');
    if (feedback && message) feedback.textContent = message;
  }

  function checkLocally() {
    const phone = form.elements.phone;
    phone.setCustomValidity(phone.value.trim() && !thaiMobile(phone.value.trim())
      ? 'เบอร์มือถือไม่ถูกต้อง กรอกเบอร์ 10 หลักที่ขึ้นต้นด้วย 06, 08 หรือ 09' : '');
    const feedback = form.querySelector('[data-error-for="phone"]');
    feedback.textContent = phone.validationMessage && phone.value.trim() ? phone.validationMessage : 'กรุณากรอกเบอร์มือถือ 10 หลัก';
  }

  function say(kind, text) {
    result.hidden = false;
    result.className = `enquiry-form__result alert ${kind === 'success' ? 'alert-success' : 'alert-danger'}`;
    result.textContent = text;
  }

  form.addEventListener('input', (event) => {
    if (event.target.name) event.target.setCustomValidity('');
    if (event.target.name === 'phone') checkLocally();
  });

  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    for (const input of form.elements) if (input.setCustomValidity) input.setCustomValidity('');
    checkLocally();
    form.classList.add('was-validated');
    if (!form.checkValidity()) {
      form.querySelector(':invalid')?.focus();
      return;
    }
    submit.disabled = true;
    submit.textContent = 'กำลังส่ง…';
    let reply = null;
    let status = 0;
    try {
      const response = await fetch(form.action, {
        method: 'POST',
        body: new URLSearchParams(new FormData(form)),
        headers: { Accept: 'application/json' },
      });
      status = response.status;
      reply = await response.json();
    } catch {
      reply = null;
    }
    submit.disabled = false;
    submit.innerHTML = submitHtml;
    if (reply && reply.success) {
      form.reset();
      form.classList.remove('was-validated');
      if (typeof reply.stamp === 'string' && reply.stamp) form.elements.form_stamp.value = reply.stamp;
      say('success', reply.message);
      if (busy) busy.hidden = !reply.busy;
      result.focus?.();
      return;
    }
    if (reply && reply.errors) {
      for (const [name, message] of Object.entries(reply.errors)) showError(name, message);
      form.querySelector(':invalid')?.focus();
    }
    say('error', reply?.message || (status ? 'ส่งข้อมูลไม่สำเร็จ กรุณาลองใหม่อีกครั้ง' : 'เชื่อมต่อไม่ได้ กรุณาตรวจอินเทอร์เน็ตแล้วลองใหม่'));
  });
})();
