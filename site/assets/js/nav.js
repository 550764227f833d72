// The public pages' menu: the phone menu's button (data-bs-toggle="collapse") and the two
// brand menus (data-bs-toggle="dropdown"), with Bootstrap's classes and markup, so the
// style sheet is the same, without loading Bootstrap's script (80 KB) on every page.
// Keyboard: Enter or Space opens a menu, ArrowDown opens it on its first item, the arrows
// move between items, Escape closes it and returns to its button; a menu closes when a
// click or the focus goes elsewhere.
(() => {
  'use strict';

  const toggles = [...document.querySelectorAll('[data-bs-toggle="dropdown"]')];
  const menuOf = (toggle) => toggle.parentElement.querySelector('.dropdown-menu');

  function setOpen(toggle, open) {
    const menu = menuOf(toggle);
    if (!menu) return;
    // As Bootstrap does inside a navbar: the style sheet then places the menu under its item.
    menu.setAttribute('data-bs-popper', 'static');
    menu.classList.toggle('show', open);
    toggle.classList.toggle('show', open);
    toggle.setAttribute('aria-expanded', String(open));
  }

  function closeAll(except) {
    for (const toggle of toggles) if (toggle !== except && toggle.classList.contains('show')) setOpen(toggle, false);
  }

  function focusItem(menu, step) {
    const items = [...menu.querySelectorAll('.dropdown-item')].filter((i) => i.offsetParent !== null);
    if (!items.length) return;
    const at = items.indexOf(document.activeElement);
    const next = at < 0 ? (step > 0 ? 0 : items.length - 1) : Math.min(items.length - 1, Math.max(0, at + step));
    items[next].focus();
  }

  for (const toggle of toggles) {
    const menu = menuOf(toggle);
    toggle.addEventListener('click', (event) => {
      event.preventDefault();
      const open = !toggle.classList.contains('show');
      closeAll(toggle);
      setOpen(toggle, open);
    });
    toggle.addEventListener('keydown', (event) => {
      if (event.key === ' ') {
        event.preventDefault();
        toggle.click();
      } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        closeAll(toggle);
        setOpen(toggle, true);
        focusItem(menu, event.key === 'ArrowDown' ? 1 : -1);
      }
    });
    menu?.addEventListener('keydown', (event) => {
      if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        focusItem(menu, event.key === 'ArrowDown' ? 1 : -1);
      }
    });
    toggle.parentElement.addEventListener('focusout', (event) => {
      // Only when the focus moves on (Tab); a click elsewhere is handled below.
      if (event.relatedTarget && !toggle.parentElement.contains(event.relatedTarget)) setOpen(toggle, false);
    });
  }

  document.addEventListener('click', (event) => {
    if (!event.target.closest('.dropdown')) closeAll();
  });
  document.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape') return;
    const open = toggles.find((t) => t.classList.contains('show'));
    if (!open) return;
    setOpen(open, false);
    open.focus();
  });

  for (const button of document.querySelectorAll('[data-bs-toggle="collapse"]')) {
    const target = document.querySelector(button.dataset.bsTarget);
    if (!target) continue;
    button.addEventListener('click', () => {
      const open = !target.classList.contains('show');
      target.classList.toggle('show', open);
      button.classList.toggle('collapsed', !open);
      button.setAttribute('aria-expanded', String(open));
    });
  }
})();
