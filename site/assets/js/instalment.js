// The instalment calculator of a model page: the payment for the down payment and term the
// visitor picks, read from the page's table of every payment (worked out by the server,
// so the page and the cards quote the same numbers).
(() => {
  'use strict';

  const form = document.querySelector('[data-instalment-form]');
  if (!form) return;
  const result = form.querySelector('[data-instalment-result]');
  const cells = document.querySelectorAll('.instalment-table td[data-down]');

  function show() {
    const down = form.elements.down.value;
    const months = form.elements.months.value;
    let chosen = null;
    for (const cell of cells) {
      const match = cell.dataset.down === down && cell.dataset.months === months;
      cell.classList.toggle('is-chosen', match);
      if (match) chosen = cell;
    }
    result.innerHTML = '';
    if (!chosen) return;
    const strong = document.createElement('strong');
    strong.textContent = chosen.textContent;
    result.append('ผ่อนเดือนละ ', strong, ` บาท × ${months} งวด`);
  }
  // At first the payment that "from … a month" quotes: the largest down payment over the
  // longest term.
  for (const select of [form.elements.down, form.elements.months]) select.selectedIndex = select.options.length - 1;
  form.addEventListener('change', show);
  show();
})();
