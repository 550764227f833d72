// Home page: video reviews load YouTube's player only when the visitor asks for it (their
// thumbnails are the site's own copies), and long news summaries fold open on request.
(() => {
  'use strict';

  const PLAYER = 'https://www.youtube-nocookie.com/embed/';

  document.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-yt-id]');
    if (!button) return;
    const frame = document.createElement('iframe');
    frame.src = `${PLAYER}${encodeURIComponent(button.dataset.ytId)}?autoplay=1&rel=0`;
    frame.title = button.dataset.title || 'วิดีโอรีวิว';
    frame.allow = 'accelerometer; autoplay; clipboard-write; encrypted-media; gyroscope; picture-in-picture';
    frame.allowFullscreen = true;
    frame.referrerPolicy = 'strict-origin-when-cross-origin';
    button.replaceWith(frame);
    frame.focus();
  });

  // Show "อ่านเพิ่มเติม" only where the summary is really cut off.
  for (const button of document.querySelectorAll('[data-expand]')) {
    const text = document.getElementById(button.dataset.expand);
    if (!text) continue;
    const update = () => {
      if (text.classList.contains('clamp')) button.hidden = text.scrollHeight <= text.clientHeight + 1;
    };
    update();
    window.addEventListener('resize', update);
    button.addEventListener('click', () => {
      const open = text.classList.toggle('clamp') === false;
      button.setAttribute('aria-expanded', String(open));
      button.textContent = open ? 'ย่อข้อความ' : 'อ่านเพิ่มเติม';
    });
  }
})();
